#!/bin/sh
# Pictures of the colour scheme: the main window, the colour window and the preset-name
# prompt, in their design colours and with the built-in scheme applied, under a virtual X
# server. Usage: scripts/screenshot-colours.sh [build folder] [output folder]
set -eu

build="${1:-build}"
out="${2:-$build/screenshots}"
program="$build/tests/preferences/colour_shots"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
XDG_RUNTIME_DIR="$work" xvfb-run -a -s "-screen 0 1280x900x24" "$program" "$out"
