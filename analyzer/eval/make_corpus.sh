#!/bin/sh
# Builds the analyzer's corpora.
#
#   make_corpus.sh [OUTDIR [JOBS]]            the calibration and test sets (default /work/corpus, 6 jobs)
#   make_corpus.sh --broad STAGE [OUTDIR [JOBS]]
#                                             the broad corpus of many generators (default /work/corpus2,
#                                             7 jobs; STAGE 1 is a smaller first part, 2 all of it)
#
# Debian packages the corpora need (apt-get install):
#   sox libsox-fmt-base flac lame ffmpeg fluidsynth fluid-soundfont-gm timgm6mb-soundfont
#   espeak-ng vorbis-tools opus-tools timidity freepats musescore-general-soundfont-lossless
#   opl3-soundfont csound csound-soundfont flite festival festvox-kallpc16k python3-numpy
# The broad corpus is built by broad_corpus.py (its docstring says how each source is mastered and
# how its band label is measured) and writes OUTDIR/manifest.csv; OUTDIR/GENERATORS.md describes
# the generators. Everything runs under nice. Files that exist are kept, so deleting a folder and
# running again rebuilds just that.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--broad" ]; then
    stage=${2:?stage 1 or 2}
    exec nice /usr/bin/python3 "$here/broad_corpus.py" "$stage" "${3:-/work/corpus2}" "${4:-7}"
fi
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
