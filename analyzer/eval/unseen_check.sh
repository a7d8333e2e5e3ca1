#!/bin/sh
# An unseen check of the analyzer: builds a set of genuine tracks (recorded drum kits and guitar
# strums, sonic-pi's recorded samples, alsa's voice prompts, ChucK's STK models, FM/AM/sweep/additive
# synthesis) through mastering chains neither calibration corpus uses (libsamplerate, gstreamer and
# tuned ffmpeg/sox resamplers, ffmpeg limiters, soft clipping and exciters, shaped dithers, quiet and
# very quiet levels, fade-outs, ffmpeg low-passes), with lame/ffmpeg AAC/Vorbis/Opus decodes of the
# full-band ones, then measures an analyzer binary on it. Nothing is fitted on this set.
#
#   analyzer/eval/unseen_check.sh OUTDIR [ANALYZER]
#   e.g. analyzer/eval/unseen_check.sh /tmp/unseen build/Kestrelmarch/Codecs/Analyzer/auCDtect.exe
#
# OUTDIR/set: about 250 genuine tracks of 20-40 s and 836 decodes (3.3 GB of FLAC); OUTDIR/extra:
# 250 more genuine tracks of the same generators with other seeds (0.5 GB), no decodes. About five
# minutes with 6 jobs, then half a minute per set to measure.
# Files that exist are kept, so a rerun only makes what is missing (and measures again).
# Debian packages it needs (apt-get install): hydrogen-drumkits hydrogen-drumkits-effects
#   sonic-pi-samples chuck alsa-utils samplerate-programs gstreamer1.0-tools
#   gstreamer1.0-plugins-base sox ffmpeg lame vorbis-tools opus-tools flac python3-numpy
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [ANALYZER]" >&2; exit 2; }
nice -n 10 /usr/bin/python3 "$here/unseen_set.py" "$1/set" 6
nice -n 10 /usr/bin/python3 "$here/unseen_set.py" --extra "$1/extra" 6
if [ $# -ge 2 ]; then
    for part in set extra; do
        echo "== $part"
        nice -n 10 /usr/bin/python3 "$here/unseen_measure.py" "$2" "$1/$part" "$1/$part.verdicts.csv"
    done
fi
