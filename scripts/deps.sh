#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Usage: scripts/deps.sh [extra-package ...]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libpolyclipping-dev libfreetype-dev fonts-dejavu-core fonts-droid-fallback
    fonts-wqy-microhei # the built-in Chinese interface texts render as characters
    dpkg-dev # dpkg-shlibdeps, for the .deb package the install test builds
    xvfb # screenshots and the desktop program on a machine without a display
    hp2xx # reads the plot files we write in the tests
    bcnc # its G-code parser checks the .out files in the tests
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
