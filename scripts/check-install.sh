#!/usr/bin/env bash
# Installs a built tree into a temporary root and starts the installed programs from there,
# then builds the .deb package and checks it the same way from its unpacked files.
# Usage: scripts/check-install.sh BUILD_FOLDER
# The package is installed into the real system only when BRENVOX_SYSTEM_INSTALL=1 and this
# runs as root; otherwise it is checked with dpkg-deb, dpkg -x and lintian (where installed).
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset BRENVOX_HOME XDG_DATA_HOME LD_LIBRARY_PATH
export QT_QPA_PLATFORM=offscreen

fail() { echo "check-install: $*" >&2; exit 1; }

# Checks an installed tree under ROOT (prefix /usr) and runs its brenvox-cli.
check_tree() {
    local root=$1 name=$2
    local expected=(
        usr/bin/brenvox usr/bin/brenvox-cli
        usr/lib/brenvox/libMotrask.so usr/lib/brenvox/libPlodrex.so usr/lib/brenvox/libKestrup.so
        usr/share/applications/brenvox.desktop usr/share/mime/packages/brenvox-carve.xml
        usr/share/man/man1/brenvox.1.gz usr/share/man/man1/brenvox-cli.1.gz
        usr/share/doc/brenvox/copyright
    )
    for size in 16 24 32 48 64 128 256; do
        expected+=("usr/share/icons/hicolor/${size}x${size}/apps/brenvox.png")
    done
    for file in "${expected[@]}"; do
        [ -f "$root/$file" ] || fail "$name: $file is missing"
    done
    for program in brenvox brenvox-cli; do
        if ldd "$root/usr/bin/$program" | grep -q 'not found'; then
            ldd "$root/usr/bin/$program" >&2
            fail "$name: $program does not find its libraries"
        fi
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$root/usr/share/applications/brenvox.desktop"
    fi

    # The installed program keeps its settings in the user's data folder, not beside itself.
    local home="$work/$name-home"
    mkdir -p "$home"
    local before after
    before=$(ls "$root/usr/bin")
    HOME="$home" "$root/usr/bin/brenvox-cli" open "$source/samples/house.plt" \
        --plot-resolution 1016 >"$work/$name-open.json" || fail "$name: open failed"
    grep -q '"pens"' "$work/$name-open.json" || fail "$name: open printed no document"
    local data="$home/.local/share/Brenvox"
    for file in che1.txt che2.txt eng.txt jan.txt InterfaceMsg RegMsg; do
        [ -f "$data/$file" ] || fail "$name: $data/$file was not written at the first start"
    done
    after=$(ls "$root/usr/bin")
    [ "$before" = "$after" ] || fail "$name: the program wrote beside itself"
    # The driver library is found in the installed library folder: it writes the .out file.
    HOME="$home" "$root/usr/bin/brenvox-cli" process "$source/samples/house.plt" \
        --plot-resolution 1016 --out "$work/$name.out" >/dev/null 2>"$work/$name-process.err" ||
        { cat "$work/$name-process.err" >&2; fail "$name: process failed"; }
    [ -s "$work/$name.out" ] || fail "$name: the driver library wrote no output file"
    grep -q 'Load Dll error' "$work/$name-process.err" && fail "$name: the driver library was not found"
    HOME="$home" "$root/usr/bin/brenvox-cli" --help >"$work/$name-help.txt"
    grep -q 'brenvox-cli open' "$work/$name-help.txt" || fail "$name: --help printed no usage"
    echo "check-install: $name: installed tree works"
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$work/root" destdir

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "check-install: the package is not built: dpkg-deb or dpkg-shlibdeps is missing (dpkg-dev)"
    exit 77 # ctest shows the test as skipped
fi
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls -t "$build"/brenvox_*.deb | head -n 1)
depends=$(dpkg-deb --field "$deb" Depends)
echo "check-install: $(basename "$deb") depends on: $depends"
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libfreetype6 libpolyclipping; do
    [[ "$depends" == *"$library"* ]] || fail "the package's dependencies lack $library"
done
dpkg-deb --contents "$deb" >"$work/contents"
grep -q ' \./usr/lib/brenvox/libMotrask\.so$' "$work/contents" || fail "the package lacks libMotrask.so"
dpkg -x "$deb" "$work/unpacked"
check_tree "$work/unpacked" package

if command -v lintian >/dev/null; then
    # Errors fail; warnings are shown (CPack's postinst calls ldconfig for the libraries under
    # /usr/lib, which lintian would have done by a trigger).
    status=0
    lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || status=$?
    grep -v 'running with root privileges' "$work/lintian.txt" || true
    [ "$status" -eq 0 ] || fail "lintian found errors in the package"
else
    echo "check-install: lintian is not installed: the package's policy check is left out"
fi

if [ "${BRENVOX_SYSTEM_INSTALL:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    dpkg -i "$deb"
    HOME="$work/system-home" brenvox-cli open "$source/samples/house.plt" --plot-resolution 1016 >/dev/null
    dpkg -r brenvox
    for file in /usr/bin/brenvox-cli /usr/lib/brenvox; do
        [ ! -e "$file" ] || fail "removing the package left $file"
    done
    echo "check-install: installed into the system and removed"
fi
