# The Windows build's side of the end-to-end cases (e2e.sh; drive.sh is
# sourced first): start the executable in a fresh wine session of its build
# tree's GUI prefix, type paths that wine's file dialogs take, close the main
# window as a person would, and end the session with the X server. Also sourced
# by scripts/screenshots_wine.sh for its helpers.
#
# The prefix is the one tests/wine/run.sh makes for windowed programs,
# BUILD_DIR/wineprefix-gui, at a display scale of 100 %, and the same lock as
# the runner's keeps one wine session at a time in it.

platform_tools=(flock)
# Seconds until the recommendation notice shows (after launch has seen the
# program's first window), and for a run of the small picture or the end of a
# stopped run.
notice_limit=30
run_limit=60
# Large enough that a run lasts seconds under wine, so that the Stop click
# lands in the middle of it; small enough that a run not stopped would still
# end well within the time limit.
stop_picture_size=160x120

is_program() { [[ -f $1 ]]; }
launch() { start_wine_program "$1" 1280x1024x24; }
dialog_path() { windows_path "$1"; }

export WINEDEBUG=${MORVANE_WINEDEBUG:--all}
# As the runner: no .NET or HTML engine installer, no menu entries written.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_runner=$(cd "$(dirname "${BASH_SOURCE[0]}")/../wine" && pwd)/run.sh
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# 32 or 64, from the machine field of the PE header.
pe_bits() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  [[ $offset =~ ^[0-9]+$ ]] || fail "$1 is not a Windows program"
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' ')
  case $machine in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) fail "$1 is not an x86 Windows program" ;;
  esac
}

# The wine loader for a program of $1 bits.
wine_loader() {
  local candidate
  if (($1 == 64)); then
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64)" /usr/lib/wine/wine "$(command -v wine)"; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return; }
    done
  else
    for candidate in /usr/lib/wine/wine "$(command -v wine)"; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return; }
    done
  fi
  fail "no wine loader for $1-bit programs (scripts/install-deps.sh installs wine)"
}

# The CMake build folder that holds $1.
build_dir_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [[ $dir != / ]]; do
    [[ -f $dir/CMakeCache.txt ]] && { echo "$dir"; return; }
    dir=$(dirname "$dir")
  done
  fail "$1 is not inside a CMake build folder"
}

# Ends every process of the prefix's wine session and waits for it to go.
end_session() {
  [[ -n ${WINEPREFIX:-} ]] || return 0
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}
# drive.sh's finish calls it once the program is stopped.
at_finish() { end_session; }

# The path wine's file dialogs take for a file of this machine (drive Z: is /).
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# Starts the Windows program $1 on an X server of screen size $2 in a fresh
# wine session, after making its build tree's GUI prefix if it is not there,
# and waits until the program shows its first window (the recommendation notice
# or the main window).
#
# Once in many runs (seen in CI) a fresh session showed nothing at all: the
# program's process lived on, no window of it appeared within 90 s, and the
# next case in the same prefix passed. Before its first window the program
# only builds it from the form data, so this is taken for wine's start-up: the
# session is described in the log, ended with its X server, and started afresh
# once. A program that has shown any window is never started again.
start_wine_program() {
  local program=$1 screen=$2 build wine attempt
  build=$(build_dir_of "$program")
  wine=$(wine_loader "$(pe_bits "$program")")
  "$wine_runner" --setup "$build" gui || fail "no wine prefix in $build"
  export WINEPREFIX=$build/wineprefix-gui
  exec {wine_session_lock}>"$WINEPREFIX.running"
  flock "$wine_session_lock"
  "$wine_runner" --scale "$build" 96 || fail "cannot set the display scale of $WINEPREFIX"
  for attempt in 1 2; do
    # A session left over from an interrupted run would carry its old display.
    end_session
    start_display "$screen"
    log "starting $(basename "$program") with $wine"
    start_program "$wine" "$program"
    first_window_within 60 && return 0
    describe_session
    ((attempt == 1)) || fail "wine showed no window of the program in two fresh sessions"
    log "no window of the program within 60 s; starting it again in a fresh wine session"
    stop_program || true
    end_session
    stop_display
  done
}

# True once the program shows a window within $1 seconds.
first_window_within() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    alive
    [[ -n $(windows '^推荐$') || -n $(windows '^Morvane$') ]] && return 0
    sleep 0.2
  done
  return 1
}

# What the log needs to tell a stuck wine start-up from a stuck program: the
# screen (to the file in start_up_shot, if the caller set it), the visible
# windows and the wine processes with what they wait on.
describe_session() {
  local id
  if [[ -n ${start_up_shot:-} ]] && import -window root "$start_up_shot" 2>/dev/null; then
    echo "screenshot: $start_up_shot" >&2
  fi
  echo "visible windows on $DISPLAY:" >&2
  for id in $(windows); do echo "  $id \"$(xdotool getwindowname "$id" 2>/dev/null)\"" >&2; done
  echo "wine processes (pid, seconds, state, kernel wait, command):" >&2
  ps -eo pid=,etimes=,stat=,wchan:16=,args= | grep -E '[w]ine|[.]exe' | cut -c1-150 | head -n 12 >&2 || true
}

# A spot of the main window's background, away from every control.
main_background=(300 455 40 20)

# Closes the main window $1 as its user would, with Alt+F4, which wine turns
# into a close command by itself, with no window manager; checks that the
# program ends with status 0. Wine sends keys to the window it last activated,
# not to the X input focus, so a click on the main window's background
# activates it first; another try covers a key that still reached the result
# window (which closing only hides).
close_program() {
  local main=$1 tries=0 deadline status=0
  log "closing the main window"
  while :; do
    click_control "$main" "${main_background[@]}"
    press "$main" alt+F4
    deadline=$((SECONDS + 10))
    while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null || break
    ((++tries < 3)) || fail "the program did not end when its main window was closed"
  done
  wait "$app_pid" || status=$?
  app_pid=
  ((status == 0)) || fail "the program ended with status $status when its main window was closed"
  log "the program ended with status 0"
}
