#!/bin/sh
# A picture of the options dialog under a virtual X server, over a program folder with a
# main log and two language files.
# Usage: scripts/screenshot-options.sh [build folder] [output folder]
set -eu

build="${1:-build}"
out="${2:-$build/screenshots}"
shot="$build/tests/preferences/options_shot"
[ -x "$shot" ] || { echo "no $shot: build first" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/app/Language/extra"
printf 'a log\r\n' > "$work/app/results.log"
printf '[Language]\r\nName=Deutsch\r\nTranslator=Greta\r\nTranslatorEmail=greta@example.org\r\nBuild=457\r\n' \
    > "$work/app/Language/deutsch.lng"
printf '[Language]\r\nName=Magyar\r\nBuild=400\r\n' > "$work/app/Language/extra/Magyar.lng"

KESTRELMARCH_REGISTRY="$work/registry.ini" XDG_RUNTIME_DIR="$work" XDG_DATA_HOME="$work/data" \
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$shot" "$work/app/" "$out/options.png"
echo "$out/options.png"
