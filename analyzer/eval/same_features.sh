#!/bin/bash
# Compares every printed value of two analyzer builds on a small verification set, for work that
# must not change a measured value (speed work): genuine plucks, noise, pads and bells at several
# levels, rendered at 88.2 and 96 kHz and converted, 48 kHz, mono, 24-bit and float files, an
# 8-second and a 32 kHz file; lame 64/96/128/320/V0, ffmpeg AAC 128/192/256 (16-bit, 24-bit and
# float) and Vorbis q3/q6 decodes. Files given after the two builds (corpus files, say) are added.
#
#   analyzer/eval/same_features.sh OUTDIR BEFORE_EXE AFTER_EXE [FILE...]
#
# Prints the files whose `--features` output differs (with the lines that moved) and exits 1
# when any does. The set is made once in OUTDIR/set (about 60 MB, half a minute).
# Debian packages it needs: sox lame ffmpeg vorbis-tools
set -eu
[ $# -ge 3 ] || { sed -n '2,12p' "$0"; exit 2; }
out=$1 before=$2 after=$3
shift 3
set_dir=$out/set src=$out/set/src
mkdir -p "$src"

make_once() { # make_once FILE COMMAND...: runs the command only when FILE is missing
    local file=$1
    shift
    [ -s "$file" ] || "$@"
}
synth() { # synth OUT RATE CHANNELS BITS SECONDS EFFECTS...
    local o=$1 r=$2 c=$3 b=$4 sec=$5
    shift 5
    make_once "$o" sox -n -r "$r" -c "$c" $b "$o" synth "$sec" "$@"
}
synth "$src/pluck.wav" 44100 2 "-b 16" 25 pluck 220 pluck 330 gain -10 dither
synth "$src/noise.wav" 44100 2 "-b 16" 25 pinknoise tremolo 0.5 70 gain -8 dither
synth "$src/plucknoise.wav" 44100 2 "-b 16" 25 pinknoise pluck 220 tremolo 0.5 70 gain -8 dither
synth "$src/bell96.wav" 96000 2 "-b 24" 25 sine 523 sine 1319 sine 2637 sine 4186 fade 0 25 20 gain -12
make_once "$src/bell.wav" sox "$src/bell96.wav" -r 44100 -b 16 "$src/bell.wav" rate -v dither
make_once "$src/bell_quiet.wav" sox "$src/bell96.wav" -r 44100 -b 16 "$src/bell_quiet.wav" gain -30 rate -v dither
synth "$src/pad88.wav" 88200 2 "-b 24" 25 square 110 square 165 gain -20 lowpass 15000 tremolo 3 40
make_once "$src/pad.wav" sox "$src/pad88.wav" -r 44100 -b 16 "$src/pad.wav" rate dither
synth "$src/pluck48.wav" 48000 2 "-b 16" 25 pinknoise pluck 440 tremolo 0.7 60 gain -9 dither
synth "$src/mono.wav" 44100 1 "-b 16" 25 pinknoise pluck 196 tremolo 0.4 60 gain -9 dither
synth "$src/deep24.wav" 44100 2 "-b 24" 25 pinknoise pluck 262 tremolo 0.6 50 gain -12
synth "$src/float.wav" 44100 2 "-e floating-point -b 32" 25 pinknoise pluck 294 tremolo 0.5 50 gain -10
synth "$src/loud.wav" 44100 2 "-b 16" 25 pinknoise pluck 110 tremolo 2 30 gain -2 dither
synth "$src/dull.wav" 44100 2 "-b 16" 25 brownnoise tremolo 4 90 gain -20 dither
synth "$src/whitequiet.wav" 44100 2 "-b 16" 25 whitenoise gain -45 dither
synth "$src/short.wav" 44100 2 "-b 16" 8 pinknoise gain -10 dither
synth "$src/rate32.wav" 32000 2 "-b 16" 15 pinknoise gain -10 dither
synth "$src/long.wav" 44100 2 "-b 16" 70 pinknoise pluck 247 tremolo 0.3 60 gain -9 dither
for f in pluck noise plucknoise bell bell_quiet pad pluck48 mono deep24 float loud dull whitequiet short rate32 long; do
    make_once "$set_dir/g_$f.wav" cp "$src/$f.wav" "$set_dir/g_$f.wav"
done

mp3() { # mp3 SOURCE NAME LAME-OPTIONS...: the decode, back at 44.1 kHz where lame resampled
    local s=$1 name=$2
    shift 2
    [ -s "$set_dir/$name.wav" ] && return
    lame --quiet "$@" "$src/$s.wav" "$src/t.mp3"
    lame --quiet --decode "$src/t.mp3" "$src/t.wav"
    sox "$src/t.wav" -r "$(soxi -r "$src/$s.wav")" "$set_dir/$name.wav" rate dither
}
aac() { # aac SOURCE NAME BITRATE PCM-CODEC
    [ -s "$set_dir/$2.wav" ] && return
    ffmpeg -loglevel error -y -i "$src/$1.wav" -c:a aac -b:a "$3" "$src/t.m4a"
    ffmpeg -loglevel error -y -i "$src/t.m4a" -c:a "$4" "$set_dir/$2.wav"
}
vorbis() { # vorbis SOURCE NAME QUALITY
    [ -s "$set_dir/$2.wav" ] && return
    oggenc -Q -q "$3" -o "$src/t.ogg" "$src/$1.wav"
    oggdec -Q -o "$set_dir/$2.wav" "$src/t.ogg"
}
for s in plucknoise pluck pad bell; do
    for br in 96 128 320; do mp3 "$s" "mp3_${br}_$s" -b "$br"; done
    aac "$s" "aac_128_$s" 128k pcm_s16le
    aac "$s" "aac_256_$s" 256k pcm_s16le
    vorbis "$s" "vorbis_q3_$s" 3
done
mp3 noise mp3_v0_noise -V 0
mp3 noise mp3_64_noise -b 64
mp3 pluck48 mp3_128_pluck48 -b 128
mp3 mono mp3_128_mono -b 128
aac plucknoise aac_192_float 192k pcm_f32le
aac plucknoise aac_128_24bit 128k pcm_s24le
vorbis noise vorbis_q6_noise 6
rm -f "$src"/t.*

files=("$set_dir"/*.wav "$@")
changed=0
for f in "${files[@]}"; do
    a=$("$before" --features --no-progress "$f" 2>&1 || true)
    b=$("$after" --features --no-progress "$f" 2>&1 || true)
    if [ "$a" != "$b" ]; then
        changed=$((changed + 1))
        echo "== $f"
        diff <(echo "$a") <(echo "$b") || true
    fi
done
echo "${#files[@]} files, $changed with a value that moved"
[ "$changed" -eq 0 ]
