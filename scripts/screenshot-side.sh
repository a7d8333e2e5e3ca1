#!/bin/sh
# Pictures of the About box, the log viewer (over a short main log) and the shutdown
# countdown under a virtual X server.
# Usage: scripts/screenshot-side.sh [build folder] [output folder]
set -eu

build="${1:-build}"
out="${2:-$build/screenshots}"
shot="$build/tests/preferences/side_shots"
[ -x "$shot" ] || { echo "no $shot: build first" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/app"
printf 'KESTRELMARCH v2.0 beta (build 457) - by Orlund\r\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n\r\nStarted: 2027-01-01 09:00:00\r\n\r\nChecking: /music/Album/01 Opening.flac\r\nThis track looks like CDDA with probability 97%%\r\n' \
    > "$work/app/results.log"

KESTRELMARCH_REGISTRY="$work/registry.ini" KESTRELMARCH_UPDATE_SERVER= KESTRELMARCH_NO_POWER=1 \
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
    "$shot" "$work/app/" "$out"
echo "$out/about.png $out/logviewer.png $out/shutdown.png"
