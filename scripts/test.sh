#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

# The optimised build that scripts/start.sh uses must stay warning-free too (the optimiser finds
# warnings the debug build does not); it is compiled here, with the benchmarks, not run. Here,
# unlike in a user's build, every warning is an error. The tests are compiled once, in the
# sanitizer build below: compiling them twice would double the time of a two-core machine.
# Its debug information is line tables only (-g1): enough for a backtrace with files and lines,
# and as cheap as none, while the whole of -g (local variables and types, for a debugger) would
# add a third to this build's time. The warnings do not depend on it. scripts/start.sh, run
# after this, builds on in the same folder with the same flags; one run on a fresh folder gets
# RelWithDebInfo's own -O2 -g.
release=build/release
debug_lines="-O2 -g1 -DNDEBUG"
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVOX_BENCH=ON \
      -DBRENVOX_TESTS=OFF -DBRENVOX_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_lines" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$debug_lines" >/dev/null
cmake --build "$release"
# Installing that build and packaging it: the installed programs start and find their libraries.
# (Run here directly: this build has no tests of its own. 77 means dpkg is missing: skipped.)
status=0
bash scripts/check-install.sh "$release" || status=$?
if [ "$status" -eq 77 ]; then
    echo "install test skipped: the package could not be built here"
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi

# The sanitizers' reports name function, file and line, inlined calls too: -g1's line tables
# are all they read. The rest of -g (local variables and types, for a debugger) would add a
# quarter to the compile time.
build=build/sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENVOX_SANITIZE=ON \
      -DBRENVOX_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# A test that hangs fails after five minutes (ctest's own limit is 25) instead of holding up the
# run; the slowest test takes about ten seconds on two cores.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 --no-tests=error
