#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: docs/main-window.png (the main
# window right after start, the notice dismissed) and docs/after-run.png (both
# windows after a run on a small picture, the result text zoomed out once with
# Ctrl+wheel). Uses a built program, build/release/morvane unless given.
#
#   scripts/screenshots.sh [PROGRAM]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/morvane}
[[ -x $program ]] || { echo "screenshots: build the program first ($program)" >&2; exit 1; }
mkdir -p "$root/docs"

work=$(mktemp -d /tmp/morvane-shots.XXXXXX)
failure_shot=$work/failure.png
source "$root/tests/e2e/drive.sh"
trap finish EXIT
trap 'exit 143' INT TERM  # so that finish still runs
set -e

source "$root/tests/e2e/pictures.sh"
make_ball_picture "$work/ball.bmp"

start_display 1440x900x24
start_program "$program"
dismiss '推荐' 60
main=$(wait_window Morvane)
sleep 0.5
X= Y= WIDTH= HEIGHT=
geometry "$main"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$root/docs/main-window.png"
log "docs/main-window.png"

choose_file_via "$main" "${main_open[@]}" "$work/ball.bmp"
click_control "$main" "${main_start[@]}"
dismiss '提示' 120
result=$(other_window Morvane "$main")
[[ -n $result ]] || fail "no result window"
xdotool windowmove --sync "$result" 720 50
geometry "$result"
xdotool mousemove $((X + result_text[0] + 100)) $((Y + result_text[1] + 100)) \
  keydown ctrl click 5 keyup ctrl
sleep 0.5
bottom=$((Y + HEIGHT > 531 ? Y + HEIGHT : 531))  # the lower of the two windows' edges
import -window root -crop "$((X + WIDTH + 10 - 40))x$((bottom + 10 - 40))+40+40" +repage "$root/docs/after-run.png"
log "docs/after-run.png"
