#!/usr/bin/env bash
# Runs the Windows programs of a cross build under wine, the way ctest needs
# them: it is the build's CMAKE_CROSSCOMPILING_EMULATOR, and the wine test
# fixtures call it to set up and tear down.
#
#   run.sh PROGRAM [ARGS...]        run a console program (no display)
#   run.sh --gui [--dpi DPI] PROGRAM [ARGS...]
#                                   run a windowed program on its own X server,
#                                   on a display of DPI dots per inch (96 unless
#                                   given; 144 is a scale of 150 %)
#   run.sh --setup BUILD_DIR [gui]  create the build tree's console (or GUI)
#                                   wine prefix if it is not there yet
#   run.sh --scale BUILD_DIR DPI    give the GUI prefix the display scale DPI
#                                   for the sessions that start after it; the
#                                   caller holds BUILD_DIR/wineprefix-gui.running
#   run.sh --cleanup BUILD_DIR      end every wine process of the build tree
#   run.sh --can-run BITS           whether wine's loader for BITS-bit (32 or
#                                   64) programs starts here; needs no prefix
#
# Each build tree has its own wine prefixes, BUILD_DIR/wineprefix and
# BUILD_DIR/wineprefix-gui, found from the program's path (the folder above it
# that holds CMakeCache.txt), so no run touches ~/.wine or another build. The
# first use creates a prefix; a lock makes parallel first uses wait for one
# creation rather than race it.
#
# A prefix is mostly wine's system modules, copied into it by wineboot: some
# 700 MB, twice that where wine also runs 32-bit programs. Those files are the
# same in every prefix of one wine and wine only reads them, so the prefixes
# share them. wineboot makes one untouched prefix per build tree,
# BUILD_DIR/wineprefix-template (or it is copied from the template of a build
# tree beside this one, made by the same wine), and every prefix that runs is a
# copy of it whose system modules are hard links and whose other files (the
# registry, ini files, the user's folders) are its own. Sessions stay apart:
# each prefix has its own wine server, registry and files.
#
# A display scale is a setting of the prefix (LogPixels of the user's desktop,
# read when a session starts). Windowed programs run one at a time in the GUI
# prefix, each in a session of its own, so the scale is set before each
# session, and only where it changes: no run leaves another scale behind for
# the tests that come after it.
#
# Console programs run side by side in the shared prefix, with no display, so
# nothing ever shows on the developer's screen. Windowed programs run one at a
# time in the GUI prefix (a lock waits for the previous one), each on a fresh
# Xvfb whose display is in DISPLAY, with a fresh wine session: wine binds its
# desktop to the display of the session's first program, so sessions are never
# shared between displays. After a windowed run the session and the X server
# are ended, whatever happened.
#
# The program's exit status is passed through. WINEDEBUG is -all unless
# MORVANE_WINEDEBUG says otherwise (e.g. MORVANE_WINEDEBUG=err+all).
set -uo pipefail

die() {
  echo "wine run: $*" >&2
  exit 125
}

export WINEDEBUG=${MORVANE_WINEDEBUG:--all}
# No installer for wine's .NET and HTML engines, no menu entries or file
# associations written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY

# The loader for a program of each machine type. Debian installs both beside
# each other; elsewhere they may be on PATH.
loader() {
  local bits=$1 candidate
  if ((bits == 64)); then
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine "$(command -v wine 2>/dev/null)"; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
    done
  else
    for candidate in /usr/lib/wine/wine "$(command -v wine 2>/dev/null)"; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
    done
  fi
  return 1
}

# 32 or 64, from the machine field of the PE header.
pe_bits() {
  local program=$1 offset machine
  offset=$(od -An -tu4 -j60 -N4 "$program" 2>/dev/null | tr -d ' ')
  [[ $offset =~ ^[0-9]+$ ]] || return 1
  [[ $(od -An -c -j"$offset" -N4 "$program" | tr -d ' ') == 'PE\0\0' ]] || return 1
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$program" | tr -d ' ')
  case $machine in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) return 1 ;;
  esac
}

build_dir_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd) || return 1
  while [[ $dir != / ]]; do
    [[ -f $dir/CMakeCache.txt ]] && { echo "$dir"; return 0; }
    dir=$(dirname "$dir")
  done
  return 1
}

# Wine takes only an absolute WINEPREFIX.
absolute_folder() { (cd "$1" 2>/dev/null && pwd) || die "no folder $1"; }

wineserver_command() {
  local candidate
  for candidate in "$(command -v wineserver 2>/dev/null)" /usr/lib/wine/wineserver; do
    [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

# Ends every process of a prefix's wine session and waits for it to be gone.
end_session() {
  local prefix=$1 server
  [[ -d $prefix ]] || return 0
  server=$(wineserver_command) || return 0
  WINEPREFIX=$prefix "$server" -k 2>/dev/null
  WINEPREFIX=$prefix "$server" -w 2>/dev/null
  return 0
}

# What a ready prefix was made by: a prefix of another wine is made anew.
wine_stamp() {
  local boot
  boot=$(loader 64) || die "no wine loader found (scripts/install-deps.sh installs wine)"
  "$boot" --version 2>/dev/null || echo unknown
}

is_ready() { [[ -f $1/.morvane-ready && $(<"$1/.morvane-ready") == "$stamp" ]]; }

# The files of a prefix that stay as wineboot made them, whatever runs in it:
# the system modules and data of drive_c/windows and drive_c/Program Files.
shared_file_pattern='.*/drive_c/(windows|Program Files)/.*\.(dll|exe|sys|drv|ocx|cpl|acm|ax|com|nls|tlb|ds|msstyles|icm)'

# Copies prefix $1 to $2: the system modules as hard links, every other file
# as a file of its own. False where no link can be made (another file system).
clone_prefix() {
  local source=$1 target=$2
  rm -rf "$target.partial"
  cp -a --link "$source" "$target.partial" 2>/dev/null || { rm -rf "$target.partial"; return 1; }
  find "$target.partial" -regextype posix-extended -type f ! -iregex "$shared_file_pattern" -print0 |
    while IFS= read -r -d '' file; do
      cp -p "$file" "$file.own" && mv -f "$file.own" "$file" || exit 1
    done || { rm -rf "$target.partial"; return 1; }
  mv "$target.partial" "$target"
}

# Makes a prefix with wineboot.
boot_prefix() {
  local prefix=$1 boot status face
  boot=$(loader 64) || die "no wine loader found (scripts/install-deps.sh installs wine)"
  echo "wine run: creating the wine prefix $prefix" >&2
  # An empty home, so the user's folders in the prefix (Desktop, Documents,
  # ...) are folders of their own and not links into the real home.
  mkdir -p "$prefix.home"
  HOME=$prefix.home WINEPREFIX=$prefix env -u DISPLAY "$boot" wineboot -i >/dev/null 2>&1
  status=$?
  # Wine's own dialogs and message boxes reach Chinese glyphs through font
  # links to SimSun and Microsoft YaHei, which Debian does not ship: point
  # both at the WenQuanYi font that the Linux build uses too.
  for face in SimSun "Microsoft YaHei"; do
    HOME=$prefix.home WINEPREFIX=$prefix env -u DISPLAY "$boot" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
      /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  # Let the session end, so the new registry is on disk before anyone uses it.
  end_session "$prefix"
  [[ -f $prefix/system.reg ]] || die "wineboot could not create $prefix (status $status)"
  ((status == 0)) || echo "wine run: wineboot ended with status $status; the prefix is there and is used" >&2
}

# Holds the lock of prefix $1 in file descriptor `lock` until unlock_prefix.
lock_prefix() {
  exec {lock}>"$1.lock" || die "cannot create $1.lock"
  flock "$lock"
}
unlock_prefix() { exec {lock}>&-; }

# The build tree's untouched prefix, which the others are copies of: made
# from a ready template of a build tree beside this one where there is one,
# else by wineboot. Never run in.
ensure_template() {
  local build=$1 template=$1/wineprefix-template lock other other_lock
  is_ready "$template" && return 0
  lock_prefix "$template"
  if ! is_ready "$template"; then
    rm -rf "$template" "$template.partial"
    for other in "$(dirname "$build")"/*/wineprefix-template; do
      [[ -d $other && ! $other -ef $template ]] || continue
      # Under its lock, so that it is not being made anew while it is copied.
      exec {other_lock}>"$other.lock" || continue
      flock "$other_lock"
      is_ready "$other" && clone_prefix "$other" "$template"
      exec {other_lock}>&-
      [[ -d $template ]] && break
    done
    [[ -d $template ]] || boot_prefix "$template"
    echo "$stamp" >"$template/.morvane-ready"
  fi
  unlock_prefix
}

# Creates prefix $1 of build tree $2 unless it is complete; one left half made
# by an interrupted creation, or made by another wine, is made anew.
ensure_prefix() {
  local prefix=$1 build=$2 lock
  is_ready "$prefix" && return 0
  ensure_template "$build"
  lock_prefix "$prefix"
  if ! is_ready "$prefix"; then
    end_session "$prefix"
    rm -rf "$prefix"
    clone_prefix "$build/wineprefix-template" "$prefix" || die "cannot copy the wine prefix template to $prefix"
    echo "$stamp" >"$prefix/.morvane-ready"
  fi
  unlock_prefix
}

# Gives the GUI prefix $1 the display scale $2 for the sessions that start
# from now on; its session must have ended (the caller holds the run lock).
set_scale() {
  local prefix=$1 dpi=$2 boot
  [[ $dpi =~ ^[1-9][0-9]*$ ]] || die "not a DPI: $dpi"
  [[ -f $prefix/.morvane-dpi && $(<"$prefix/.morvane-dpi") == "$dpi" ]] && return 0
  boot=$(loader 64) || die "no wine loader found (scripts/install-deps.sh installs wine)"
  # Gone while the registry changes: a setting interrupted half way is made
  # again by the next run, whatever scale that one wants.
  rm -f "$prefix/.morvane-dpi"
  end_session "$prefix"
  WINEPREFIX=$prefix env -u DISPLAY "$boot" reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || die "cannot set the display scale of $prefix"
  end_session "$prefix"
  echo "$dpi" >"$prefix/.morvane-dpi"
}

dpi=96
case ${1:-} in
  --setup)
    build=$(absolute_folder "${2:?build folder}") || exit 125
    [[ -z ${3:-} || $3 == gui ]] || die "--setup takes gui or nothing after the build folder, not $3"
    stamp=$(wine_stamp)
    ensure_prefix "$build/wineprefix${3:+-$3}" "$build"
    exit
    ;;
  --scale)
    build=$(absolute_folder "${2:?build folder}") || exit 125
    stamp=$(wine_stamp)
    ensure_prefix "$build/wineprefix-gui" "$build"
    set_scale "$build/wineprefix-gui" "${3:?--scale needs a DPI}"
    exit
    ;;
  --can-run)
    wine=$(loader "${2:?32 or 64}") || die "no wine loader for $2-bit programs (scripts/install-deps.sh installs wine)"
    exec "$wine" --version
    ;;
  --cleanup)
    build=$(absolute_folder "${2:?build folder}") || exit 125
    for prefix in "$build/wineprefix" "$build/wineprefix-gui" "$build/wineprefix-template"; do
      end_session "$prefix"
    done
    # Prefixes of one display scale each, which earlier versions of this
    # script made: the GUI prefix takes every scale now.
    for prefix in "$build"/wineprefix-gui-[0-9]*; do
      [[ -d $prefix && $prefix != *.* ]] || continue
      end_session "$prefix"
      rm -rf "$prefix" "$prefix.home" "$prefix.lock" "$prefix.running"
    done
    exit 0
    ;;
  --gui)
    gui=1
    shift
    if [[ ${1:-} == --dpi ]]; then
      dpi=${2:?--dpi needs a DPI}
      shift 2
    fi
    ;;
  *) gui= ;;
esac

program=${1:?usage: run.sh [--gui] PROGRAM [ARGS...]}
shift
[[ -f $program ]] || die "$program does not exist"
bits=$(pe_bits "$program") || die "$program is not a 32-bit or 64-bit x86 Windows program"
wine=$(loader "$bits") || die "no wine loader for $bits-bit programs (scripts/install-deps.sh installs wine)"
build=$(build_dir_of "$program") || die "$program is not inside a CMake build folder"

stamp=$(wine_stamp)

if [[ -z $gui ]]; then
  prefix=$build/wineprefix
  ensure_prefix "$prefix" "$build"
  WINEPREFIX=$prefix exec env -u DISPLAY "$wine" "$program" "$@"
fi

# --- a windowed program ---------------------------------------------------------
prefix=$build/wineprefix-gui
ensure_prefix "$prefix" "$build"
exec {gui_lock}>"$prefix.running" || die "cannot create $prefix.running"
flock "$gui_lock"
set_scale "$prefix" "$dpi"

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-wine.XXXXXX") || die "no scratch folder"
xvfb_pid=
program_pid=
finish() {
  local status=$?
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  end_session "$prefix"
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

command -v Xvfb >/dev/null || die "Xvfb is missing (scripts/install-deps.sh installs it)"
# A session left over from an interrupted run would carry its old display.
end_session "$prefix"
# A screen of 1280 x 1024 pixels at 96 dpi, as large again in screen pixels as
# the scale is: the windows of a scaled run fit it as they fit at 96.
Xvfb -displayfd 3 -screen 0 "$((1280 * dpi / 96))x$((1024 * dpi / 96))x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [[ -s $work/display ]]; do
  kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
  ((SECONDS < deadline)) || die "Xvfb gave no display number within 20 s"
  sleep 0.05
done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# In the background, so that a timeout's TERM reaches the trap at once.
WINEPREFIX=$prefix "$wine" "$program" "$@" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=
exit "$status"
