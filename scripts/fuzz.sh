#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes one of them for a while.
# Usage: scripts/fuzz.sh TARGET [seconds]     (TARGET as in fuzz/CMakeLists.txt, e.g. plot)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh clang libclang-rt-14-dev
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENVOX_FUZZ=ON -DBRENVOX_SANITIZE=ON -DBRENVOX_TESTS=OFF >/dev/null
cmake --build "$build" --target "fuzz_$1"
mkdir -p "fuzz/artifacts/$1"
work=$(mktemp -d)
# Seeds: the target's own folder, or the folder of its family (plot_reader takes fuzz/corpus/plot).
for seeds in "fuzz/corpus/$1" "fuzz/corpus/${1%%_*}"; do
    if [ -d "$seeds" ]; then cp -r "$seeds/." "$work/"; break; fi
done
BRENVOX_HOME=$(mktemp -d) "$build/bin/fuzz_$1" -max_total_time="${2:-60}" \
    -artifact_prefix="fuzz/artifacts/$1/" "$work"
