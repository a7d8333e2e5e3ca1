#!/usr/bin/env python3
"""Prints the shell jobs that build one corpus set, one job per line (run them with xargs -P).

usage: corpus.py SET OUTDIR
SET is "calib" or "test": the two sets use different seeds, so no source is shared.
Each job writes one genuine source and, for full-band sources, its lossy decodes:
  OUTDIR/<category>/<name>.wav
"""
import random
import shlex
import sys

SETS = {
    # seed base, then counts: noise mixes, FluidR3 MIDI renders, steep 19-20.8 kHz masters,
    # gentle band-limited, dark, quiet, nearly mono, short, near-silent, brick walls, speech over
    # noise, TimGM6mb MIDI renders, plucked strings in a room, loud or soft masters
    # (the lead's held-out check uses seeds 9001-9024: keep clear of them)
    "calib": (1000, dict(noise=40, midi=40, steep=24, limited=14, dark=8, quiet=8, mono=8, short=4, silent=4,
                         wall=20, speech=18, tim=16, acoustic=12, loud=12)),
    "test": (5000, dict(noise=70, midi=70, steep=40, limited=20, dark=12, quiet=12, mono=12, short=6, silent=6,
                        wall=30, speech=24, tim=20, acoustic=16, loud=16)),
}
# The later kinds come last so that adding them left the seeds of the earlier ones as they were.
# Every kind in FULL_BAND is a genuine source of its own category that is also encoded.
FULL_BAND = {"noise": "genuine_full", "midi": "genuine_full", "tim": "genuine_tim", "speech": "genuine_speech",
             "acoustic": "genuine_acoustic", "loud": "genuine_loud"}
CBR = [96, 128, 160, 192, 224, 256, 320]
VBR = [0, 2, 5]
AAC = [128, 192, 256]
SF = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SF_TIM = "/usr/share/sounds/sf2/TimGM6mb.sf2"
VOICES = ["en-us", "en-gb", "en-gb-scotland", "en-gb-x-rp", "en-029", "de", "fr", "es", "it", "nl", "pl", "sv", "pt"]
WORDS = ("the a of and to in is it that was for on are with as his they be at one have this from or had by hot "
         "word but what some we can out other were all there when up use your how said an each she which do "
         "their time if will way about many then them write would like so these her long make thing see him "
         "two has look more day could go come did number sound no most people my over know water than call "
         "first who may down side been now find any new work part take get place made live where after back "
         "little only round man year came show every good me give our under name very through just form "
         "sentence great think say help low line differ turn cause much mean before move right boy old too "
         "same tell does set three want air well also play small end put home read hand port large spell").split()
HERE = sys.path[0]


def q(s):
    s = str(s)
    return s if s.startswith("$T/") else shlex.quote(s)  # work files stay unquoted for the shell


def noise_source(rnd, out, dur):
    """A noise-rich synthetic mix: coloured noise with a slow envelope, plucks and tones."""
    noise = rnd.choice(["pinknoise", "whitenoise", "brownnoise", "pinknoise"])
    trem = f"tremolo {rnd.uniform(0.1, 3):.2f} {rnd.randint(20, 90)}"
    plucks = " ".join(f"pluck {rnd.randint(110, 1800)}" for _ in range(2))
    tone = f"sine {rnd.randint(80, 400)}-{rnd.randint(800, 6000)}"
    eq = f"equalizer {rnd.randint(2000, 12000)} 1q {rnd.uniform(-8, 6):.1f}"
    tilt = f"treble {rnd.uniform(-6, 3):.1f}"
    cross = f"{rnd.uniform(0, 0.6):.2f}"
    return (
        f"sox -n -r 44100 -c 2 -b 32 -e float $T/n.wav synth {dur} {noise} {noise} {trem} gain -{rnd.randint(6, 18)} && "
        f"sox -n -r 44100 -c 2 -b 32 -e float $T/p.wav synth {dur} {plucks} tremolo {rnd.uniform(1, 6):.1f} 90 gain -{rnd.randint(3, 12)} && "
        f"sox -n -r 44100 -c 2 -b 32 -e float $T/t.wav synth {dur} {tone} {tone} gain -{rnd.randint(10, 24)} && "
        f"sox -m $T/n.wav $T/p.wav $T/t.wav -b 32 -e float $T/m.wav remix 1,2v{cross} 2,1v{cross} {eq} {tilt} && "
        f"sox $T/m.wav -b 16 {q(out)} gain -n -{rnd.uniform(0.3, 6):.1f} dither"
    )


def midi_source(rnd, out, dur, seed, sf=SF, hiss=(52, 70)):
    """A General MIDI render with a little room hiss, as in most real recordings."""
    hiss = rnd.randint(*hiss)
    return (
        f"python3 {q(HERE)}/midi_gen.py {seed} {dur} $T/a.mid && "
        f"fluidsynth -ni -q -F $T/f.wav -r 44100 -T wav -O float {sf} $T/a.mid >/dev/null && "
        f"sox $T/f.wav -b 32 -e float $T/ft.wav trim 0 {dur} gain -n -3 && "
        f"sox -n -r 44100 -c 2 -b 32 -e float $T/h.wav synth {dur} pinknoise pinknoise gain -{hiss} && "
        f"sox -m $T/ft.wav $T/h.wav -b 16 {q(out)} gain -n -{rnd.uniform(0.3, 6):.1f} dither"
    )


def noise_bed(rnd, out, dur):
    """Noise under speech: plain coloured noise, or a room tone (brown and pink noise with the
    top tilted down), 35 to 65 dB under full scale."""
    gen = rnd.choice(["pinknoise pinknoise", "whitenoise whitenoise", "brownnoise pinknoise"])
    fx = f"lowpass -1 {rnd.randint(6000, 14000)} treble {rnd.uniform(-6, 0):.1f} " if rnd.random() < 0.5 else ""
    return f"sox -n -r 44100 -c 2 -b 32 -e float {out} synth {dur} {gen} {fx}gain -n -{rnd.randint(35, 65)}"


def speech_source(rnd, out, dur):
    """Synthetic speech (espeak-ng, several voices and languages) over noise or room tone,
    sometimes in a reverberant room."""
    voice = rnd.choice(VOICES) + rnd.choice(["", "+f2", "+f3", "+m3", "+f4", "+m7"])
    parts = []
    for k in range(max(4, dur // 3)):
        text = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(5, 14)))
        parts.append(f"espeak-ng -v {voice} -s {rnd.randint(120, 190)} -p {rnd.randint(25, 75)} -w $T/s{k}.wav {q(text)}")
    files = " ".join(f"$T/s{k}.wav" for k in range(len(parts)))
    room = f"reverb {rnd.randint(10, 70)} 50 {rnd.randint(30, 100)} " if rnd.random() < 0.5 else ""
    pan = f"{rnd.uniform(0.6, 1):.2f}"
    return (" && ".join(parts) + f" && sox {files} -r 44100 -b 32 -e float $T/sp.wav pad 0.3 0.3 && "
            f"sox $T/sp.wav -c 2 $T/sp2.wav remix 1 1v{pan} {room}trim 0 {dur} pad 0 {dur} trim 0 {dur} gain -n -{rnd.randint(3, 12)} && "
            + noise_bed(rnd, "$T/bed.wav", dur) + " && "
            f"sox -m $T/sp2.wav $T/bed.wav -b 16 {q(out)} gain -n -{rnd.uniform(0.3, 8):.1f} dither")


def acoustic_source(rnd, out, dur):
    """Plucked strings from sox's synth played as a melody, in a room (reverb), sometimes with
    tremolo and a compressor, over a little hiss."""
    scale = [110 * 2 ** (n / 12) for n in (0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19, 20, 22, 24, 26, 27, 29)]
    voices = []
    for ch in range(2):
        notes, t = [], 0.0
        while t < dur:
            length = rnd.choice([0.15, 0.25, 0.35, 0.5, 0.75, 1.0, 1.5])
            f0 = rnd.choice(scale) * rnd.choice([1, 1, 2, 4])
            notes.append(f"synth {length} pluck {f0:.2f} fade 0 {length} {length * 0.9:.3f}")
            t += length
        voices.append(f"sox -n -r 44100 -c 1 -b 32 -e float $T/v{ch}.wav " + " : ".join(notes))
    fx = f"reverb {rnd.randint(20, 80)} {rnd.randint(20, 80)} {rnd.randint(40, 100)} "
    if rnd.random() < 0.4:
        fx += f"tremolo {rnd.uniform(2, 7):.1f} {rnd.randint(20, 60)} "
    if rnd.random() < 0.5:
        fx += "compand 0.02,0.3 -60,-60,-30,-18,-10,-8,0,-3 -2 "
    return (" && ".join(voices) + " && "
            f"sox -M -v 0.5 $T/v0.wav -v 0.5 $T/v1.wav -b 32 -e float $T/st.wav remix 1,2v0.4 2,1v0.4 {fx}trim 0 {dur} gain -n -3 && "
            f"sox -n -r 44100 -c 2 -b 32 -e float $T/h.wav synth {dur} whitenoise pinknoise gain -{rnd.randint(55, 78)} && "
            f"sox -m $T/st.wav $T/h.wav -b 16 {q(out)} gain -n -{rnd.uniform(0.3, 4):.1f} dither")


def loud_source(rnd, out, dur, seed):
    """A noise mix or MIDI render mastered loud (hard compression, a limiter, sometimes clipped)
    or left soft (peaks 12 to 24 dB under full scale)."""
    sf = rnd.choice([SF, SF_TIM])
    src = noise_source(rnd, "$T/ls.wav", dur) if rnd.random() < 0.4 else midi_source(rnd, "$T/ls.wav", dur, seed, sf)
    style = rnd.choice(["compressed", "clipped", "soft"])
    if style == "compressed":
        fx = f"compand 0.005,0.08 -70,-70,-40,-10,-20,-4,0,-1 -{rnd.uniform(0.1, 1):.1f} gain -n -0.1"
    elif style == "clipped":
        fx = f"compand 0.01,0.1 -60,-60,-30,-12,0,-3 0 gain -n {rnd.uniform(1, 4):.1f}"
    else:
        fx = f"gain -n -{rnd.randint(12, 24)}"
    return f"{src} && sox -G $T/ls.wav -b 16 {q(out)} {fx} dither 2>/dev/null"


def lossy(src, root, name, variants):
    """Jobs that encode and decode one source at every bitrate, each yielding (output, command);
    some also go through other decoders."""
    jobs = []
    for b in CBR:
        out = f"{root}/mp3_{b}/{name}.wav"
        # At 96 kbps lame encodes at 32 kHz; a CD made from it is resampled back to 44.1 kHz.
        back = f" && sox $T/d.wav -r 44100 {q(out)} dither" if b == 96 else ""
        dec = "$T/d.wav" if b == 96 else q(out)
        jobs.append((out, f"lame --quiet -b {b} {q(src)} $T/x.mp3 && lame --quiet --decode $T/x.mp3 {dec}{back}"
                     + (decode_variants(f"{root}/mp3_{b}", name) if variants and b in (128, 320) else "")))
    for v in VBR:
        out = f"{root}/mp3_v{v}/{name}.wav"
        jobs.append((out, f"lame --quiet -V {v} {q(src)} $T/x.mp3 && lame --quiet --decode $T/x.mp3 {q(out)}"
                     + (decode_variants(f"{root}/mp3_v{v}", name) if variants and v == 0 else "")))
    for b in AAC:
        out = f"{root}/aac_{b}/{name}.wav"
        jobs.append((out, f"ffmpeg -nostdin -v error -y -i {q(src)} -c:a aac -b:a {b}k $T/x.m4a && "
                          f"ffmpeg -nostdin -v error -y -i $T/x.m4a -c:a pcm_s16le {q(out)}"))
    return jobs


def decode_variants(folder, name):
    return (f" && ffmpeg -nostdin -v error -y -i $T/x.mp3 -c:a pcm_s16le {q(f'{folder}/{name}_ffs16.wav')}"
            f" && ffmpeg -nostdin -v error -y -i $T/x.mp3 -c:a pcm_f32le $T/fl.wav"
            f" && sox $T/fl.wav -b 16 {q(f'{folder}/{name}_fldither.wav')} dither")


def job(out, cmd):
    """One shell job that makes `out` unless it exists, in its own work folder."""
    return (f"[ -e {q(out)} ] || {{ T=$(mktemp -d) && ( {cmd} ); rc=$?; rm -rf $T; "
            f"[ $rc -eq 0 ] || rm -f {q(out)}; exit $rc; }}")


def main():
    which, root = sys.argv[1], sys.argv[2]
    base, counts = SETS[which]
    seed = base
    sources, encodes = [], []
    for kind, count in counts.items():
        for i in range(count):
            seed += 1
            rnd = random.Random(seed)
            dur = rnd.randint(20, 30) if kind not in ("short",) else rnd.randint(4, 9)
            name = f"{kind}{i:03d}"
            if kind in FULL_BAND:
                out = f"{root}/{FULL_BAND[kind]}/{name}.wav"
                src = {"noise": lambda: noise_source(rnd, out, dur),
                       "midi": lambda: midi_source(rnd, out, dur, seed),
                       "tim": lambda: midi_source(rnd, out, dur, seed, SF_TIM, (50, 76)),
                       "speech": lambda: speech_source(rnd, out, dur),
                       "acoustic": lambda: acoustic_source(rnd, out, dur),
                       "loud": lambda: loud_source(rnd, out, dur, seed)}[kind]()
                sources.append(job(out, src))
                encodes += [job(o, c) for o, c in lossy(out, root, name, variants=(i % 3 == 0))]
                continue
            tmp = "$T/src.wav"
            src = noise_source(rnd, tmp, dur) if rnd.choice(["noise", "midi"]) == "noise" else midi_source(rnd, tmp, dur, seed)
            cat = "genuine_" + kind
            out = f"{root}/{cat}/{name}.wav"
            dither = "dither"
            if kind == "steep":
                # A converter's anti-alias filter: flat, then a near-vertical wall; half of these
                # masters were rounded to 16 bits without dither.
                fx = f"sinc -a 100 -{rnd.randint(19000, 20800)} -t {rnd.randint(80, 400)}"
                dither = "dither" if i % 2 else "-D"
            elif kind == "wall":
                # A master band-limited with a brick wall well below 19 kHz (resampled from a
                # 32 kHz or 36 kHz original, say): the spectral mark of a lossy encoder, without
                # its frame grid.
                fx = f"sinc -a 100 -{rnd.randint(14500, 18800)} -t {rnd.randint(80, 400)}"
                dither = "dither" if i % 2 else "-D"
            elif kind == "limited":
                fx = f"lowpass {rnd.choice(['-1 ', ''])}{rnd.randint(11000, 16000)}"
            elif kind == "dark":
                fx = f"lowpass {rnd.randint(3000, 7000)} lowpass {rnd.randint(5000, 9000)}"
            elif kind == "quiet":
                fx = f"gain -{rnd.randint(35, 50)}"
            elif kind == "mono":
                fx = f"remix 1,2 1,2v{rnd.uniform(0.97, 1):.3f}"
            elif kind == "silent":
                fx = f"gain -{rnd.randint(68, 80)}"
            else:
                fx = ""
            sources.append(job(out, f"{src} && sox {tmp} -b 32 -e float $T/fx.wav {fx} && sox $T/fx.wav -b 16 {q(out)} {dither}"))
    # Sources first: the encodes read them.
    for line in sources + encodes:
        print(line)


if __name__ == "__main__":
    main()
