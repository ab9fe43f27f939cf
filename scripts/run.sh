#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Morvane.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program still starts,
# on a virtual X server through xvfb-run, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --parallel "$(nproc)" --target morvane

program=build/release/morvane
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$program"
fi
echo "run: no display found; starting Morvane on a virtual X server (xvfb-run), where it runs unseen." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
