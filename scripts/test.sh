#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests the dev and the
# asan presets, headless. Both presets are built and tested even when the first
# fails; the exit status is non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
status=0
built=()
for preset in dev asan; do
  echo "=== $preset: configure and build"
  if cmake --preset "$preset" && cmake --build --preset "$preset" --parallel "$jobs"; then
    built+=("$preset")
  else
    echo "=== $preset: build failed, its tests are not run" >&2
    status=1
  fi
done
for preset in "${built[@]}"; do
  echo "=== $preset: tests"
  ctest --preset "$preset" --parallel "$jobs" || status=1
done
exit "$status"
