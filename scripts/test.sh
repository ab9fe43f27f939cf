#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests, headless:
#   dev and asan   the Linux (Qt) build, natively;
#   win64          the 64-bit Windows build, its tests under wine;
#   win32          the shipped 32-bit Windows build: its PE check always, its
#                  tests under wine where this machine can run 32-bit Windows
#                  programs, which is found out by trying one.
# Every preset is built and tested even when another fails; the exit status is
# non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
status=0
built=()
for preset in dev asan win64 win32; do
  echo "=== $preset: configure and build"
  if cmake --preset "$preset" && cmake --build --preset "$preset" --parallel "$jobs"; then
    built+=("$preset")
  else
    echo "=== $preset: build failed, its tests are not run" >&2
    status=1
  fi
done

# Whether wine runs a 32-bit program here: the kernel may lack 32-bit support
# ("Exec format error") or wine32 may be missing. The 32-bit loader is tried
# on its own first, which needs no wine prefix: a machine that cannot run it
# gets no prefix made for programs it cannot run.
can_run_32_bit() {
  local probe=build/win32/tests/scripted/scripted_tests.exe output
  [[ -f $probe ]] || return 1
  if ! output=$(tests/wine/run.sh --can-run 32 2>&1); then
    echo "$output" | tail -n 5 >&2
    return 1
  fi
  if output=$(tests/wine/run.sh "$probe" --gtest_list_tests 2>&1); then
    return 0
  fi
  echo "$output" | tail -n 5 >&2
  return 1
}

for preset in "${built[@]}"; do
  case $preset in
    win32)
      if can_run_32_bit; then
        echo "=== win32: tests (32-bit programs run under wine here)"
        ctest --preset win32 --parallel "$jobs" || status=1
      else
        echo "=================================================================================" >&2
        echo "=== win32: THIS MACHINE CANNOT RUN 32-BIT WINDOWS PROGRAMS UNDER WINE." >&2
        echo "=== Only the PE check of the 32-bit build runs; its other tests are left out." >&2
        echo "=== The same tests ran on the 64-bit twin (win64)." >&2
        echo "=================================================================================" >&2
        ctest --preset win32 --parallel "$jobs" -L '^pe$' || status=1
      fi
      ;;
    *)
      echo "=== $preset: tests"
      ctest --preset "$preset" --parallel "$jobs" || status=1
      ;;
  esac
done

# The wine test fixtures end their sessions; this catches an interrupted run.
for preset in win64 win32; do
  [[ -d build/$preset ]] && tests/wine/run.sh --cleanup "build/$preset"
done
exit "$status"
