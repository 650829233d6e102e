#!/usr/bin/env bash
# Builds everything and starts the desktop program (on the files given, if any). Without a
# display it says so and shows how to use brenvox-cli instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVOX_TESTS=OFF >/dev/null
cmake --build "$build" >&2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<USAGE
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop program
cannot show its window. The same system runs without windows as brenvox-cli, for example:

  $build/bin/brenvox-cli open samples/house.plt --plot-resolution 1016
  $build/bin/brenvox-cli render samples/house.plt house.png --plot-resolution 1016

(To start the desktop program on a virtual display: xvfb-run $build/bin/brenvox FILE.)
USAGE
    exit 0
fi
exec "$build/bin/brenvox" "$@"
