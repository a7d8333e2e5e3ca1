#!/bin/sh
# Screenshots of the main window under a virtual X server: at the designed size, at the
# minimum size of a first start, and at a larger stored size with moved splitters.
# Usage: scripts/screenshot.sh [build folder] [output folder]
set -eu

build="${1:-build}"
out="${2:-$build/screenshots}"
program="$build/Kestrelmarch/kestrelmarch"
[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One shot: the stored options (or none), a name.
shot() {
    name="$1"; shift
    store="$work/$name.ini"
    if [ "$#" -gt 0 ]; then
        printf '[Software\\Fennick Software\\Kestrelmarch]\r\n' > "$store"
        for kv in "$@"; do printf '%s\r\n' "$kv" >> "$store"; done
    fi
    KESTRELMARCH_REGISTRY="$store" XDG_RUNTIME_DIR="$work" KESTRELMARCH_UPDATE_SERVER= \
    xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
        "$1" & pid=$!
        # Wait until the main window is mapped (its caption is set when it is shown).
        i=0
        while [ $i -lt 100 ] && ! xwininfo -root -tree 2>/dev/null | grep -q "Kestrelmarch .* - Orlund"; do
            sleep 0.1; i=$((i + 1))
        done
        sleep 0.5
        import -window root "$2"
        kill $pid; wait $pid 2>/dev/null || true
    ' sh "$program" "$work/$name-screen.png"
    # The window sits centred on the screen; cut it out of the whole screen.
    convert "$work/$name-screen.png" -trim +repage "$out/$name.png"
    echo "$out/$name.png"
}

hex() { printf 'dword:%08x' "$1"; }

shot designed "OpSaveWindow=$(hex 1)" "OpWinWidth=$(hex 800)" "OpWinHeight=$(hex 600)"
shot first-start
shot resized "OpSaveWindow=$(hex 1)" "OpWinWidth=$(hex 1180)" "OpWinHeight=$(hex 820)" \
    "OpWinSplit1=$(hex 260)" "OpWinSplit2=$(hex 240)"
