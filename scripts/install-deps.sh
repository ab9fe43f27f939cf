#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morvane
# need, and only those not installed yet: a machine that has them all is left
# alone and nothing is fetched.
set -euo pipefail

packages=(
  build-essential cmake g++          # compiler and build
  qt6-base-dev                       # Qt Widgets and Qt Test (brings the OpenGL headers Qt's CMake files ask for)
  qt6-image-formats-plugins          # TIFF pictures
  fonts-wqy-microhei                 # CJK glyphs in the windows, not boxes
  googletest libgtest-dev libgmock-dev  # unit tests
  xvfb xauth                         # a display when there is none (xvfb-run), and the end-to-end tests
  xdotool x11-utils imagemagick      # end-to-end tests: input, window queries, test pictures, screenshots
)

missing=()
for package in "${packages[@]}"; do
  if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "install-deps: run as root (or install sudo)" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
