#!/usr/bin/env bash
# Tracing a large line-art picture side by side with the bitmap tracer potrace: generates a
# 10000 x 10000 black-and-white BMP of strokes, rings and discs, then runs
# `brenvox-cli process FILE --json` (whose picture outline is traced) and `potrace -b svg FILE`
# on it five times each, one after the other in the same run, and prints the medians of wall
# time and peak memory and their ratio.
# Usage: scripts/trace-vs-potrace.sh [BRENVOX-CLI ...]   (default build/release/bin/brenvox-cli;
# more than one program compares them, e.g. an older build against this one)
set -euo pipefail
cd "$(dirname "$0")/.."

clis=("$@")
[ ${#clis[@]} -eq 0 ] && clis=(build/release/bin/brenvox-cli)
for cli in "${clis[@]}"; do
    [ -x "$cli" ] || { echo "no program $cli (build the release configuration first)" >&2; exit 2; }
done
generator=build/release/bin/line_art
[ -x "$generator" ] || { echo "no program $generator (build the release configuration first)" >&2; exit 2; }
command -v potrace >/dev/null || { echo "potrace is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture="$work/line-art.bmp"
"$generator" 10000 10000 "$picture"
echo "picture: 10000 x 10000 pixels, 1 bit per pixel, $(stat -c %s "$picture") bytes"

# shellcheck source=scripts/median-run.sh
source scripts/median-run.sh

export BRENVOX_HOME="$work/home"
mkdir -p "$BRENVOX_HOME"
export QT_QPA_PLATFORM=offscreen
read -r peer_s peer_kb < <(median_run potrace -b svg -o "$work/line-art.svg" "$picture")
printf '%-44s %6.2f s %8d kB\n' "potrace -b svg" "$peer_s" "$peer_kb"
for cli in "${clis[@]}"; do
    read -r s kb < <(median_run "$cli" process "$picture" --json)
    printf '%-44s %6.2f s %8d kB   time %.2fx potrace, memory %.2fx\n' "$cli process --json" \
        "$s" "$kb" "$(echo "$s / $peer_s" | bc -l)" "$(echo "$kb / $peer_kb" | bc -l)"
done
