#!/bin/sh
# Builds the calibration and test corpora with Debian's sox, fluidsynth, lame and ffmpeg.
# Files that exist are kept, so deleting a folder and running again rebuilds just that.
# usage: make_corpus.sh [OUTDIR [JOBS]]   (default /work/corpus, 6 jobs, run under nice)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/work/corpus}
jobs=${2:-6}
for set in calib test; do
    for d in genuine_full genuine_steep genuine_limited genuine_dark genuine_quiet genuine_mono \
             genuine_short genuine_silent genuine_wall genuine_tim genuine_speech genuine_acoustic genuine_loud \
             mp3_96 mp3_128 mp3_160 mp3_192 mp3_224 mp3_256 mp3_320 \
             mp3_v0 mp3_v2 mp3_v5 aac_128 aac_192 aac_256; do
        mkdir -p "$out/$set/$d"
    done
    python3 "$here/corpus.py" "$set" "$out/$set" > "$out/$set.jobs"
    # Sources before encodes: the first lines are the sources, and the encodes need them.
    grep -v ' lame \| -c:a aac ' "$out/$set.jobs" | tr '\n' '\0' | xargs -0 -P "$jobs" -n 1 nice sh -c \
        || echo "some $set sources failed" >&2
    grep ' lame \| -c:a aac ' "$out/$set.jobs" | tr '\n' '\0' | xargs -0 -P "$jobs" -n 1 nice sh -c \
        || echo "some $set encodes failed" >&2
done
