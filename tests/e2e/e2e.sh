#!/usr/bin/env bash
# End-to-end tests of the real program in its own X server, driven by
# synthetic mouse and keyboard input.
#
#   e2e.sh CASE PROGRAM OUTPUT_DIR
#
# convert-and-save: open a small picture of known colours, run, save the result
#   and compare the file byte for byte with the character art it must hold.
# stop-then-rerun: stop a run on a full-size picture right after starting it;
#   no result may appear, the status must change, and a later run must succeed.
#
# On failure a screenshot of the screen is left in OUTPUT_DIR.
set -uo pipefail

case_name=${1:?case}
program=${2:?program}
output_dir=${3:?output folder}

for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[[ -x $program ]] || { echo "e2e: $program is not an executable" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
# Typed into file dialogs, so kept short.
work=$(mktemp -d /tmp/morvane-e2e.XXXXXX)
failure_shot="$output_dir/e2e-$case_name-failure.png"
rm -f "$failure_shot"
source "$here/drive.sh"
trap finish EXIT
trap 'exit 143' INT TERM  # so that finish still runs
set -e

source "$here/pictures.sh"

# Starts the X server and the program, dismisses the recommendation notice and
# sets `main` to the main window's id.
main=
start_up() {
  start_display
  start_program "$program"
  dismiss '推荐' 60
  # The notice comes once per start.
  sleep 0.5
  [[ -z $(windows '^推荐$') ]] || fail "the recommendation notice came again"
  main=$(wait_window Morvane)
  [[ $(windows '^Morvane$' | wc -l) == 1 ]] || fail "more than one Morvane window right after start"
}

# The result window: the visible Morvane window that is not the main one ($1).
result_window() { other_window Morvane "$1"; }

case_convert_and_save() {
  make_small_picture "$work/small.bmp" "$work/expected.txt"
  local result
  start_up
  choose_file_via "$main" "${main_open[@]}" "$work/small.bmp"

  log "start"
  click_control "$main" "${main_start[@]}"
  dismiss '提示' 120
  result=$(result_window "$main")
  [[ -n $result ]] || fail "no result window after a successful run"

  log "save"
  choose_file_via "$result" "${result_save[@]}" "$work/saved.txt"
  local deadline=$((SECONDS + 10))
  until [[ -e $work/saved.txt ]]; do
    ((SECONDS < deadline)) || fail "nothing was saved to $work/saved.txt"
    sleep 0.1
  done
  if ! cmp "$work/expected.txt" "$work/saved.txt"; then
    echo "expected: $(od -An -tx1 "$work/expected.txt" | tr -s ' \n' ' ')" >&2
    echo "saved:    $(od -An -tx1 "$work/saved.txt" | tr -s ' \n' ' ')" >&2
    fail "the saved text differs from the character art of the picture"
  fi
  log "saved text matches ($(stat -c %s "$work/saved.txt") bytes)"
}

case_stop_then_rerun() {
  make_small_picture "$work/small.bmp" "$work/expected.txt"
  # Full canvas size, so a run takes long enough to be stopped in the middle.
  convert -size 528x408 -seed 3 plasma:orange-navy -type TrueColor "BMP3:$work/large.bmp"
  start_up
  grab "$main" "${main_status[@]}" "$work/status-ready.png"
  choose_file_via "$main" "${main_open[@]}" "$work/large.bmp"

  log "start, then stop at once"
  local X Y WIDTH HEIGHT
  geometry "$main"
  xdotool mousemove $((X + main_start[0] + main_start[2] / 2)) $((Y + main_start[1] + main_start[3] / 2)) click 1 \
    mousemove $((X + main_stop[0] + main_stop[2] / 2)) $((Y + main_stop[1] + main_stop[3] / 2)) click 1

  # "打开图片" acts only once the run is over, so a dialog opening is the sign
  # that the stopped run has ended. Meanwhile no notice and no result window.
  local before dialog='' deadline=$((SECONDS + 120))
  before=$(windows)
  until [[ -n $dialog ]]; do
    alive
    [[ -z $(windows '^提示$') ]] || fail "a stopped run showed the success notice"
    [[ -z $(result_window "$main") ]] || fail "a stopped run opened the result window"
    ((SECONDS < deadline)) || fail "the stopped run did not end within 120 s"
    # On a busy machine the first click on Stop can come before the run has
    # enabled it; Stop again (harmless once the run is over), then try to open.
    click_control "$main" "${main_stop[@]}"
    click_control "$main" "${main_open[@]}"
    sleep 0.5
    dialog=$(new_window "$before")
  done
  log "idle again; cancelling the open dialog"
  press "$dialog" Escape
  wait_gone "$dialog"
  [[ -z $(windows '^提示$') && -z $(result_window "$main") ]] || fail "a stopped run showed a result"
  grab "$main" "${main_status[@]}" "$work/status-stopped.png"
  ! same_pixels "$work/status-ready.png" "$work/status-stopped.png" || fail "the status still reads as ready after a stopped run"

  log "a new run on a small picture"
  choose_file_via "$main" "${main_open[@]}" "$work/small.bmp"
  click_control "$main" "${main_start[@]}"
  dismiss '提示' 120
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
}

case "$case_name" in
  convert-and-save) case_convert_and_save ;;
  stop-then-rerun) case_stop_then_rerun ;;
  *) fail "unknown case $case_name" ;;
esac
alive
echo "e2e $case_name: passed"
