#!/usr/bin/env bash
# Takes the guide's screenshots from the real program under a virtual display: for each
# interface language the main window with the sample drawing, the plot resolution question and
# the engraving output dialog. Usage: scripts/screenshots.sh [BUILD_FOLDER] (build/release by
# default); the pictures go to docs/images/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
program="$build/bin/brenvox"
[ -x "$program" ] || { echo "screenshots: build $program first" >&2; exit 1; }
if [ -z "${BRENVOX_SCREENSHOT_DISPLAY:-}" ]; then
    exec env BRENVOX_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x860x24" "$0" "$@"
fi
command -v xdotool >/dev/null || { echo "screenshots: xdotool is missing" >&2; exit 1; }
images=docs/images
mkdir -p "$images"
sample=$(pwd)/samples/house.plt

# The visible windows' ids, one a line.
windows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort || true; }

# Waits up to ten seconds for a visible window that is not in the list $1; prints its id.
new_window() {
    local id
    for _ in $(seq 50); do
        id=$(comm -13 <(echo "$1") <(windows) | tail -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "screenshots: no window came up" >&2
    return 1
}

shot() { sleep 1; import -window "$1" "$2"; echo "screenshots: $2"; }

for language in 0:zh 2:en 3:ja; do
    number=${language%%:*} suffix=${language##*:}
    home=$(mktemp -d)
    printf "\\x$(printf %02x "$number")\\0\\0\\0" >"$home/language"
    before=$(windows)
    BRENVOX_HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
        "$program" "$sample" >/dev/null 2>&1 &
    pid=$!
    # The plot file asks for its resolution first; the main window shows once it is answered.
    dialog=$(new_window "$before")
    shot "$dialog" "$images/resolution-$suffix.png"
    before=$(windows)
    xdotool windowfocus "$dialog" key Return
    main=$(new_window "$before")
    shot "$main" "$images/main-$suffix.png"
    # Engrave output (Shift+E) on the drawing.
    before=$(windows)
    xdotool windowfocus "$main" key shift+e
    output=$(new_window "$before")
    shot "$output" "$images/output-$suffix.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
done
