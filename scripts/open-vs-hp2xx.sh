#!/usr/bin/env bash
# Opening a large plot file side by side with the plot converter hp2xx: generates a plot file of
# 100,000 paths and about 1.25 million points, then runs `brenvox-cli open FILE` and
# `hp2xx -m svg FILE` on it five times each, one after the other in the same run, and prints the
# medians of wall time and peak memory and their ratio.
# Usage: scripts/open-vs-hp2xx.sh [BRENVOX-CLI ...]   (default build/release/bin/brenvox-cli;
# more than one program compares them, e.g. an older build against this one)
set -euo pipefail
cd "$(dirname "$0")/.."

clis=("$@")
[ ${#clis[@]} -eq 0 ] && clis=(build/release/bin/brenvox-cli)
for cli in "${clis[@]}"; do
    [ -x "$cli" ] || { echo "no program $cli (build the release configuration first)" >&2; exit 2; }
done
command -v hp2xx >/dev/null || { echo "hp2xx is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plot="$work/large.plt"
# 100,000 paths of 12 or 13 points in four pens, spread over a 400 x 400 mm sheet at 40 units
# per mm; the same file every run.
awk 'BEGIN {
    srand(7); printf "IN;";
    for (p = 0; p < 100000; ++p) {
        if (p % 25000 == 0) printf "SP%d;", p / 25000 + 1;
        x = int(rand() * 15000); y = int(rand() * 15000);
        printf "PU%d,%d;PD", x, y;
        n = 11 + (p % 2);
        for (i = 0; i < n; ++i) {
            x += int(rand() * 200) - 100; y += int(rand() * 200) - 100;
            printf "%s%d,%d", (i ? "," : ""), x, y;
        }
        printf ";";
        if (p % 8 == 7) printf "\n";
    }
    printf "PU;SP0;\n";
}' > "$plot"
echo "plot file: $(stat -c %s "$plot") bytes, 100000 paths, $(tr -cd ',' <"$plot" | wc -c | awk '{print $1 / 2 + 100000}') points"

# shellcheck source=scripts/median-run.sh
source scripts/median-run.sh

export BRENVOX_HOME="$work/home"
mkdir -p "$BRENVOX_HOME"
export QT_QPA_PLATFORM=offscreen
read -r peer_s peer_kb < <(cd "$work" && median_run hp2xx -m svg -f "$work/large.svg" "$plot")
printf '%-40s %6.2f s %8d kB\n' "hp2xx -m svg" "$peer_s" "$peer_kb"
for cli in "${clis[@]}"; do
    read -r s kb < <(median_run "$cli" open "$plot" --plot-resolution 1016)
    printf '%-40s %6.2f s %8d kB   time %.2fx hp2xx, memory %.1fx\n' "$cli open" "$s" "$kb" \
        "$(echo "$s / $peer_s" | bc -l)" "$(echo "$kb / $peer_kb" | bc -l)"
done
