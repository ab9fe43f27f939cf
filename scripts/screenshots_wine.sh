#!/usr/bin/env bash
# Takes the README's screenshot of the Windows build under wine and Xvfb:
# docs/windows.png, both windows after a run on the small demo picture of
# scripts/screenshots.sh, the result text zoomed out once with Ctrl+wheel.
# Uses a built executable, build/win32/morvane.exe unless given (the 64-bit
# twin, build/win64/morvane.exe, where this machine runs no 32-bit programs).
# Wine draws no title bars or frames without a window manager, so the picture
# shows the windows' client areas, as the Linux screenshots do.
#
#   scripts/screenshots_wine.sh [PROGRAM]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/win32/morvane.exe}
[[ -f $program ]] || { echo "screenshots: build the Windows program first ($program)" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
mkdir -p "$root/docs"

work=$(mktemp -d /tmp/mw.XXXXXX)
failure_shot=$work/failure.png
source "$root/tests/e2e/drive.sh"
source "$root/tests/e2e/wine.sh"
trap finish EXIT
trap 'exit 143' INT TERM HUP  # so that finish still runs
set -e

source "$root/tests/e2e/pictures.sh"
make_ball_picture "$work/ball.bmp"

start_wine_program "$program" 1440x900x24
dismiss '推荐' 30
main=$(wait_window Morvane)

choose_file_via "$main" "${main_open[@]}" "$(windows_path "$work/ball.bmp")"
click_control "$main" "${main_start[@]}"
dismiss '提示' 60
result=$(other_window Morvane "$main")
[[ -n $result ]] || fail "no result window"

# The result window beside the main one, top edges level.
X= Y= WIDTH= HEIGHT=
geometry "$main"
left=$X top=$Y right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
xdotool windowmove --sync "$result" $((right + 20)) "$top"
geometry "$result"
# A click in the text makes the result window the active one, whose text box
# takes the wheel; then one notch down with Ctrl held zooms out.
xdotool mousemove $((X + result_text[0] + 300)) $((Y + result_text[1] + 300)) click 1
sleep 0.5
xdotool keydown ctrl click 5 keyup ctrl
# Back to the main window, so that no caret blinks in the text.
click_control "$main" "${main_background[@]}"
sleep 1
right=$((X + WIDTH)) bottom=$((Y + HEIGHT > bottom ? Y + HEIGHT : bottom))
margin=10
import -window root -crop "$((right - left + 2 * margin))x$((bottom - top + 2 * margin))+$((left - margin))+$((top - margin))" \
  +repage "$root/docs/windows.png"
log "docs/windows.png"
close_program "$main"
