#!/usr/bin/env bash
# Builds everything and starts the program on the sample drawing (or on the files given).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVOX_TESTS=OFF >/dev/null
cmake --build "$build" >&2
if [ $# -eq 0 ]; then
    set -- open samples/house.plt --plot-resolution 1016
fi
exec "$build/bin/brenvox-cli" "$@"
