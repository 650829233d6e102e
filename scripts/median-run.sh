# Sourced by the side-by-side comparison scripts; needs $work, a scratch folder.
# median_run COMMAND...: runs the command five times and prints the median run's
# "seconds kilobytes" (wall time and peak memory).
median_run() {
    local runs=()
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1
        runs+=("$(tail -1 "$work/time")")
    done
    printf '%s\n' "${runs[@]}" | sort -n -k1,1 | sed -n 3p
}
