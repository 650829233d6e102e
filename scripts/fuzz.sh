#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes one of them for a while.
# Usage: scripts/fuzz.sh TARGET [seconds]   (TARGET as in fuzz/CMakeLists.txt, e.g. plot_reader)
#        scripts/fuzz.sh --seeds TARGET BUILD   prints the seed folders of TARGET in BUILD
set -euo pipefail
cd "$(dirname "$0")/.."

# The seed folders that fuzz/CMakeLists.txt lists for a target, as far as they exist: the
# target's own seeds and the matching files of the shared corpus (../shared/corpus), the same
# folders its regression test reads.
seed_folders() { # TARGET BUILD
    local list="$2/bin/fuzz_$1.seeds"
    if [ ! -f "$list" ]; then
        echo "fuzz.sh: no fuzz target $1 in $2" >&2
        return 1
    fi
    local folder
    while IFS= read -r folder; do
        if [ -d "$folder" ]; then printf '%s\n' "$folder"; fi
    done <"$list"
}

if [ "${1:-}" = "--seeds" ]; then
    seed_folders "$2" "$3"
    exit
fi

scripts/deps.sh clang libclang-rt-14-dev
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENVOX_FUZZ=ON -DBRENVOX_SANITIZE=ON -DBRENVOX_TESTS=OFF >/dev/null
cmake --build "$build" --target "fuzz_$1"
seeds=$(seed_folders "$1" "$build")
mkdir -p "fuzz/artifacts/$1"
# New inputs go to the first folder, a fresh one; the seed folders are only read.
work=$(mktemp -d)
# shellcheck disable=SC2086 # one folder a line, none with blanks in its name
BRENVOX_HOME=$(mktemp -d) "$build/bin/fuzz_$1" -max_total_time="${2:-60}" \
    -artifact_prefix="fuzz/artifacts/$1/" "$work" $seeds
