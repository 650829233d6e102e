#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them (all, or those whose names are given).
# Usage: scripts/bench.sh [bench-name ...] [-- google-benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENVOX_BENCH=ON -DBRENVOX_TESTS=OFF >/dev/null
cmake --build "$build"
names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do names+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
if [ ${#names[@]} -eq 0 ]; then
    for exe in "$build"/bin/bench_*; do names+=("$(basename "$exe" | sed 's/^bench_//')"); done
fi
for name in "${names[@]}"; do
    "$build/bin/bench_$name" "$@"
done
