#!/usr/bin/env bash
# End-to-end tests of the real program in its own X server, driven by
# synthetic mouse and keyboard input as a person would drive it: the Linux
# build natively, the Windows executable under wine.
#
#   e2e.sh native|wine CASE PROGRAM OUTPUT_DIR
#
# convert-and-save: open a small picture of known colours through the open
#   dialog, run, save the result through the save dialog and compare the file
#   byte for byte with the character art it must hold; then close the main
#   window.
# stop-then-rerun: stop a run right after starting it; no result may appear,
#   the status must change, and a later run must succeed; then close the main
#   window with the result window open.
# result-keys: after a run and a save, Tab from the save button into the result
#   text box and type a letter, which must go in at the caret and replace
#   nothing; then Escape there, which must leave the window open with its text.
#   Then, from a click into the text box, Tab and Shift+Tab must each take the
#   focus out of it, so that a letter typed next leaves the text as it was, and
#   Ctrl+Tab must insert nothing.
#
# The cases are the same for both builds; native.sh and wine.sh hold what
# differs: how the program starts, the paths its file dialogs take, the time
# limits, and how a case ends (under wine the main window is closed, which must
# end the program with status 0). On failure a screenshot of the screen is left
# in OUTPUT_DIR, and under wine one of a start-up that showed no window.
set -uo pipefail

platform=${1:?native or wine}
case_name=${2:?case}
program=${3:?program}
output_dir=${4:?output folder}

here=$(cd "$(dirname "$0")" && pwd)
[[ $platform == native || $platform == wine ]] || { echo "e2e: unknown platform $platform" >&2; exit 1; }
source "$here/drive.sh"
source "$here/$platform.sh"

for tool in Xvfb xdotool import compare convert "${platform_tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
is_program "$program" || { echo "e2e: $program is not a program to run here" >&2; exit 1; }

# Typed into file dialogs, so kept short.
work=$(mktemp -d /tmp/me2e.XXXXXX)
failure_shot="$output_dir/e2e-$case_name-failure.png"
start_up_shot="$output_dir/e2e-$case_name-start-up.png"
rm -f "$failure_shot" "$start_up_shot"
trap finish EXIT
trap 'exit 143' INT TERM HUP  # so that finish still runs
set -e

source "$here/pictures.sh"

# Starts the X server and the program, dismisses the recommendation notice and
# sets `main` to the main window's id.
main=
start_up() {
  launch "$program"
  dismiss '推荐' "$notice_limit"
  # The notice comes once per start.
  sleep 0.5
  [[ -z $(windows '^推荐$') ]] || fail "the recommendation notice came again"
  main=$(wait_window Morvane)
  [[ $(windows '^Morvane$' | wc -l) == 1 ]] || fail "more than one Morvane window right after start"
}

# The result window: the visible Morvane window that is not the main one ($1).
result_window() { other_window Morvane "$1"; }

# Opens the file $1 through the open dialog.
open_picture() { choose_file_via "$main" "${main_open[@]}" "$(dialog_path "$1")"; }

# Starts the program, opens the small picture and runs; sets `result` to the
# result window's id.
result=
convert_small_picture() {
  make_small_picture "$work/small.bmp" "$work/expected.txt"
  start_up
  open_picture "$work/small.bmp"

  log "start"
  click_control "$main" "${main_start[@]}"
  dismiss '提示' "$run_limit"
  result=$(result_window "$main")
  [[ -n $result ]] || fail "no result window after a successful run"
}

# Saves the result text to the file $1 through the save dialog.
save_result() {
  log "save to $(basename "$1")"
  choose_file_via "$result" "${result_save[@]}" "$(dialog_path "$1")"
  local deadline=$((SECONDS + 10))
  until [[ -e $1 ]]; do
    ((SECONDS < deadline)) || fail "nothing was saved to $1"
    sleep 0.1
  done
}

# Fails with the message $3 unless the file $2 holds the bytes of the file $1.
same_bytes() {
  if ! cmp "$1" "$2"; then
    echo "expected: $(od -An -tx1 "$1" | tr -s ' \n' ' ')" >&2
    echo "saved:    $(od -An -tx1 "$2" | tr -s ' \n' ' ')" >&2
    fail "$3"
  fi
}

case_convert_and_save() {
  convert_small_picture
  save_result "$work/saved.txt"
  same_bytes "$work/expected.txt" "$work/saved.txt" "the saved text differs from the character art of the picture"
  log "saved text matches ($(stat -c %s "$work/saved.txt") bytes)"
  close_program "$main"
}

case_stop_then_rerun() {
  make_small_picture "$work/small.bmp" "$work/expected.txt"
  convert -size "${MORVANE_E2E_STOP_PICTURE:-$stop_picture_size}" -seed 3 plasma:orange-navy -type TrueColor "BMP3:$work/large.bmp"
  start_up
  grab "$main" "${main_status[@]}" "$work/status-ready.png"
  open_picture "$work/large.bmp"

  log "start, then stop at once"
  local X Y WIDTH HEIGHT
  geometry "$main"
  xdotool mousemove $((X + main_start[0] + main_start[2] / 2)) $((Y + main_start[1] + main_start[3] / 2)) click 1 \
    mousemove $((X + main_stop[0] + main_stop[2] / 2)) $((Y + main_stop[1] + main_stop[3] / 2)) click 1

  # "打开图片" acts only once the run is over, so a dialog opening is the sign
  # that the stopped run has ended. Meanwhile no notice and no result window.
  # The dialog covers the main window: no further click once it may be coming.
  local before dialog='' deadline=$((SECONDS + run_limit)) wait_until
  before=$(windows)
  until [[ -n $dialog ]]; do
    ((SECONDS < deadline)) || fail "the stopped run did not end within $run_limit s"
    # On a busy machine the first click on Stop can come before the run has
    # enabled it; Stop again (harmless once the run is over), then try to open.
    click_control "$main" "${main_stop[@]}"
    click_control "$main" "${main_open[@]}"
    wait_until=$((SECONDS + 2))
    while [[ -z $dialog ]] && ((SECONDS < wait_until)); do
      alive
      [[ -z $(windows '^提示$') ]] || fail "a stopped run showed the success notice"
      [[ -z $(result_window "$main") ]] || fail "a stopped run opened the result window"
      sleep 0.1
      dialog=$(new_window "$before")
    done
  done
  log "idle again; cancelling the open dialog"
  press "$dialog" Escape
  wait_gone "$dialog"
  [[ -z $(windows '^提示$') && -z $(result_window "$main") ]] || fail "a stopped run showed a result"
  grab "$main" "${main_status[@]}" "$work/status-stopped.png"
  ! same_pixels "$work/status-ready.png" "$work/status-stopped.png" || fail "the status still reads as ready after a stopped run"

  log "a new run on a small picture"
  open_picture "$work/small.bmp"
  click_control "$main" "${main_start[@]}"
  dismiss '提示' "$run_limit"
  local result
  result=$(result_window "$main")
  [[ -n $result ]] || fail "no result window after the run that followed a stopped one"
  # Move the result window off the main window's status label, as a person
  # would drag it, then wait for the label to read as ready again.
  xdotool windowmove --sync "$result" 720 50
  deadline=$((SECONDS + 10))
  until grab "$main" "${main_status[@]}" "$work/status-after.png" &&
    same_pixels "$work/status-ready.png" "$work/status-after.png"; do
    ((SECONDS < deadline)) || fail "the status does not read as ready after a successful run"
    sleep 0.2
  done
  log "status is ready again"
  close_program "$main"
}

# After a save the focus is back on the save button: Tab takes it into the
# text box, where a typed letter goes in at the caret and replaces nothing, and
# Escape leaves the window open with its text. Tab and Shift+Tab take the focus
# out of the box again, as in any form, and leave the text as it is.
case_result_keys() {
  convert_small_picture
  save_result "$work/saved.txt"
  same_bytes "$work/expected.txt" "$work/saved.txt" "the saved text differs from the character art of the picture"

  log "Tab into the text box, type x"
  press "$result" Tab
  press "$result" x
  save_result "$work/typed.txt"
  # No glyph byte is an x: without it the text is the one saved before.
  [[ $(grep -o x "$work/typed.txt" | wc -l) == 1 ]] || fail "the typed x is not in the text once: $(od -An -c "$work/typed.txt" | head -c 200)"
  tr -d x <"$work/typed.txt" >"$work/typed-without-x.txt"
  same_bytes "$work/expected.txt" "$work/typed-without-x.txt" "typing into the text box changed more than the one letter"

  log "Tab into the text box, press Escape"
  press "$result" Tab
  press "$result" Escape
  local deadline=$((SECONDS + 3))
  while ((SECONDS < deadline)); do
    is_open "$result" || fail "Escape in the text box closed the result window"
    sleep 0.2
  done
  save_result "$work/after-escape.txt"
  same_bytes "$work/typed.txt" "$work/after-escape.txt" "Escape in the text box changed the text"

  # The result window holds two controls: out of the text box, either way, the
  # focus is on the save button, where a letter does nothing.
  local keys
  for keys in Tab shift+Tab; do
    log "click into the text box, press $keys, type x"
    click_control "$result" "${result_text[@]}"
    press "$result" "$keys"
    press "$result" x
    save_result "$work/after-${keys/+/-}.txt"
    same_bytes "$work/after-escape.txt" "$work/after-${keys/+/-}.txt" "$keys did not take the focus out of the text box"
  done
  # Ctrl+Tab may move on or do nothing, but never types a tab.
  log "click into the text box, press Ctrl+Tab"
  click_control "$result" "${result_text[@]}"
  press "$result" ctrl+Tab
  save_result "$work/after-ctrl-tab.txt"
  same_bytes "$work/after-escape.txt" "$work/after-ctrl-tab.txt" "Ctrl+Tab in the text box changed the text"
  close_program "$main"
}

case "$case_name" in
  convert-and-save) case_convert_and_save ;;
  stop-then-rerun) case_stop_then_rerun ;;
  result-keys) case_result_keys ;;
  *) fail "unknown case $case_name" ;;
esac
echo "e2e $platform $case_name: passed"
