#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morvane
# need, and only those not installed yet: a machine that has them all is left
# alone and nothing is fetched.
#
# The Windows builds' tests run under wine. 64-bit Windows programs need only
# wine64; 32-bit ones need wine32 from the i386 architecture, which this script
# adds and installs when it can. Where it cannot, or where the kernel cannot
# execute 32-bit programs at all, only the 32-bit tests are left out
# (scripts/test.sh finds that out by trying), so that is no failure here.
set -euo pipefail

packages=(
  build-essential cmake g++          # compiler and build
  qt6-base-dev                       # Qt Widgets and Qt Test (brings the OpenGL headers Qt's CMake files ask for)
  qt6-image-formats-plugins          # TIFF pictures
  qt6-translations-l10n              # Qt's own dialogs and buttons in Chinese
  fonts-wqy-microhei                 # CJK glyphs in the windows, not boxes
  googletest libgtest-dev libgmock-dev  # unit tests; googletest's sources are built for the Windows tests
  xvfb xauth                         # a display when there is none (xvfb-run), and the end-to-end tests
  xdotool x11-utils imagemagick      # end-to-end tests: input, window queries, test pictures, screenshots
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix  # the Windows builds, 32-bit and 64-bit
  wine wine64                        # running the Windows tests
  python3-pefile icoutils            # checking the Windows executable and its icon
)
wine32=wine32:i386

installed() {
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
want_wine32=
installed "$wine32" || want_wine32=1

if ((${#missing[@]} == 0)) && [[ -z $want_wine32 ]]; then
  echo "install-deps: all $((${#packages[@]} + 1)) packages are installed"
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "install-deps: run as root (or install sudo)" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

if ((${#missing[@]} > 0)); then
  echo "install-deps: installing ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# 32-bit wine: optional, so every failure here is reported and passed over.
if [[ -n $want_wine32 ]]; then
  echo "install-deps: installing $wine32 (optional: for running the 32-bit Windows tests)"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386 || echo "install-deps: could not add the i386 architecture" >&2
  fi
  if dpkg --print-foreign-architectures | grep -qx i386 &&
    "${sudo[@]}" apt-get update &&
    "${sudo[@]}" apt-get install -y --no-install-recommends "$wine32" </dev/null; then
    echo "install-deps: $wine32 installed"
  else
    echo "install-deps: $wine32 could not be installed; the 32-bit Windows tests will be left out" >&2
  fi
fi
