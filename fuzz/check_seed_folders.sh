#!/usr/bin/env bash
# Every fuzz target starts from seeds: scripts/fuzz.sh finds, for each target of the build, its
# own seed folder with files in it, and the matching folder of the shared corpus where there is
# one. Usage: check_seed_folders.sh REPOSITORY BUILD_OUTPUT_FOLDER
set -uo pipefail
repository=$1
output=$2
shared=$(realpath -ms "$repository/../shared/corpus")
# Our seed folders and the shared corpus folders of the same files.
declare -A sharedFolder=([bmp]=bmp [dst]=dst [dsb]=dsb [dxf]=dxf [plot]=hpgl)

status=0
targets=0
for list in "$output"/fuzz_*.seeds; do
    [ -f "$list" ] || continue
    target=$(basename "$list" .seeds)
    target=${target#fuzz_}
    targets=$((targets + 1))
    folders=$(bash "$repository/scripts/fuzz.sh" --seeds "$target" "${output%/bin}") || {
        echo "$target: fuzz.sh found no seed list"
        status=1
        continue
    }
    own=""
    for folder in $folders; do
        case $folder in
        "$repository"/fuzz/corpus/*) own=$(basename "$folder") ;;
        esac
        if [ -z "$(ls -A "$folder")" ]; then
            echo "$target: $folder holds no files"
            status=1
        fi
    done
    if [ -z "$own" ]; then
        echo "$target: no seed folder of its own among: $folders"
        status=1
        continue
    fi
    match=${sharedFolder[$own]:-}
    if [ -n "$match" ] && [ -d "$shared/$match" ] && ! grep -qxF "$shared/$match" <<<"$folders"; then
        echo "$target: starts without $shared/$match"
        status=1
    fi
done
if [ "$targets" -eq 0 ]; then
    echo "no fuzz targets in $output"
    status=1
fi
exit $status
