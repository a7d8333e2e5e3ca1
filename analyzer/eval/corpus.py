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
    # seed base, then counts: noise mixes, MIDI renders, steep 19-20.8 kHz masters,
    # gentle band-limited, dark, quiet, nearly mono, short, near-silent
    "calib": (1000, dict(noise=40, midi=40, steep=24, limited=14, dark=8, quiet=8, mono=8, short=4, silent=4,
                         wall=20)),
    "test": (5000, dict(noise=70, midi=70, steep=40, limited=20, dark=12, quiet=12, mono=12, short=6, silent=6,
                        wall=30)),
}
CBR = [96, 128, 160, 192, 224, 256, 320]
VBR = [0, 2, 5]
AAC = [128, 192, 256]
SF = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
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


def midi_source(rnd, out, dur, seed):
    """A General MIDI render with a little room hiss, as in most real recordings."""
    hiss = rnd.randint(52, 70)
    return (
        f"python3 {q(HERE)}/midi_gen.py {seed} {dur} $T/a.mid && "
        f"fluidsynth -ni -q -F $T/f.wav -r 44100 -T wav -O float {SF} $T/a.mid >/dev/null && "
        f"sox $T/f.wav -b 32 -e float $T/ft.wav trim 0 {dur} gain -n -3 && "
        f"sox -n -r 44100 -c 2 -b 32 -e float $T/h.wav synth {dur} pinknoise pinknoise gain -{hiss} && "
        f"sox -m $T/ft.wav $T/h.wav -b 16 {q(out)} gain -n -{rnd.uniform(0.3, 6):.1f} dither"
    )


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
            if kind in ("noise", "midi"):
                out = f"{root}/genuine_full/{name}.wav"
                src = noise_source(rnd, out, dur) if kind == "noise" else midi_source(rnd, out, dur, seed)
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
