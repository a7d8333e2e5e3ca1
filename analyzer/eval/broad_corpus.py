#!/usr/bin/env python3
"""Builds the broad corpus: genuine sources from many generators, each through a mastering chain
chosen per track, measured and labelled, and lossy decodes of the full-band ones.

usage: broad_corpus.py STAGE OUTDIR [JOBS]      (STAGE 1: the smaller set, 2: all of it)
Writes OUTDIR/<generator>/<name>.flac (16-bit FLAC), OUTDIR/manifest.csv and, per file, its row
under OUTDIR/.meta/. Files that exist are kept, so a rerun only makes what is missing; every
choice comes from a seed per source, so a rerun after deleting a file makes the same file.
Stage 2 only adds sources after stage 1's (the same seeds, the same names), so stage 1's files
and rows stay as they were.

The mastering chain of a source (recorded in its `chain` column):
  render rate 44.1, 48, 88.2 or 96 kHz; from the others to 44.1 kHz with sox `rate` (quality,
  phase, bandwidth) or ffmpeg's resampler (swr with its filter size and cutoff, or soxr), which
  put walls anywhere between about 19.5 and 21.8 kHz; sometimes hiss under the music, a
  deliberate low-pass or a dark filter; a compressor/limiter or hard clipping; a fade-out;
  a level from loud to very quiet (RMS -8 to -50 dBFS); TPDF dither, shaped dither or none.

The label (`band`) is measured on the 44.1 kHz master just before it is rounded to 16 bits
(so shaped dither does not count as content): the long-term spectrum (4096-point Hann frames,
both channels, smoothed over 11 bins = 118 Hz) in dB over the 16-bit rounding floor (LSB^2/12);
`top` is the highest frequency whose level is at least 10 dB over that floor. A source is
`full` when top >= 19.4 kHz (content reaching 19.5 kHz, SRC walls from there up included) and
`limited` otherwise (dark, or too quiet for its top octave to clear the floor); a source that
went through a deliberate low-pass or dark filter is `limited` whatever its top.
Only full sources are encoded.
"""
import csv
import io
import json
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from corpus import VOICES, WORDS  # noqa: E402

SF2 = "/usr/share/sounds/sf2/"
# name, seed base, sources in stage 1, sources in all (stage 2 adds the difference)
GENERATORS = [
    ("fluid_fluidr3", 20000, 26, 66),
    ("fluid_timgm", 21000, 26, 66),
    ("fluid_musescore", 22000, 26, 66),
    ("fluid_opl3", 23000, 24, 60),
    ("fluid_sfgm", 24000, 24, 60),
    ("timidity_freepats", 25000, 26, 66),
    ("timidity_sf2", 26000, 26, 66),
    ("sox_pluck", 27000, 28, 74),
    ("sox_pad", 28000, 26, 66),
    ("noise_field", 29000, 26, 66),
    ("speech_espeak", 30000, 24, 60),
    ("speech_flite", 31000, 24, 60),
    ("speech_festival", 32000, 22, 56),
    ("csound", 33000, 28, 74),
]
ABOUT = {
    "fluid_fluidr3": "fluidsynth with the FluidR3 GM soundfont (sampled instruments), random MIDI from "
                     "midi_gen.py in four styles: band (voices and drums), solo line, single ringing notes, held pads",
    "fluid_timgm": "fluidsynth with TimGM6mb (a small GM soundfont), the same MIDI styles",
    "fluid_musescore": "fluidsynth with MuseScore General (the lossless .sf2, musescore-general-soundfont-lossless)",
    "fluid_opl3": "fluidsynth with opl3-soundfont (recorded OPL3 FM chip voices)",
    "fluid_sfgm": "fluidsynth with csound-soundfont's sf_GMbank.sf2 (another small GM bank)",
    "timidity_freepats": "timidity (its own resampler, reverb and chorus) with freepats' recorded GUS patches; "
                         "freepats lacks many GM programs, which then stay silent",
    "timidity_sf2": "timidity with an sf2 soundfont: FluidR3 GM, TimGM6mb or sf_GMbank",
    "sox_pluck": "sox synth: plucked-string melodies, a few single plucks left to decay for 2-9 s, or struck "
                 "bells (3-5 inharmonic sine partials, each with its own decay), panned, often with reverb",
    "sox_pad": "sox synth ambient pads: 3-6 detuned sine/triangle/filtered saw/square layers with slow "
               "attacks, tremolo, chorus or phaser, a large reverb, sometimes a breath of high noise",
    "noise_field": "sox noise fields: wind, rain, stream or room tone with events (bird chirps, insects, "
                   "rumbles, drops, knocks)",
    "speech_espeak": "espeak-ng (13 voices and languages, variants, speed and pitch) over a noise bed 30-65 dB "
                     "down (full-band or low-passed at 6-14 kHz), sometimes in a room",
    "speech_flite": "flite (kal, kal16, awb, rms, slt; speed and f0 varied) over the same kind of bed",
    "speech_festival": "festival's text2wave (kal_diphone, 16 kHz) over the same kind of bed, sometimes "
                       "pitch-shifted by sox",
    "csound": "csound orchestras: FM bells, waveguide plucks, additive tones, noise bursts, buzz pads "
              "through a Moog ladder, with reverbsc",
}
KINDS = ["mp3_96", "mp3_128", "mp3_160", "mp3_192", "mp3_224", "mp3_256", "mp3_320", "mp3_v0", "mp3_v2",
         "mp3_v5", "aac_128", "aac_192", "aac_256", "vorbis_q3", "vorbis_q6", "opus_96", "opus_128"]
KINDS_PER_SOURCE = {1: 5, 2: 4}  # stage 2's sources get one kind fewer, to keep the build time and disk in bounds
TOP_HZ = 19400.0
FLOOR_MARGIN_DB = 10.0


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, check=True, cwd=cwd, timeout=900,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_float(path, cwd):
    """The samples of a sound file as float32 frames (n, 2), through sox."""
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-c", "2", "-"], check=True, cwd=cwd,
                         stdout=subprocess.PIPE, timeout=600).stdout
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, 2).astype(np.float64)


def db(x):
    return 10 * np.log10(np.maximum(x, 1e-30))


def top_hz(x, rate=44100):
    """Highest frequency whose long-term level is FLOOR_MARGIN_DB over the 16-bit rounding floor
    (x in full-scale units)."""
    n = 4096
    w = np.hanning(n)
    frames = len(x) // n
    if frames == 0:
        return 0.0
    s = x[: frames * n] * 32768.0
    power = np.zeros(n // 2 + 1)
    for ch in range(2):
        seg = s[:, ch].reshape(frames, n) * w
        power += (np.abs(np.fft.rfft(seg, axis=1)) ** 2).mean(axis=0)
    power /= 2
    floor = (w ** 2).sum() / 12.0
    level = db(np.convolve(power, np.ones(11) / 11, mode="same") / floor)
    freqs = np.arange(n // 2 + 1) * rate / n
    above = np.nonzero((level >= FLOOR_MARGIN_DB) & (freqs >= 500))[0]
    return float(freqs[above[-1]]) if len(above) else 0.0


# ---------------------------------------------------------------- the generators
# Each returns shell commands that leave the rendered source in raw.wav (any channel count, float
# or integer) at the render rate R, at least D seconds long or padded later.

def words(rnd, n):
    out, sentence = [], []
    for _ in range(n):
        sentence.append(rnd.choice(WORDS))
        if len(sentence) > rnd.randint(5, 14):
            out.append(" ".join(sentence) + ".")
            sentence = []
    out.append(" ".join(sentence) + ".")
    return " ".join(out)


def midi(rnd, seed, D):
    style = rnd.choices(["band", "solo", "notes", "pad"], [40, 25, 20, 15])[0]
    return style, f"python3 {shlex.quote(HERE)}/midi_gen.py {seed} {D} a.mid {style}"


def fluid(font):
    def render(rnd, seed, R, D):
        style, mid = midi(rnd, seed, D)
        reverb, chorus = rnd.choice(["0", "1", "1"]), rnd.choice(["0", "1"])
        gain = rnd.uniform(0.3, 0.9)
        return f"{style} reverb={reverb} chorus={chorus}", [
            mid, f"fluidsynth -ni -q -g {gain:.2f} -R {reverb} -C {chorus} -F raw.wav -r {R} -T wav -O float "
                 f"{SF2}{font} a.mid"]
    return render


def timidity(configs):
    def render(rnd, seed, R, D):
        style, mid = midi(rnd, seed, D)
        name, cfg = rnd.choice(configs)
        reverb = rnd.choice(["", "--reverb=d", "--reverb=g,60", "--reverb=g,110"])
        return f"{style} {name} {reverb}".strip(), [
            mid, f"timidity {cfg} -id -Ow --output-24bit -s {R} {reverb} -o raw.wav a.mid"]
    return render


SCALE = [0, 2, 3, 5, 7, 8, 10]


def pitch(rnd, lo=110.0, octaves=3):
    n = rnd.randrange(len(SCALE) * octaves)
    return lo * 2 ** ((SCALE[n % len(SCALE)] + 12 * (n // len(SCALE))) / 12)


def sox_pluck(rnd, seed, R, D):
    """Plucked strings as a melody, a few single notes left to ring, or struck bells (inharmonic
    partials, each with its own decay), panned, sometimes in a room."""
    mode = rnd.choices(["melody", "notes", "bells"], [40, 35, 25])[0]
    cmds = []
    base = f"sox -R -n -r {R} -c 2 -b 32 -e float"
    if mode == "melody":
        for ch in range(2):
            notes, t = [], 0.0
            while t < D:
                length = rnd.choice([0.15, 0.25, 0.35, 0.5, 0.75, 1.0, 1.5, 3.0])
                notes.append(f"synth {length} pluck {pitch(rnd) * rnd.choice([1, 2, 4]):.2f} "
                             f"fade l 0 {length} {length * 0.95:.3f}")
                t += length
            cmds.append(f"{base} v{ch}.wav " + " : ".join(notes))
        pan = rnd.uniform(0.1, 0.6)
        cmds.append(f"sox -M v0.wav v1.wav mix.wav remix 1,3v{pan:.2f} 2,4v{pan:.2f}")
    else:
        events, t = [], rnd.uniform(0, 1.5)
        while t < D - 1 and len(events) < 12:
            events.append(t)
            t += rnd.uniform(1.0, 6.0) if mode == "notes" else rnd.uniform(0.6, 4.0)
        files = []
        for k, start in enumerate(events):
            f0 = pitch(rnd, 110 if mode == "notes" else 220) * rnd.choice([1, 2])
            left = rnd.uniform(0.2, 1)
            pan = f"remix 1v{left:.2f} 1v{1.2 - left:.2f} pad {start:.3f}"
            length = rnd.uniform(2, 9)
            if mode == "notes":
                cmds.append(f"{base} e{k}.wav synth {length:.2f} pluck {f0:.2f} fade l 0.001 {length:.2f} {length:.2f} "
                            f"vol {rnd.uniform(0.2, 1):.2f} {pan}")
            else:
                parts = []
                for j, ratio in enumerate([1, 2.76, 5.4, 8.93, 13.34][: rnd.randint(3, 5)]):
                    plen = length / (1 + 0.7 * j)
                    cmds.append(f"{base} p{k}_{j}.wav synth {plen:.2f} sine {f0 * ratio * rnd.uniform(0.995, 1.005):.2f} "
                                f"fade l 0.002 {plen:.2f} {plen:.2f} vol {0.6 / (1 + j):.3f}")
                    parts.append(f"p{k}_{j}.wav")
                cmds.append(f"sox -m {' '.join(parts)} e{k}.wav {pan}" if len(parts) > 1 else f"sox {parts[0]} e{k}.wav {pan}")
            files.append(f"e{k}.wav")
        cmds.append(f"sox -m {' '.join(files)} mix.wav" if len(files) > 1 else f"cp {files[0]} mix.wav")
    room = rnd.random() < 0.7
    fx = f"reverb {rnd.randint(20, 90)} {rnd.randint(20, 80)} {rnd.randint(40, 100)}" if room else ""
    cmds.append(f"sox mix.wav raw.wav {fx} gain -n -1")
    return f"{mode}{' room' if room else ''}", cmds


def sox_pad(rnd, seed, R, D):
    """Slow layers of sine, triangle and filtered sawtooth/square tones with long attacks and
    releases, tremolo, chorus and a large reverb; sometimes a breath of high noise."""
    cmds, files = [], []
    chord = [pitch(rnd, 55, 4) for _ in range(rnd.randint(3, 6))]
    waves = []
    for k, f0 in enumerate(chord):
        wave = rnd.choices(["sine", "triangle", "sawtooth", "square"], [35, 30, 20, 15])[0]
        waves.append(wave)
        start = rnd.uniform(0, D / 3)
        length = D - start
        fx = f"lowpass {rnd.randint(1500, 16000)} " if wave in ("sawtooth", "square") else ""
        cmds.append(f"sox -R -n -r {R} -c 2 -b 32 -e float l{k}.wav synth {length:.2f} {wave} {f0:.2f} {wave} "
                    f"{f0 * rnd.uniform(1.001, 1.006):.2f} {fx}tremolo {rnd.uniform(0.05, 0.6):.2f} {rnd.randint(10, 50)} "
                    f"fade h {rnd.uniform(1, 6):.2f} {length:.2f} {rnd.uniform(2, 8):.2f} vol {rnd.uniform(0.3, 1):.2f} "
                    f"pad {start:.2f}")
        files.append(f"l{k}.wav")
    air = rnd.random() < 0.4
    if air:
        cmds.append(f"sox -R -n -r {R} -c 2 -b 32 -e float air.wav synth {D} whitenoise whitenoise highpass "
                    f"{rnd.randint(3000, 9000)} tremolo {rnd.uniform(0.05, 0.3):.2f} 60 vol {rnd.uniform(0.01, 0.08):.3f}")
        files.append("air.wav")
    chorus = "chorus 0.6 0.9 55 0.4 0.25 2 -t " if rnd.random() < 0.6 else ""
    phaser = "phaser 0.8 0.74 3 0.4 0.5 -t " if rnd.random() < 0.25 else ""
    cmds.append(f"sox -m {' '.join(files)} mix.wav {chorus}{phaser}reverb {rnd.randint(60, 100)} 50 100 gain -n -1")
    cmds.append("mv mix.wav raw.wav")
    return f"{len(chord)} layers {'/'.join(sorted(set(waves)))}{' air' if air else ''}", cmds


def noise_field(rnd, seed, R, D):
    """Field-like coloured noise: wind (slowly swelling low-passed noise), rain (high-passed noise
    with drops), a stream or a room, with events: bird chirps, insects, distant rumbles, knocks."""
    base = f"sox -R -n -r {R} -c 2 -b 32 -e float"
    bed = rnd.choice(["wind", "rain", "stream", "room"])
    if bed == "wind":
        bedfx = f"brownnoise pinknoise lowpass {rnd.randint(600, 6000)} tremolo {rnd.uniform(0.03, 0.3):.2f} {rnd.randint(40, 90)}"
    elif bed == "rain":
        bedfx = f"whitenoise pinknoise highpass {rnd.randint(500, 4000)} tremolo {rnd.uniform(5, 25):.1f} {rnd.randint(10, 40)}"
    elif bed == "stream":
        bedfx = f"pinknoise pinknoise bandpass {rnd.randint(1500, 6000)} 2q tremolo {rnd.uniform(2, 9):.1f} {rnd.randint(20, 60)}"
    else:
        bedfx = f"pinknoise brownnoise treble {rnd.uniform(-12, 0):.1f}"
    cmds = [f"{base} bed.wav synth {D} {bedfx} gain -n -{rnd.randint(3, 12)}"]
    files, names = ["bed.wav"], [bed]
    for k in range(rnd.randint(1, 3)):
        event = rnd.choice(["birds", "insects", "rumble", "drops", "knocks"])
        names.append(event)
        segs, t = [], 0.0
        while t < D:
            gap = rnd.uniform(0.2, 3)
            segs.append(f"synth {gap:.2f} sine 1 vol 0")
            if event == "birds":
                f1, f2 = rnd.randint(1800, 7000), rnd.randint(1800, 9000)
                length = rnd.uniform(0.05, 0.3)
                segs.append(f"synth {length:.2f} sine {f1}:{f2} fade q 0.01 {length:.2f} 0.03")
            elif event == "insects":
                length = rnd.uniform(0.5, 3)
                segs.append(f"synth {length:.2f} sine {rnd.randint(4000, 9000)} tremolo {rnd.randint(20, 70)} 90 "
                            f"fade h 0.1 {length:.2f} 0.2")
            elif event == "rumble":
                length = rnd.uniform(1.5, 5)
                segs.append(f"synth {length:.2f} brownnoise lowpass 300 fade l 0.3 {length:.2f} {length * 0.8:.2f}")
            elif event == "drops":
                length = rnd.uniform(0.03, 0.12)
                f0 = rnd.randint(1500, 6000)
                f0 = f0 if f0 <= 4200 else f0 // 2  # sox plucks no higher than about 4.2 kHz
                segs.append(f"synth {length:.3f} pluck {f0} fade l 0 {length:.3f} {length:.3f}")
            else:
                length = rnd.uniform(0.02, 0.08)
                segs.append(f"synth {length:.3f} whitenoise fade l 0 {length:.3f} {length:.3f} lowpass {rnd.randint(2000, 12000)}")
            t += gap + length
        cmds.append(f"{base} ev{k}.wav " + " : ".join(segs))
        cmds.append(f"sox ev{k}.wav evp{k}.wav trim 0 {D} remix 1v{rnd.uniform(0.2, 1):.2f} 2v{rnd.uniform(0.2, 1):.2f} "
                    f"vol {rnd.uniform(0.05, 0.6):.3f}")
        files.append(f"evp{k}.wav")
    room = "reverb 40 50 80 " if rnd.random() < 0.3 else ""
    cmds.append(f"sox -m {' '.join(files)} raw.wav {room}gain -n -1")
    return "+".join(names), cmds


def speech(engine):
    """Synthetic speech to the render rate, panned, sometimes in a room, over a bed of full-band or
    dull room tone, 30 to 65 dB down."""
    def render(rnd, seed, R, D):
        text = words(rnd, int(D * 2.8))
        if engine == "espeak":
            voice = rnd.choice(VOICES) + rnd.choice(["", "+f2", "+f3", "+m3", "+f4", "+m7"])
            say = f"espeak-ng -v {voice} -s {rnd.randint(120, 190)} -p {rnd.randint(25, 75)} -w sp.wav {shlex.quote(text)}"
        elif engine == "flite":
            voice = rnd.choice(["kal", "kal16", "awb", "rms", "slt"])
            say = (f"flite -voice {voice} --setf duration_stretch={rnd.uniform(0.8, 1.3):.2f} "
                   f"--setf int_f0_target_mean={rnd.randint(90, 190)} -t {shlex.quote(text)} -o sp.wav")
        else:
            voice = "kal_diphone"
            say = f"printf '%s\\n' {shlex.quote(text)} > t.txt && text2wave -o sp.wav t.txt"
        shift = rnd.choice([0, 0, rnd.randint(-300, 300)])
        room = f"reverb {rnd.randint(10, 70)} 50 {rnd.randint(30, 100)} " if rnd.random() < 0.4 else ""
        left = rnd.uniform(0.6, 1)
        bed = rnd.choice(["pinknoise pinknoise", "whitenoise whitenoise", "brownnoise pinknoise"])
        dull = rnd.random() < 0.3
        bedfx = f"lowpass -1 {rnd.randint(6000, 14000)} " if dull else ""
        return f"{voice} pitch{shift:+d}{' room' if room else ''} bed={bed.split()[0]}{' dull' if dull else ''}", [
            say,
            f"sox sp.wav -r {R} -c 2 -b 32 -e float sp2.wav {f'pitch {shift} ' if shift else ''}remix 1 1v{left:.2f} "
            f"{room}pad 0.4 0 gain -n -3",
            f"sox -R -n -r {R} -c 2 -b 32 -e float bed.wav synth {D} {bed} {bedfx}gain -n -{rnd.randint(30, 65)}",
            "sox -m -v 1 sp2.wav -v 1 bed.wav raw.wav"]
    return render


CSD = """<CsoundSynthesizer>
<CsOptions>
-d -m0 -W -f -o raw.wav
</CsOptions>
<CsInstruments>
sr = {R}
ksmps = 16
nchnls = 2
0dbfs = 1
ga1 init 0
ga2 init 0
giSine ftgen 1, 0, 65536, 10, 1
; FM bell: p4 amp, p5 freq, p6 ratio, p7 index, p8 pan
instr 1
 kenv expseg 1, p3, 0.0005
 kidx expseg p7, p3, 0.01
 a1 foscili p4*kenv, p5, 1, p6, kidx, 1
 aL = a1*sqrt(1-p8)
 aR = a1*sqrt(p8)
 outs aL, aR
 ga1 = ga1 + aL*0.3
 ga2 = ga2 + aR*0.3
endin
; plucked string
instr 2
 a1 wgpluck2 0.2, p4, p5, p6, 0.995
 kenv linseg 1, p3-0.05, 1, 0.05, 0
 outs a1*kenv*sqrt(1-p8), a1*kenv*sqrt(p8)
 ga1 = ga1 + a1*kenv*0.2
 ga2 = ga2 + a1*kenv*0.2
endin
; additive tone with vibrato and a slow envelope
instr 3
 kenv linseg 0, p3*0.3, 1, p3*0.4, 0.8, p3*0.3, 0
 kvib oscili 0.004*p5, 5.5, 1
 a1 oscili 1, p5+kvib, 1
 a2 oscili 0.5, 2*(p5+kvib)*1.001, 1
 a3 oscili 0.25, 3*(p5+kvib), 1
 a4 oscili 0.12, 5*(p5+kvib)*0.999, 1
 aout = (a1+a2+a3+a4)*p4*kenv
 outs aout*sqrt(1-p8), aout*sqrt(p8)
 ga1 = ga1 + aout*0.4
 ga2 = ga2 + aout*0.4
endin
; filtered noise burst
instr 4
 kenv expseg 0.001, 0.01, 1, p3-0.01, 0.001
 an rand p4
 af butterbp an, p5, p6
 outs af*kenv*sqrt(1-p8), af*kenv*sqrt(p8)
endin
; buzz pad through a resonant low-pass
instr 5
 kenv linseg 0, p3*0.4, 1, p3*0.4, 1, p3*0.2, 0
 kcut expseg p6, p3, p6*0.3+200
 a1 gbuzz p4, p5, 60, 1, 0.8, 1
 a2 gbuzz p4, p5*1.003, 60, 1, 0.8, 1
 af1 moogladder a1, kcut, 0.4
 af2 moogladder a2, kcut, 0.4
 outs af1*kenv, af2*kenv
 ga1 = ga1 + af1*kenv*0.5
 ga2 = ga2 + af2*kenv*0.5
endin
instr 99
 aL, aR reverbsc ga1, ga2, {room}, 12000
 outs aL*{wet}, aR*{wet}
 clear ga1, ga2
endin
</CsInstruments>
<CsScore>
f 2 0 8192 10 1 0.5 0.3 0.25 0.2 0.167 0.14 0.125
{score}
</CsScore>
</CsoundSynthesizer>
"""


def csound(rnd, seed, R, D):
    """Csound orchestras: FM bells, physical-model plucks, additive tones, noise bursts and buzz
    pads, in a sparse, melodic or textural score, with a reverb."""
    mode = rnd.choice(["bells", "plucks", "tones", "texture", "pad"])
    lines, t = [f"i 99 0 {D + 4}"], rnd.uniform(0, 1)
    while t < D:
        pan = rnd.uniform(0.1, 0.9)
        if mode == "bells":
            length = rnd.uniform(2, 9)
            lines.append(f"i 1 {t:.3f} {length:.2f} {rnd.uniform(0.05, 0.3):.3f} {pitch(rnd, 200):.2f} "
                         f"{rnd.choice([1.4, 2.0, 3.5, 1.21, 2.76])} {rnd.uniform(2, 10):.2f} {pan:.2f}")
            t += rnd.uniform(0.8, 6)
        elif mode == "plucks":
            length = rnd.uniform(0.5, 4)
            lines.append(f"i 2 {t:.3f} {length:.2f} {rnd.uniform(0.05, 0.4):.3f} {pitch(rnd, 82):.2f} "
                         f"{rnd.uniform(0.05, 0.5):.2f} 0 {pan:.2f}")
            t += rnd.choice([0.2, 0.3, 0.5, 1, 2])
        elif mode == "tones":
            length = rnd.uniform(1, 5)
            lines.append(f"i 3 {t:.3f} {length:.2f} {rnd.uniform(0.03, 0.2):.3f} {pitch(rnd, 110):.2f} 0 0 {pan:.2f}")
            t += rnd.uniform(0.5, 3)
        elif mode == "texture":
            length = rnd.uniform(0.05, 2)
            lines.append(f"i 4 {t:.3f} {length:.2f} {rnd.uniform(0.05, 0.5):.3f} {rnd.randint(300, 14000)} "
                         f"{rnd.randint(50, 4000)} 0 {pan:.2f}")
            t += rnd.uniform(0.05, 1.5)
        else:
            length = rnd.uniform(4, 12)
            lines.append(f"i 5 {t:.3f} {length:.2f} {rnd.uniform(0.05, 0.2):.3f} {pitch(rnd, 55):.2f} "
                         f"{rnd.randint(2000, 18000)} 0 {pan:.2f}")
            t += rnd.uniform(2, 6)
    csd = CSD.replace("{R}", str(R)).replace("{room}", f"{rnd.uniform(0.6, 0.95):.2f}") \
             .replace("{wet}", f"{rnd.uniform(0.1, 0.6):.2f}").replace("{score}", "\n".join(lines))
    return mode, [f"printf '%s' {shlex.quote(csd)} > a.csd", "csound a.csd"]


FREEPATS = [("freepats", "-c /etc/timidity/freepats.cfg")]
TIM_SF2 = [("fluidr3", "-c /etc/timidity/fluidr3_gm.cfg"), ("timgm", "-c /etc/timidity/timgm6mb.cfg"),
           ("sfgm", f"-x 'soundfont {SF2}sf_GMbank.sf2'")]
RENDER = {
    "fluid_fluidr3": fluid("FluidR3_GM.sf2"),
    "fluid_timgm": fluid("TimGM6mb.sf2"),
    "fluid_musescore": fluid("MuseScore_General_Full.sf2"),
    "fluid_opl3": fluid("OPL-3_FM_128M.sf2"),
    "fluid_sfgm": fluid("sf_GMbank.sf2"),
    "timidity_freepats": timidity(FREEPATS),
    "timidity_sf2": timidity(TIM_SF2),
    "sox_pluck": sox_pluck,
    "sox_pad": sox_pad,
    "noise_field": noise_field,
    "speech_espeak": speech("espeak"),
    "speech_flite": speech("flite"),
    "speech_festival": speech("festival"),
    "csound": csound,
}


# ---------------------------------------------------------------- the mastering chain

def resampler(rnd, R):
    """A converter from R to 44.1 kHz: the command and its short description."""
    if rnd.random() < 0.62:
        q = rnd.choices(["-q", "-l", "-m", "-h", "-v"], [6, 8, 20, 30, 36])[0]
        opts = [q]
        if q in ("-m", "-h", "-v"):
            opts.append(rnd.choice(["", "", "-M", "-I", "-L"]))
            band = rnd.random()
            opts.append("-s" if band < 0.2 else f"-b {rnd.uniform(90, 99.7):.1f}" if band < 0.7 else "")
        opts = " ".join(o for o in opts if o)
        return f"sox -V1 c.wav -e float -b 32 d.wav rate {opts} 44100", f"sox rate {opts}"
    kind = rnd.choice(["swr", "swr", "swr-tuned", "soxr", "soxr-tuned"])
    if kind == "swr":
        af = "aresample=44100"
    elif kind == "swr-tuned":
        af = f"aresample=44100:filter_size={rnd.choice([16, 32, 64, 128])}:cutoff={rnd.uniform(0.88, 0.99):.3f}"
    elif kind == "soxr":
        af = "aresample=44100:resampler=soxr"
    else:
        af = f"aresample=44100:resampler=soxr:precision={rnd.choice([16, 20, 28])}:cutoff={rnd.uniform(0.89, 0.99):.3f}"
    return f"ffmpeg -nostdin -v error -y -i c.wav -af {af} -c:a pcm_f32le d.wav", f"ffmpeg {af}"


def plan(gen, seed_base, index):
    """Every choice of one source, from its own seed."""
    seed = seed_base + index
    rnd = random.Random(seed)
    p = {"generator": gen, "seed": seed, "name": f"{gen}_{index:03d}"}
    p["D"] = rnd.randint(60, 120) if rnd.random() < 0.04 else rnd.randint(20, 30)
    p["R"] = rnd.choices([44100, 48000, 88200, 96000], [34, 24, 16, 26])[0]
    p["resample"] = resampler(rnd, p["R"]) if p["R"] != 44100 else None
    p["hiss"] = (f"{rnd.choice(['pinknoise', 'whitenoise', 'brownnoise pinknoise'])}", rnd.randint(55, 88)) \
        if rnd.random() < 0.5 else None
    tone = rnd.random()
    p["tone"] = (f"sinc -{rnd.randint(11000, 18500)}" if tone < 0.04 else
                 f"lowpass {rnd.randint(9000, 15000)}" if tone < 0.06 else
                 f"lowpass {rnd.randint(3000, 7000)} lowpass {rnd.randint(5000, 9000)}" if tone < 0.09 else "")
    level = rnd.choices(["normal", "quiet", "very quiet", "loud"], [50, 25, 17, 8])[0]
    p["level"] = level
    p["rms"] = {"normal": rnd.uniform(-20, -13), "quiet": rnd.uniform(-35, -20), "very quiet": rnd.uniform(-50, -35),
                "loud": rnd.uniform(-12, -8)}[level]
    dyn = rnd.random()
    p["dyn"] = ("clip" if dyn < 0.12 and level in ("normal", "loud") else
                "limit" if dyn < 0.35 else "")
    p["clip_db"] = rnd.uniform(0.5, 4)
    p["fade"] = rnd.uniform(3, 10) if rnd.random() < 0.18 else 0
    p["dither"] = rnd.choices(["tpdf", "shaped", "none"], [50, 20, 30])[0]
    p["render"] = RENDER[gen](random.Random(seed * 7 + 1), seed, p["R"], p["D"])
    return p


def make_source(p, out_root):
    """Renders, masters, measures and labels one source; returns its manifest row."""
    gen, name, R, D = p["generator"], p["name"], p["R"], p["D"]
    rel = f"{gen}/{name}.flac"
    out = os.path.join(out_root, rel)
    desc, render = p["render"]
    T = tempfile.mkdtemp(prefix="kmcorpus")
    try:
        for cmd in render:
            sh(cmd, T)
        sh(f"sox -V1 raw.wav -e float -b 32 a.wav channels 2 trim 0 {D} pad 0 {D} trim 0 {D} gain -n -1", T)
        chain = [f"{gen} {desc}", f"render {R / 1000:g}k"]
        if p["hiss"]:
            noise, down = p["hiss"]
            kinds = noise.split()
            sh(f"sox -R -n -r {R} -c 2 -b 32 -e float h.wav synth {D} {kinds[0]} {kinds[-1]} gain -{down}", T)
            sh("sox -V1 -m -v 1 a.wav -v 1 h.wav b.wav", T)
            chain.append(f"hiss {kinds[-1]} -{down}dB")
        else:
            shutil.move(os.path.join(T, "a.wav"), os.path.join(T, "b.wav"))
        fx = p["tone"]
        if fx:
            chain.append(fx)
        if p["dyn"] == "limit":
            fx += " compand 0.005,0.1 -70,-70,-40,-16,-20,-7,0,-2 -1"
            chain.append("limiter")
        if p["fade"]:
            fx += f" fade t 0 {D} {p['fade']:.1f}"
            chain.append(f"fade-out {p['fade']:.1f}s")
        sh(f"sox -V1 b.wav -e float -b 32 c.wav {fx} gain -n -1", T)
        if p["resample"]:
            sh(p["resample"][0], T)
            chain.append(p["resample"][1])
        else:
            shutil.move(os.path.join(T, "c.wav"), os.path.join(T, "d.wav"))
        x = read_float("d.wav", T)
        rms = 10 * np.log10(max(np.mean(x ** 2), 1e-20))
        peak = 20 * np.log10(max(np.abs(x).max(), 1e-10))
        if p["dyn"] == "clip":
            gain = p["clip_db"] - peak
            chain.append(f"clipped +{p['clip_db']:.1f}dB")
        else:
            gain = min(p["rms"] - rms, -0.1 - peak)
            chain.append(f"level {p['level']}")
        top = top_hz(np.clip(x * 10 ** (gain / 20), -1, 1))
        band = "full" if top >= TOP_HZ and not p["tone"] else "limited"
        dither = {"tpdf": "dither", "shaped": "dither -s", "none": ""}[p["dither"]]
        chain.append({"tpdf": "dither", "shaped": "dither -s", "none": "no dither"}[p["dither"]])
        chain.append(f"top {top / 1000:.1f}k")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        sh(f"sox -R -V1 {'-D ' if not dither else ''}d.wav -b 16 {shlex.quote(out + '.part.flac')} gain {gain:.3f} {dither}", T)
        row = measured(out + ".part.flac", rel, "genuine_" + band, gen, name, "; ".join(chain), band)
        os.replace(out + ".part.flac", out)
        return row
    finally:
        shutil.rmtree(T, ignore_errors=True)


def measured(path, rel, category, gen, source, chain, band):
    x = read_float(path, os.path.dirname(path))
    rms = 10 * np.log10(max(np.mean(x ** 2), 1e-20))
    return {"path": rel, "category": category, "generator": gen, "source": source, "chain": chain.replace(",", " "),
            "band": band, "rms_dbfs": f"{rms:.2f}", "seconds": f"{len(x) / 44100:.3f}"}


def kinds_for(start, count, gen_index):
    """The lossy kinds of one full-band source of a generator: a window of `count` kinds starting at
    `start`, which moves on by the window each source, so a few consecutive sources of a generator
    cover all 17 kinds."""
    return [KINDS[(start + 3 * gen_index + k) % len(KINDS)] for k in range(count)]


def encode(kind, rnd):
    """Commands that turn s.wav into the decode d.wav (16-bit, 44.1 kHz), and their description."""
    codec, setting = kind.split("_")
    if codec == "mp3":
        enc = f"lame --quiet -V {setting[1:]}" if setting.startswith("v") else f"lame --quiet -b {setting}"
        cmds = [f"{enc} s.wav x.mp3"]
        dec = rnd.choices(["lame", "ffmpeg-s16", "ffmpeg-float+dither"], [60, 20, 20])[0]
        if dec == "lame":
            cmds.append("lame --quiet --decode x.mp3 d0.wav")
        elif dec == "ffmpeg-s16":
            cmds.append("ffmpeg -nostdin -v error -y -i x.mp3 -c:a pcm_s16le d0.wav")
        else:
            cmds.append("ffmpeg -nostdin -v error -y -i x.mp3 -c:a pcm_f32le f.wav && sox -R -V1 f.wav -b 16 d0.wav dither")
        if setting == "96":
            # lame encodes 96 kbps at 32 kHz; the CD made from it is resampled back to 44.1 kHz
            q = rnd.choice(["-v", "-h", "-m"])
            cmds.append(f"sox -R -V1 d0.wav -b 16 d.wav rate {q} 44100 dither")
            dec += f" + sox rate {q} dither"
        else:
            cmds.append("mv d0.wav d.wav")
        return cmds, f"{enc.replace('--quiet ', '')}; decode {dec}"
    if codec == "aac":
        dec = rnd.choices(["ffmpeg-s16", "ffmpeg-float+dither"], [70, 30])[0]
        cmds = [f"ffmpeg -nostdin -v error -y -i s.wav -c:a aac -b:a {setting}k x.m4a"]
        cmds.append("ffmpeg -nostdin -v error -y -i x.m4a -c:a pcm_s16le d.wav" if dec == "ffmpeg-s16" else
                    "ffmpeg -nostdin -v error -y -i x.m4a -c:a pcm_f32le f.wav && sox -R -V1 f.wav -b 16 d.wav dither")
        return cmds, f"ffmpeg aac {setting}k; decode {dec}"
    if codec == "vorbis":
        return ([f"oggenc -Q -q {setting[1:]} s.wav -o x.ogg", "oggdec -Q -b 16 x.ogg -o d.wav"],
                f"oggenc -q {setting[1:]}; decode oggdec -b 16")
    return ([f"opusenc --quiet --bitrate {setting} s.wav x.opus", "opusdec --quiet --rate 44100 x.opus d.wav"],
            f"opusenc --bitrate {setting}; decode opusdec --rate 44100")


def make_decode(src_row, kind, out_root):
    src = os.path.join(out_root, src_row["path"])
    name = src_row["source"]
    rel = f"{src_row['generator']}/{name}.{kind}.flac"
    out = os.path.join(out_root, rel)
    rnd = random.Random(f"{name} {kind}")
    cmds, desc = encode(kind, rnd)
    T = tempfile.mkdtemp(prefix="kmcorpus")
    try:
        sh(f"sox -V1 {shlex.quote(src)} s.wav", T)
        for cmd in cmds:
            sh(cmd, T)
        sh(f"sox -V1 d.wav -b 16 {shlex.quote(out + '.part.flac')}", T)
        row = measured(out + ".part.flac", rel, kind, src_row["generator"], name,
                       f"{src_row['chain']} | {desc}", src_row["band"])
        os.replace(out + ".part.flac", out)
        return row
    finally:
        shutil.rmtree(T, ignore_errors=True)


# ---------------------------------------------------------------- the driver

def meta_path(out_root, rel):
    return os.path.join(out_root, ".meta", rel + ".json")


def cached(out_root, rel):
    m = meta_path(out_root, rel)
    if os.path.exists(m) and os.path.exists(os.path.join(out_root, rel)):
        with open(m) as f:
            return json.load(f)
    return None


def run_job(args):
    fn, item, rel, out_root = args
    row = cached(out_root, rel)
    if row:
        return row
    try:
        row = fn(*item, out_root)
    except Exception as e:  # one failed render must not stop the corpus; the log says which
        err = getattr(e, "stderr", b"") or b""
        with open(os.path.join(out_root, "failures.log"), "a") as f:
            f.write(f"{rel}: {e} {err.decode(errors='replace')[-400:]}\n")
        return None
    m = meta_path(out_root, rel)
    os.makedirs(os.path.dirname(m), exist_ok=True)
    with open(m + ".part", "w") as f:
        json.dump(row, f)
    os.replace(m + ".part", m)
    return row


def main():
    stage, out_root = int(sys.argv[1]), os.path.abspath(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    os.makedirs(out_root, exist_ok=True)
    plans = []  # (stage the source belongs to, generator index, plan)
    for gi, (gen, base, n1, n2) in enumerate(GENERATORS):
        for i in range(n1 if stage == 1 else n2):
            plans.append((1 if i < n1 else 2, gi, plan(gen, base, i)))
    with ProcessPoolExecutor(jobs) as pool:
        rows = list(pool.map(run_job, [(make_source, (p,), f"{p['generator']}/{p['name']}.flac", out_root)
                                       for _, _, p in plans], chunksize=1))
        decode_jobs, order = [], []
        window = {}
        for (st, gi, p), row in zip(plans, rows):
            order.append((st, gi, p["seed"], -1, row))
            if row is None or row["band"] != "full":
                continue
            start = window.get(gi, 0)
            window[gi] = start + KINDS_PER_SOURCE[st]
            for kind in kinds_for(start, KINDS_PER_SOURCE[st], gi):
                decode_jobs.append((st, gi, p["seed"], KINDS.index(kind),
                                    (make_decode, (row, kind), f"{row['generator']}/{row['source']}.{kind}.flac", out_root)))
        decoded = pool.map(run_job, [j[4] for j in decode_jobs], chunksize=1)
        order += [(st, gi, seed, k, row) for (st, gi, seed, k, _), row in zip(decode_jobs, decoded)]
    order.sort(key=lambda o: o[:4])
    fields = ["path", "category", "generator", "source", "chain", "band", "rms_dbfs", "seconds"]
    buf = io.StringIO()
    w = csv.DictWriter(buf, fieldnames=fields, lineterminator="\n")
    w.writeheader()
    for *_, row in order:
        if row:
            w.writerow(row)
    with open(os.path.join(out_root, "manifest.csv.part"), "w") as f:
        f.write(buf.getvalue())
    os.replace(os.path.join(out_root, "manifest.csv.part"), os.path.join(out_root, "manifest.csv"))
    write_generators(out_root, [o[4] for o in order if o[4]], stage)
    print(f"{sum(1 for o in order if o[4])} files, {sum(1 for o in order if o[4] is None)} failed", file=sys.stderr)


def write_generators(out_root, rows, stage):
    """OUTDIR/GENERATORS.md: what each generator is, its counts and the chains it went through."""
    from collections import Counter
    lines = [
        "# The broad corpus", "",
        f"Built by `analyzer/eval/make_corpus.sh --broad {stage} {out_root}` (which runs `broad_corpus.py`; "
        "`midi_gen.py` writes the MIDI). The docstring of broad_corpus.py describes the mastering chain and "
        "how `band` is measured; every row of manifest.csv carries its chain. Decodes are named "
        "`<source>.<kind>.flac` beside their source and carry its generator, source id and band.", "",
        "Labels: `top` (in the chain) is the highest frequency whose long-term level (4096-point Hann "
        "frames, smoothed over 118 Hz) is at least 10 dB over the 16-bit rounding floor, measured on the "
        "44.1 kHz master before rounding (so shaped dither is not counted). `full`: top >= 19.4 kHz and no "
        "deliberate low-pass/dark filter; `limited` otherwise. Only full sources are encoded, each into a "
        "rotating window of the 17 lossy kinds (5 kinds for stage-1 sources, 4 for those stage 2 added).", "",
        "| generator | full | limited | decodes | what it is |", "|---|---:|---:|---:|---|"]
    by_gen = {}
    for r in rows:
        by_gen.setdefault(r["generator"], []).append(r)
    for gen, *_ in GENERATORS:
        rs = by_gen.get(gen, [])
        full = sum(r["category"] == "genuine_full" for r in rs)
        lim = sum(r["category"] == "genuine_limited" for r in rs)
        lines.append(f"| {gen} | {full} | {lim} | {len(rs) - full - lim} | {ABOUT[gen]} |")
    genuine = [r for r in rows if r["category"].startswith("genuine")]
    kinds = Counter(r["category"] for r in rows)
    lines += ["", "Files per category: " + ", ".join(f"{k} {kinds[k]}" for k in ["genuine_full", "genuine_limited"] + KINDS), ""]
    def share(label, test):
        n = sum(1 for r in genuine if test(r["chain"]))
        return f"{label} {n}"
    lines += ["Chains over the genuine sources: " + ", ".join([
        share("rendered at 44.1k", lambda c: "render 44.1k" in c),
        share("at 48k", lambda c: "render 48k" in c), share("at 88.2k", lambda c: "render 88.2k" in c),
        share("at 96k", lambda c: "render 96k" in c), share("sox rate", lambda c: "sox rate" in c),
        share("ffmpeg swr", lambda c: "ffmpeg aresample" in c and "soxr" not in c),
        share("ffmpeg soxr", lambda c: "resampler=soxr" in c), share("limiter", lambda c: "limiter" in c),
        share("clipped", lambda c: "clipped" in c), share("fade-out", lambda c: "fade-out" in c),
        share("level quiet (-20..-35 dBFS RMS)", lambda c: "level quiet" in c),
        share("very quiet (-35..-50)", lambda c: "very quiet" in c), share("loud", lambda c: "level loud" in c),
        share("TPDF dither", lambda c: c.endswith("dither") or "; dither;" in c),
        share("shaped dither", lambda c: "dither -s" in c), share("no dither", lambda c: "no dither" in c)]) + ".", ""]
    lines += [NOTES]
    with open(os.path.join(out_root, "GENERATORS.md.part"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(os.path.join(out_root, "GENERATORS.md.part"), os.path.join(out_root, "GENERATORS.md"))


NOTES = """## Notes
- The chain's wording: `render R` is the rate the generator ran at; `sox rate OPTS` or `ffmpeg
  aresample=...` the converter to 44.1 kHz (none when rendered at 44.1 kHz); `hiss` noise mixed in
  at the render rate (dB under the normalised mix); `level` the RMS class the master was set to
  (peaks kept under -0.1 dBFS, so a dynamic track can land quieter than its class; `rms_dbfs` is
  measured); `clipped +X dB` drives the peak X dB over full scale and clips; `dither`, `dither -s`
  (shaped) or `no dither` (plain rounding) for the 16-bit master; after `|` the encoder and decoder.
- MP3 decodes: lame --decode mostly, some ffmpeg to 16-bit, some ffmpeg to float with sox dither;
  96 kbps is encoded by lame at 32 kHz and its decode is brought back to 44.1 kHz with sox rate.
  AAC is ffmpeg's encoder, decoded by ffmpeg (16-bit or float plus dither). Vorbis: oggenc/oggdec
  -b 16. Opus: opusenc, opusdec --rate 44100 (16-bit, opusdec's own dither).
- Speech engines render at 22.05 kHz (espeak-ng), 8/16 kHz (flite) and 16 kHz (festival): their
  voices stop at 4-11 kHz, and a speech track is full band only through its noise bed. With a
  low-passed ("dull") bed or a bed too quiet after levelling, it is measured limited.
- Sparse material (single notes, bells, pads) at quiet levels often ends limited: its long-term top
  octave does not clear the 16-bit floor by 10 dB even where single attacks reach 20 kHz.
- Converter walls, measured on stage 1's resampled full sources (the steepest fall of 10 dB or more
  within 540 Hz between 18.5 and 21.9 kHz): sox rate -h/-m/-v at 18.6-21.8 kHz (median 21.3-21.6;
  the low ones from -b 90..93), ffmpeg swr at 18.8-21.6 kHz (median 20.1), ffmpeg soxr at
  21.0-21.8 kHz; sox rate -q and -l mostly roll off gently from 18-19.5 kHz without such a wall.
  About a fifth of the resampled tracks show no 10 dB wall because their content is already near the
  floor up there.
- fluidsynth's MuseScore General load takes about a second per render; timidity with freepats
  leaves programs freepats lacks silent (some solo/notes renders are then near-silent and limited).
- A stage-1 file or row is never changed by stage 2, which only adds sources (later indices of the
  same generators) and their decodes.
"""


if __name__ == "__main__":
    main()
