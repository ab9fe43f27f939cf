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
#   run.sh --setup BUILD_DIR [gui [DPI]]
#                                   create the build tree's wine prefix (or its
#                                   GUI prefix at that DPI) if it is not there yet
#   run.sh --cleanup BUILD_DIR      end every wine process of the build tree
#
# Each build tree has its own wine prefixes, BUILD_DIR/wineprefix and
# BUILD_DIR/wineprefix-gui, found from the program's path (the folder above it
# that holds CMakeCache.txt), so no run touches ~/.wine or another build. The
# first use creates a prefix (about 10 s); a lock makes parallel first uses
# wait for one creation rather than race it.
#
# A display scale is a setting of the prefix (LogPixels of the user's desktop,
# read when a session starts), so each DPI other than 96 has a GUI prefix of
# its own, BUILD_DIR/wineprefix-gui-DPI, given its scale when it is created:
# no run can leave another scale behind for the tests that come after it.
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

# Creates the prefix unless it is complete; a prefix left half made by an
# interrupted creation is made anew.
ensure_prefix() {
  local prefix=$1 dpi=${2:-} boot lock status
  [[ -f $prefix/.morvane-ready ]] && return 0
  exec {lock}>"$prefix.lock" || die "cannot create $prefix.lock"
  flock "$lock"
  if [[ ! -f $prefix/.morvane-ready ]]; then
    end_session "$prefix"
    rm -rf "$prefix"
    # The 64-bit loader makes a prefix that runs both kinds of program.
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
    local face
    for face in SimSun "Microsoft YaHei"; do
      HOME=$prefix.home WINEPREFIX=$prefix env -u DISPLAY "$boot" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
        /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
    if [[ -n $dpi ]]; then
      HOME=$prefix.home WINEPREFIX=$prefix env -u DISPLAY "$boot" reg add 'HKCU\Control Panel\Desktop' \
        /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || die "cannot set the display scale of $prefix"
    fi
    # Let the session end, so the new registry is on disk before anyone uses it.
    end_session "$prefix"
    if [[ ! -f $prefix/system.reg ]]; then
      exec {lock}>&-
      die "wineboot could not create $prefix (status $status)"
    fi
    ((status == 0)) || echo "wine run: wineboot ended with status $status; the prefix is there and is used" >&2
    touch "$prefix/.morvane-ready"
  fi
  exec {lock}>&-
}

# Sets `prefix` to the GUI prefix of a display scale and creates it if needed;
# at 96 dpi it is the plain GUI prefix, whose scale is wine's default.
use_gui_prefix() {
  local build=$1 dpi=$2
  [[ $dpi =~ ^[1-9][0-9]*$ ]] || die "not a DPI: $dpi"
  if ((dpi == 96)); then
    prefix=$build/wineprefix-gui
    ensure_prefix "$prefix"
  else
    prefix=$build/wineprefix-gui-$dpi
    ensure_prefix "$prefix" "$dpi"
  fi
}

dpi=96
case ${1:-} in
  --setup)
    build=${2:?build folder}
    if [[ ${3:-} == gui ]]; then
      use_gui_prefix "$build" "${4:-96}"
    else
      ensure_prefix "$build/wineprefix${3:+-$3}"
    fi
    exit
    ;;
  --cleanup)
    build=${2:?build folder}
    for prefix in "$build/wineprefix" "$build/wineprefix-gui" "$build"/wineprefix-gui-*; do
      [[ -d $prefix && $prefix != *.home ]] && end_session "$prefix"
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

if [[ -z $gui ]]; then
  prefix=$build/wineprefix
  ensure_prefix "$prefix"
  WINEPREFIX=$prefix exec env -u DISPLAY "$wine" "$program" "$@"
fi

# --- a windowed program ---------------------------------------------------------
use_gui_prefix "$build" "$dpi"
exec {gui_lock}>"$prefix.running" || die "cannot create $prefix.running"
flock "$gui_lock"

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
