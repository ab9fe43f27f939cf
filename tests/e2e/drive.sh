# Helpers for driving the real program in a private X server with synthetic
# input, the way a person would: find windows by title, click controls at the
# places the form data gives them, type into dialogs. Sourced by e2e.sh and
# scripts/screenshots*.sh; needs Xvfb, xdotool and ImageMagick.
#
# Callers set `work` (a scratch folder) before calling start_display, and may set
# `failure_shot` (where a screenshot goes when the script fails). A caller whose
# program runs inside something else (wine, see wine.sh) passes the whole
# command to start_program and may define `at_finish`, which runs once the
# program is stopped and before the X server ends.

# Window titles are Chinese: xdotool reads and matches them as UTF-8 only under
# a UTF-8 locale (glibc always has C.UTF-8).
export LC_ALL=C.UTF-8

# Control places in window client coordinates: left top width height.
main_open=(560 16 72 32)      # 打开图片
main_start=(567 373 64 32)    # 开始
main_stop=(568 408 64 32)     # 停止
main_status=(557 280 72 64)   # the status label
result_save=(11 6 70 22)      # 保存到文件
result_text=(6 32 642 336)    # the result text box

xvfb_pid=
app_pid=
failure_shot=${failure_shot:-}

log() { printf '[%s] %s\n' "$(date +%T)" "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

# Runs at exit: on failure a screenshot and the program's output, then the
# program and the X server are ended whatever happened.
finish() {
  local status=$?
  set +e
  if ((status != 0)); then
    if [[ -n $failure_shot && -n ${DISPLAY:-} ]] && import -window root "$failure_shot" 2>/dev/null; then
      echo "screenshot of the failure: $failure_shot" >&2
    fi
    if [[ -s $work/morvane.log ]]; then
      echo "--- program output (last lines) ---" >&2
      tail -n 40 "$work/morvane.log" >&2
    fi
  fi
  stop_program
  if declare -F at_finish >/dev/null; then at_finish; fi
  stop_display
  if ((status == 0)); then
    rm -rf "$work"
  else
    echo "scratch files kept in $work" >&2
  fi
  exit "$status"
}

# Starts Xvfb on a display number it picks itself and points DISPLAY at it.
start_display() {
  local screen=${1:-1440x1024x24}
  # A display file left by an earlier X server would be read before the new
  # one writes its number.
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local deadline=$((SECONDS + 20))
  until [[ -s $work/display ]]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
    ((SECONDS < deadline)) || fail "Xvfb gave no display number within 20 s"
    sleep 0.05
  done
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  log "X server on $DISPLAY"
}

# Ends the X server; safe under `set -e`.
stop_display() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}

# Starts the program (the command $1 with arguments $2...) with a private home,
# so no file dialog state or other setting leaks in from the machine or out of
# the test.
start_program() {
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  env -u WAYLAND_DISPLAY -u SESSION_MANAGER HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 \
    "$@" >"$work/morvane.log" 2>&1 </dev/null &
  app_pid=$!
}

stop_program() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
  fi
}

alive() {
  [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null || fail "the program has ended (see its output below)"
}

# Visible top-level windows whose title matches the regular expression $1
# (all of them when it is empty), one id a line.
windows() { xdotool search --onlyvisible --maxdepth 1 --name "${1:-}" 2>/dev/null || true; }

# True while window $1 is visible. (No `windows | grep -q`: under pipefail an
# early exit of grep can fail the pipeline.)
is_open() {
  local id
  for id in $(windows); do [[ $id == "$1" ]] && return 0; done
  return 1
}

# Prints the first visible window titled exactly $1 that is not $2.
other_window() {
  local id
  for id in $(windows "^$1\$"); do [[ $id != "$2" ]] && { echo "$id"; return; }; done
  return 0
}

# Waits up to $2 seconds for a visible window titled exactly $1; prints its id.
wait_window() {
  local title=$1 limit=${2:-30} ids
  local deadline=$((SECONDS + limit))
  while :; do
    alive
    ids=($(windows "^$title\$"))
    ((${#ids[@]})) && { echo "${ids[0]}"; return; }
    ((SECONDS < deadline)) || fail "no window titled \"$title\" within $limit s"
    sleep 0.1
  done
}

# Waits up to $2 seconds for a visible window that is not among the ids in $1.
wait_new_window() {
  local before=$1 limit=${2:-20} id
  local deadline=$((SECONDS + limit))
  while :; do
    alive
    id=$(new_window "$before")
    [[ -n $id ]] && { echo "$id"; return; }
    ((SECONDS < deadline)) || fail "no new window within $limit s"
    sleep 0.1
  done
}

# Prints a visible window that is not among the ids in $1, if any.
new_window() {
  local id
  for id in $(windows); do
    grep -qx "$id" <<<"$1" || { echo "$id"; return; }
  done
}

# Waits up to $2 seconds until window $1 is no longer visible.
wait_gone() {
  local id=$1 limit=${2:-20}
  local deadline=$((SECONDS + limit))
  while is_open "$id"; do
    alive
    ((SECONDS < deadline)) || fail "window $id ($(xdotool getwindowname "$id" 2>/dev/null)) is still open after $limit s"
    sleep 0.1
  done
}

# Sets X, Y, WIDTH, HEIGHT to window $1's place and size on the screen.
geometry() {
  local id=$1 WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$id")"
}

# Clicks the middle of the control at left top width height ($2..$5) of window $1.
# No --sync on the move: xdotool then stalls for 15 s when the pointer is
# already there, and the X server keeps the move and the click in order anyway.
click_control() {
  local id=$1 X Y WIDTH HEIGHT
  geometry "$id"
  xdotool mousemove $((X + $2 + $4 / 2)) $((Y + $3 + $5 / 2)) click 1
}

# Gives window $1 the keyboard focus (there is no window manager to do it).
focus() {
  timeout 10 xdotool windowfocus --sync "$1" || fail "could not give window $1 the keyboard focus"
}

# Presses key $2 in window $1.
press() {
  focus "$1"
  xdotool key --clearmodifiers "$2"
}

# Dismisses the message box titled $1 with Enter, waiting up to $2 s for it.
# Fails when more than one box with that title is open.
dismiss() {
  local box count
  box=$(wait_window "$1" "${2:-30}")
  count=$(windows "^$1\$" | wc -l)
  ((count == 1)) || fail "$count message boxes titled \"$1\" are open at once"
  log "dismissing \"$1\""
  press "$box" Return
  wait_gone "$box"
}

# Types the full file name $2 into file dialog $1 and confirms it.
choose_file() {
  local dialog=$1 name=$2
  focus "$dialog"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 8 "$name"
  # The path completer may still be busy; give the name field the Enter key
  # again while the dialog stays open.
  local tries=0
  while is_open "$dialog"; do
    ((tries++ < 5)) || fail "the file dialog did not accept $name"
    focus "$dialog"
    xdotool key --clearmodifiers Return
    local deadline=$((SECONDS + 3))
    while is_open "$dialog" && ((SECONDS < deadline)); do
      alive
      sleep 0.1
    done
  done
}

# Clicks a control at ($2..$5) of window $1 that opens a file dialog, and
# chooses the file $6 there.
choose_file_via() {
  local id=$1 before dialog
  before=$(windows)
  click_control "$id" "$2" "$3" "$4" "$5"
  dialog=$(wait_new_window "$before")
  log "file dialog \"$(xdotool getwindowname "$dialog")\": $6"
  choose_file "$dialog" "$6"
}

# Saves window $1's area at left top width height ($2..$5) to the picture $6.
grab() {
  local id=$1 X Y WIDTH HEIGHT
  geometry "$id"
  import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$6"
}

# True when the pictures $1 and $2 have the same pixels.
same_pixels() {
  [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]
}
