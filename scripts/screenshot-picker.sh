#!/bin/sh
# A picture of the track picker under a virtual X server, over a disc image with a data
# track and eleven audio tracks, once as it opens and once with its drive list open.
# Usage: scripts/screenshot-picker.sh [build folder] [output folder]
set -eu

build="${1:-build}"
out="${2:-$build/screenshots}"
shot="$build/tests/cd/picker_shot"
[ -x "$shot" ] || { echo "no $shot: build first" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

KESTRELMARCH_REGISTRY="$work/registry.ini" XDG_RUNTIME_DIR="$work" \
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" sh -c '
    "$1" "$2" "$3/picker.png" && "$1" "$2" "$3/picker-drives.png" popup' sh "$shot" "$work" "$out"
echo "$out/picker.png $out/picker-drives.png"
