#!/usr/bin/env bash
# Sweeping a big picture side by side with the limit it is measured against: writes a bitmap
# document of a 12000 x 12000 black-and-white picture whose whole picture is swept at its own
# resolution (every row), then runs `brenvox-cli process FILE --out OUT.out` on it and one copy
# of the picture's 144 MB into fresh memory five times each, in the same run, and prints the
# medians, the ratio of the times and the peak memory per pixel of the process.
# Usage: scripts/sweep-vs-memcpy.sh [SIDE] [--depth 8|24] [BRENVOX-CLI ...]   (default 12000,
# an 8-bit picture file and build/release/bin/brenvox-cli; more than one program compares them,
# e.g. an older build against this one). The picture writer and the copy are
# build/release/bin/sweep_limit, built with the benchmarks (scripts/test.sh builds them).
set -euo pipefail
cd "$(dirname "$0")/.."

side=12000
depth=8
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then side=$1; shift; fi
if [ $# -gt 1 ] && [ "$1" = "--depth" ]; then depth=$2; shift 2; fi
clis=("$@")
[ ${#clis[@]} -eq 0 ] && clis=(build/release/bin/brenvox-cli)
limit=build/release/bin/sweep_limit
for program in "${clis[@]}" "$limit"; do
    [ -x "$program" ] || { echo "no program $program (build the release configuration first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture="$work/picture.carve"
"$limit" picture "$picture" "$side" "$depth"
pixels=$((side * side))
echo "picture: ${side} x ${side} pixels at $depth bits, $(stat -c %s "$picture") bytes"

export BRENVOX_HOME="$work/home"
mkdir -p "$BRENVOX_HOME"
export QT_QPA_PLATFORM=offscreen

# Median of five copies, in seconds.
copies=()
for _ in 1 2 3 4 5; do copies+=("$("$limit" memcpy "$pixels")"); done
copy_s=$(printf '%s\n' "${copies[@]}" | sort -n | sed -n 3p)
printf '%-44s %7.3f s\n' "memcpy of $pixels bytes into fresh memory" "$copy_s"

# Median of five runs by time: "seconds kilobytes".
for cli in "${clis[@]}"; do
    runs=()
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$cli" process "$picture" --out "$work/out.out" \
            >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
        runs+=("$(tail -1 "$work/time")")
    done
    read -r s kb < <(printf '%s\n' "${runs[@]}" | sort -n -k1,1 | sed -n 3p)
    printf '%-44s %7.3f s %8d kB   time %.2fx memcpy, %.2f bytes per pixel at peak (.out %d bytes)\n' \
        "$cli process --out" "$s" "$kb" "$(echo "$s / $copy_s" | bc -l)" \
        "$(echo "$kb * 1024 / $pixels" | bc -l)" "$(stat -c %s "$work/out.out")"
done
