#!/usr/bin/env bash
# A build configured with nothing but its build type, as a user or a packager configures it,
# shows the warnings of our own code but does not fail on them: a newer compiler's new warning
# must not stop it. BRENVOX_WERROR=ON, as the test command sets it, makes them errors.
# Usage: default_build_test.sh SOURCE_DIR GENERATOR CXX_COMPILER
set -euo pipefail
source=$1
generator=$2
compiler=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags() { # OPTIONS... : the compile commands of a fresh configuration
    rm -rf "$work/build"
    cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_BUILD_TYPE=Release "$@" >"$work/log" 2>&1 || {
        cat "$work/log"
        return 1
    }
    cat "$work/build/compile_commands.json"
}

plain=$(flags)
grep -q -- '-Wall' <<<"$plain" || { echo "a plain build shows no warnings"; exit 1; }
if grep -q -- '-Werror' <<<"$plain"; then
    echo "a plain build fails on warnings"
    exit 1
fi
grep -q -- '-Werror' <<<"$(flags -DBRENVOX_WERROR=ON)" || {
    echo "BRENVOX_WERROR=ON does not make warnings errors"
    exit 1
}
echo "plain build: warnings shown, not errors"
