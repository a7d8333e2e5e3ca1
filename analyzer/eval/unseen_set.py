#!/usr/bin/env python3
"""Builds a small check set of genuine tracks and lossy decodes from generators and mastering
chains that neither calibration corpus (make_corpus.sh, broad_corpus.py) uses, to measure the
analyzer on audio nothing was fitted on.

usage: unseen_set.py [--extra] OUTDIR [JOBS]    (analyzer/eval/unseen_check.sh runs it and measures)
--extra makes another as many genuine tracks of the same generators (other seeds) and no decodes,
for a tighter bound on false MPEG verdicts; give it its own OUTDIR.
Writes OUTDIR/<generator>/<name>.flac (16-bit FLAC, 44.1 kHz stereo), decodes of the full-band
ones as <name>.<kind>.flac beside them, and OUTDIR/manifest.csv (path,category,generator,band,chain).
Every choice comes from a seed per track; files that exist are kept.

Generators (Debian packages: hydrogen-drumkits, hydrogen-drumkits-effects, sonic-pi-samples,
chuck, alsa-utils, samplerate-programs, gstreamer1.0-tools, gstreamer1.0-plugins-base):
  hyd_drums   recorded drum kits of hydrogen-drumkits (FLAC/WAV) sequenced into patterns
  hyd_guitar  recorded guitar strums (belofilms kit, 96 kHz 24-bit) sequenced into progressions
  sonicpi     sonic-pi's recorded samples (ambiences, loops, bass, percussion) layered
  alsa_mix    alsa-utils' recorded voice prompts over sonic-pi ambiences
  chuck_stk   ChucK's STK physical and FM models (mandolin, clarinet, Rhodes, bowed bars, ...)
  np_fm       FM/AM voices, sweeps and additive wavetable chords synthesised here
Each generator also gives LP_COUNT tracks through a deliberate ffmpeg low-pass (FIR brick wall,
cascaded biquads or a high shelf at 14.5-19 kHz), labelled limited.
Chain per track: render at 44.1/48/88.2/96 kHz; sometimes white hiss, sox reverb or ffmpeg aecho;
ffmpeg alimiter/acompressor/asoftclip/aexciter or nothing; to 44.1 kHz by sox rate (-v -I -b 95,
-h -a, -m -p 25), libsamplerate (three sinc qualities), gstreamer's audioresample, ffmpeg swr with
kaiser or blackman-nuttall filters, ffmpeg soxr at precision 33 (Chebyshev), or two stages; a
fade-out; RMS normal (-12..-20), quiet (-25..-35) or very quiet (-35..-45 dBFS); rounded to 16 bits
with sox dither (TPDF, lipshitz, improved-e-weighted), ffmpeg dither (triangular_hp, shibata) or
none. The band label is measured on the float master before rounding: `full` when content reaches
10 dB over the 16-bit rounding floor at 19.4 kHz or above.
Only sample files whose long-term content reaches 21 kHz are used, so that nothing stored lossy
upstream enters as genuine.
"""
import csv
import json
import math
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
from multiprocessing import Pool

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from broad_corpus import db, top_hz  # noqa: E402  (the band label is measured as there)

HYD = "/usr/share/hydrogen/data/drumkits"
SPI = "/usr/share/sonic-pi/samples"
ALSA = "/usr/share/sounds/alsa"
COUNTS = {"hyd_drums": 45, "hyd_guitar": 35, "sonicpi": 40, "alsa_mix": 15, "chuck_stk": 45,
          "np_fm": 40}
LP_BASE = 500      # indices from here on go through a deliberate low-pass
LP_COUNT = 5
KINDS = ["mp3_96", "mp3_128", "mp3_192", "mp3_256", "mp3_320", "mp3_v0", "mp3_v2", "aac_128",
         "aac_192", "aac_256", "vorbis_q3", "vorbis_q6", "opus_96", "opus_128"]


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, check=True, cwd=cwd, timeout=900,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_f32(path, rate=None, cwd=None):
    cmd = ["sox", "-V1", path, "-t", "f32", "-c", "2"] + (["-r", str(rate)] if rate else []) + ["-"]
    raw = subprocess.run(cmd, check=True, cwd=cwd, stdout=subprocess.PIPE, timeout=600).stdout
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, 2).astype(np.float64)


def write_f32(x, path, rate):
    subprocess.run(["sox", "-V1", "-t", "f32", "-r", str(rate), "-c", "2", "-", "-e", "float", "-b", "32",
                    path], input=x.astype(np.float32).tobytes(), check=True)


def sample_top(path):
    """The top of a sample's louder frames (a one-shot's tail would hide its attack)."""
    x = read_f32(path, 44100)[:, 0]
    n = 2048
    fr = len(x) // n
    if fr < 2:
        return 0.0
    w = np.hanning(n)
    P = np.abs(np.fft.rfft(x[: fr * n].reshape(fr, n) * w * 32768, axis=1)) ** 2
    e = P.sum(1)
    P = P[e >= np.median(e)].mean(0)
    L = db(np.convolve(P, np.ones(9) / 9, "same") / ((w ** 2).sum() / 12))
    f = np.arange(n // 2 + 1) * 44100 / n
    ab = np.nonzero((L >= 10) & (f > 500))[0]
    return float(f[ab[-1]]) if len(ab) else 0.0


def build_pools(out):
    cache = os.path.join(out, ".pools.json")
    if os.path.exists(cache):
        return json.load(open(cache))
    cands = {}
    for kit in sorted(os.listdir(HYD)):
        for root, _, files in os.walk(os.path.join(HYD, kit)):
            for f in files:
                if f.lower().endswith((".flac", ".wav")):
                    cands.setdefault("hyd:" + kit, []).append(os.path.join(root, f))
    for f in sorted(os.listdir(SPI)):
        if f.endswith(".flac"):
            cands.setdefault("spi:" + f.split("_")[0], []).append(os.path.join(SPI, f))
    cands["alsa"] = [os.path.join(ALSA, f) for f in sorted(os.listdir(ALSA))
                     if f.endswith(".wav") and f != "Noise.wav"]
    jobs = [(k, p) for k, ps in cands.items() for p in ps]
    with Pool(6, initializer=os.nice, initargs=(10,)) as pool:
        tops = pool.map(sample_top, [p for _, p in jobs])
    pools = {}
    for (k, p), t in zip(jobs, tops):
        # alsa's prompts are 48 kHz speech recordings whose own band ends lower: kept as voices
        if t >= 21000 or k == "alsa":
            pools.setdefault(k, []).append(p)
    for k in pools:
        pools[k].sort()
    json.dump(pools, open(cache, "w"), indent=0)
    return pools


_cache = {}


def load(path, R):
    key = (path, R)
    if key not in _cache:
        x = read_f32(path, R)
        _cache[key] = x
        if len(_cache) > 400:
            _cache.pop(next(iter(_cache)))
    return _cache[key]


def place(buf, x, t, gain, pan):
    i = max(0, int(t))
    if i >= len(buf):
        return
    n = min(len(x), len(buf) - i)
    lg = gain * math.cos((pan + 1) * math.pi / 4) * math.sqrt(2)
    rg = gain * math.sin((pan + 1) * math.pi / 4) * math.sqrt(2)
    buf[i:i + n, 0] += x[:n, 0] * lg
    buf[i:i + n, 1] += x[:n, 1] * rg


# ---------------------------------------------------------------- generators (float buffer at R)

DRUM_KITS = ["Audiophob", "ColomboAcousticDrumkit", "ElectricEmpireKit", "ForzeeStereo",
             "Gimme A Hand 1.0", "HardElectro1", "Millo-Drums_v.1", "Millo_MultiLayered2",
             "Millo_MultiLayered3", "The Black Pearl 1.0", "VariBreaks", "circAfrique v4",
             "rumpf_kit_z01_h2"]


def hyd_drums(rnd, pools, R, D, T):
    kits = [k for k in DRUM_KITS if len(pools.get("hyd:" + k, [])) >= 4]
    kit = rnd.choice(kits)
    files = rnd.sample(pools["hyd:" + kit], min(len(pools["hyd:" + kit]), rnd.randint(3, 7)))
    style = rnd.choices(["groove", "busy", "sparse"], [5, 2, 3])[0]
    tempo = rnd.uniform(70, 165)
    step = 60 / tempo / 4 * R
    swing = rnd.uniform(0, 0.25) * step
    buf = np.zeros((int(D * R) + R, 2))
    for f in files:
        x = load(f, R)
        dens = {"groove": rnd.uniform(0.1, 0.45), "busy": rnd.uniform(0.4, 0.8),
                "sparse": rnd.uniform(0.02, 0.08)}[style]
        pat = [rnd.random() < dens for _ in range(16)]
        pan = rnd.uniform(-0.7, 0.7)
        k = 0
        while k * step < D * R:
            if pat[k % 16] and rnd.random() < 0.92:
                place(buf, x, k * step + (swing if k % 2 else 0) + rnd.gauss(0, 0.002 * R),
                      rnd.uniform(0.35, 1.0), pan)
            k += 1
    return buf, f"hyd_drums kit={kit} style={style} tempo={tempo:.0f} voices={len(files)}"


def hyd_guitar(rnd, pools, R, D, T):
    files = pools["hyd:belofilms_GuitarStrums"]
    chords = [rnd.sample(files, 3) for _ in range(rnd.randint(2, 4))]
    style = rnd.choices(["strum", "ring"], [3, 1])[0]
    tempo = rnd.uniform(60, 130)
    beat = 60 / tempo * R
    buf = np.zeros((int(D * R) + R, 2))
    t, c = 0.0, 0
    pan = rnd.uniform(-0.4, 0.4)
    while t < D * R:
        ch = chords[c % len(chords)]
        per = 1 if style == "strum" else rnd.choice([4, 6, 8])
        for b in range(4 if style == "strum" else 1):
            place(buf, load(rnd.choice(ch), R), t + b * beat * per + rnd.gauss(0, 0.004 * R),
                  rnd.uniform(0.4, 1.0), pan + rnd.uniform(-0.1, 0.1))
        t += (4 if style == "strum" else 1) * beat * per
        c += 1
    return buf, f"hyd_guitar style={style} tempo={tempo:.0f} chords={len(chords)}"


def sonicpi(rnd, pools, R, D, T):
    buf = np.zeros((int(D * R) + R, 2))
    groups = [g for g in ("spi:ambi", "spi:loop", "spi:bass", "spi:perc", "spi:elec", "spi:drum",
                          "spi:guit", "spi:misc", "spi:tabla", "spi:vinyl", "spi:bd", "spi:sn")
              if g in pools]
    layers = rnd.sample(groups, rnd.randint(2, 4))
    desc = []
    for g in layers:
        f = rnd.choice(pools[g])
        x = load(f, R)
        gap = len(x) + rnd.uniform(0, 2.0) * R if g in ("spi:ambi", "spi:loop") else rnd.uniform(0.2, 2.5) * R
        t = rnd.uniform(0, 1.5) * R
        gain = rnd.uniform(0.3, 1.0)
        pan = rnd.uniform(-0.6, 0.6)
        while t < D * R:
            place(buf, x, t, gain * rnd.uniform(0.7, 1.0), pan)
            t += gap
        desc.append(os.path.basename(f)[:-5])
    return buf, "sonicpi " + "+".join(desc)


def alsa_mix(rnd, pools, R, D, T):
    buf = np.zeros((int(D * R) + R, 2))
    amb = rnd.choice(pools["spi:ambi"])
    x = load(amb, R)
    t = 0.0
    while t < D * R:
        place(buf, x, t, rnd.uniform(0.1, 0.4), rnd.uniform(-0.5, 0.5))
        t += len(x) * rnd.uniform(0.5, 1.0)
    t = rnd.uniform(0.5, 2) * R
    while t < D * R:
        v = load(rnd.choice(pools["alsa"]), R)
        place(buf, v, t, rnd.uniform(0.5, 1.0), rnd.uniform(-0.3, 0.3))
        t += len(v) + rnd.uniform(0.3, 3) * R
    return buf, f"alsa_mix voices over {os.path.basename(amb)[:-5]}"


STK = ["Mandolin", "Rhodey", "Wurley", "BeeThree", "Flute", "Clarinet", "Sitar", "ModalBar",
       "StifKarp", "Moog", "BandedWG", "FMVoices", "TubeBell", "HevyMetl", "PercFlut", "Saxofony",
       "Brass", "BlowBotl", "Bowed"]
SCALES = [[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10], [0, 2, 4, 7, 9]]


def chuck_stk(rnd, pools, R, D, T):
    insts = rnd.sample(STK, rnd.randint(1, 3))
    rev = rnd.choice(["NRev", "JCRev", "PRCRev"])
    mix = rnd.uniform(0.03, 0.25)
    scale = rnd.choice(SCALES)
    root = rnd.randint(45, 62)
    tempo = rnd.uniform(60, 150)
    lines = [f"{rev} rl => dac.left; {rev} rr => dac.right; {mix:.3f} => rl.mix => rr.mix;",
             "dac => WvOut2 w => blackhole; \"r.wav\" => w.wavFilename; 0.25 => dac.gain;"]
    for i, name in enumerate(insts):
        pan = rnd.uniform(-0.8, 0.8)
        oct_ = rnd.choice([0, 12, 12, 24]) if i else rnd.choice([0, 12])
        notes, durs, vels = [], [], []
        total = 0.0
        sparse = rnd.random() < 0.3
        while total < D:
            d = rnd.choice([0.25, 0.5, 0.5, 1, 1, 2] if not sparse else [2, 3, 4]) * 60 / tempo
            notes.append(root + oct_ + rnd.choice(scale) + 12 * rnd.choice([0, 0, 1]))
            durs.append(d)
            vels.append(rnd.uniform(0.3, 0.95) if rnd.random() > 0.1 else 0.0)
            total += d
        lines.append(f"{name} i{i} => Pan2 p{i}; p{i}.left => rl; p{i}.right => rr; {pan:.2f} => p{i}.pan;")
        lines.append(f"[{','.join(str(n) for n in notes)}] @=> int n{i}[];")
        lines.append(f"[{','.join(f'{d:.4f}' for d in durs)}] @=> float d{i}[];")
        lines.append(f"[{','.join(f'{v:.3f}' for v in vels)}] @=> float v{i}[];")
        lines.append(f"fun void play{i}() {{ for (0 => int k; k < n{i}.cap(); k++) {{ "
                     f"Std.mtof(n{i}[k]) => i{i}.freq; if (v{i}[k] > 0) v{i}[k] => i{i}.noteOn; "
                     f"d{i}[k]::second => now; }} }}")
        lines.append(f"spork ~ play{i}();")
    if rnd.random() < 0.4:
        lines.append("Shakers s => Pan2 ps => dac; " + f"{rnd.randint(0, 22)} => s.preset; "
                     "fun void shake() { while (true) { Math.random2f(0.3,1.0) => s.noteOn; "
                     f"{60 / tempo / 2:.4f}::second => now; }} }} spork ~ shake();")
    lines.append(f"{D + 1.5:.2f}::second => now; w.closeFile();")
    open(os.path.join(T, "r.ck"), "w").write("\n".join(lines) + "\n")
    sh(f"chuck --silent --srate:{R} r.ck", T)
    x = read_f32(os.path.join(T, "r.wav"))
    return x, f"chuck_stk {'+'.join(insts)} {rev} mix={mix:.2f} tempo={tempo:.0f}"


def np_fm(rnd, pools, R, D, T):
    N = int(D * R) + R
    buf = np.zeros((N, 2))
    kind = rnd.choice(["fm", "am", "sweep", "chord"])
    t = 0.0
    tempo = rnd.uniform(50, 140)
    scale = rnd.choice(SCALES)
    root = rnd.randint(40, 64)
    nyq = 0.45 * R
    while t < D:
        dur = rnd.choice([0.5, 1, 1, 2, 4]) * 60 / tempo * (3 if kind == "chord" else 1)
        n = int((dur + rnd.uniform(0.2, 1.5)) * R)
        tt = np.arange(n) / R
        f0 = 440 * 2 ** ((root + rnd.choice(scale) + 12 * rnd.randint(0, 2) - 69) / 12)
        att = rnd.uniform(0.002, 0.2)
        env = np.minimum(tt / att, 1) * np.exp(-tt / rnd.uniform(0.3, 3.0))
        if kind == "fm":
            ratio = rnd.choice([1, 2, 3, 1.414, 3.5, 7])
            idx = rnd.uniform(1, 12) * np.exp(-tt / rnd.uniform(0.1, 2))
            y = np.sin(2 * np.pi * f0 * tt + idx * np.sin(2 * np.pi * f0 * ratio * tt))
        elif kind == "am":
            fm_ = rnd.uniform(20, 900)
            y = np.sin(2 * np.pi * f0 * 2 * tt) * (0.5 + 0.5 * np.sin(2 * np.pi * fm_ * tt))
            y += 0.3 * np.sign(np.sin(2 * np.pi * f0 * tt)) * (0.5 + 0.5 * np.sin(2 * np.pi * 3 * tt))
        elif kind == "sweep":
            f1 = rnd.uniform(2000, 18000)
            ph = 2 * np.pi * np.cumsum(f0 * (f1 / f0) ** (tt / tt[-1])) / R
            y = sum(np.sin(k * ph) / k * (k * f1 < nyq) for k in range(1, 6))
        else:
            y = np.zeros(n)
            for iv in rnd.sample([0, 3, 4, 7, 10, 11, 14], 3):
                f = f0 * 2 ** (iv / 12)
                for det in (-0.004, 0.004):
                    for k in range(1, int(nyq / f) + 1):
                        y += np.sin(2 * np.pi * f * (1 + det) * k * tt + k) / k ** rnd.choice([1.0, 1.0, 1.5])
            env = np.minimum(tt / rnd.uniform(0.3, 1.5), 1) * np.exp(-tt / rnd.uniform(2, 6))
        y = y * env
        pan = rnd.uniform(-0.7, 0.7)
        i = int(t * R)
        m = min(n, N - i)
        if m > 0:
            buf[i:i + m, 0] += y[:m] * math.cos((pan + 1) * math.pi / 4)
            buf[i:i + m, 1] += y[:m] * math.sin((pan + 1) * math.pi / 4)
        t += dur * (1 if kind != "chord" else rnd.uniform(0.6, 1.0))
    return buf, f"np_fm {kind} tempo={tempo:.0f}"


GENS = {"hyd_drums": hyd_drums, "hyd_guitar": hyd_guitar, "sonicpi": sonicpi, "alsa_mix": alsa_mix,
        "chuck_stk": chuck_stk, "np_fm": np_fm}


# ---------------------------------------------------------------- mastering chain

def converter(rnd, R):
    """A converter from R to 44.1 kHz that the corpora do not use (input c.wav, output d.wav)."""
    k = rnd.choice(["sox-vIb95", "sox-ha", "sox-mp25", "src0", "src1", "src2", "gst10", "gst4",
                    "swr-kaiser", "swr-bn", "soxr33", "two-stage"])
    ff = "ffmpeg -nostdin -v error -y -i c.wav -af {} -c:a pcm_f32le d.wav"
    if k == "sox-vIb95":
        return "sox -V1 c.wav -e float -b 32 d.wav rate -v -I -b 95 44100", "sox rate -v -I -b 95"
    if k == "sox-ha":
        return "sox -V1 c.wav -e float -b 32 d.wav rate -h -a 44100", "sox rate -h -a"
    if k == "sox-mp25":
        return "sox -V1 c.wav -e float -b 32 d.wav rate -m -p 25 44100", "sox rate -m -p 25"
    if k.startswith("src"):
        return (f"sndfile-resample -to 44100 -c {k[3]} c.wav d.wav",
                f"libsamplerate {['best', 'medium', 'fastest'][int(k[3])]} sinc")
    if k.startswith("gst"):
        q = k[3:]
        return (f"sox -V1 c.wav -t f32 c.raw && gst-launch-1.0 -q filesrc location=c.raw ! "
                f"rawaudioparse format=pcm pcm-format=f32le sample-rate={R} num-channels=2 ! "
                f"audioresample quality={q} ! audio/x-raw,rate=44100,format=F32LE ! "
                f"filesink location=d.raw && sox -V1 -t f32 -r 44100 -c 2 d.raw -e float -b 32 d.wav",
                f"gstreamer audioresample quality={q}")
    if k == "swr-kaiser":
        af = (f"aresample=44100:filter_type=kaiser:kaiser_beta={rnd.choice([6, 9, 12])}"
              f":filter_size={rnd.choice([24, 48])}:cutoff={rnd.uniform(0.9, 0.985):.3f}")
        return ff.format(af), f"ffmpeg {af}"
    if k == "swr-bn":
        af = f"aresample=44100:filter_type=blackman_nuttall:filter_size=32:phase_shift={rnd.choice([5, 10, 20])}"
        return ff.format(af), f"ffmpeg {af}"
    if k == "soxr33":
        af = "aresample=44100:resampler=soxr:precision=33:cheby=1"
        return ff.format(af), f"ffmpeg {af}"
    mid = 48000 if R in (96000, 48000) else 44100
    return (f"sox -V1 c.wav -e float -b 32 m.wav rate -v {mid} && ffmpeg -nostdin -v error -y -i m.wav "
            f"-af aresample=44100:filter_size=16 -c:a pcm_f32le d.wav",
            f"sox rate -v {mid} then ffmpeg aresample filter_size=16")


def dynamics(rnd):
    k = rnd.choices(["none", "alimiter", "acompressor", "asoftclip", "aexciter"], [40, 25, 15, 10, 10])[0]
    drive = rnd.uniform(3, 10)
    if k == "none":
        return None, "no dynamics"
    if k == "alimiter":
        af = f"volume={drive:.1f}dB,alimiter=limit={rnd.uniform(0.5, 0.95):.2f}:attack={rnd.choice([1, 5, 20])}:release={rnd.choice([20, 50, 200])}:level=0"
    elif k == "acompressor":
        af = f"acompressor=threshold={rnd.uniform(0.05, 0.3):.2f}:ratio={rnd.choice([3, 6, 12])}:attack={rnd.choice([1, 5, 20])}:makeup={rnd.uniform(1, 4):.1f}"
    elif k == "asoftclip":
        af = f"volume={drive:.1f}dB,asoftclip=type={rnd.choice(['tanh', 'atan', 'cubic', 'sin'])}"
    else:
        af = f"aexciter=amount={rnd.uniform(1, 3):.1f}:drive={rnd.uniform(3, 8):.1f}:freq={rnd.choice([4000, 7500, 10000])}"
    return f"ffmpeg -nostdin -v error -y -i a.wav -af {af} -c:a pcm_f32le b.wav", af


def rounding(rnd):
    k = rnd.choices(["tpdf", "lipshitz", "ie", "ff-thp", "ff-shibata", "none"], [25, 15, 10, 15, 10, 25])[0]
    return {"tpdf": ("sox -V1 m.wav -b 16 o.wav dither", "sox dither"),
            "lipshitz": ("sox -V1 m.wav -b 16 o.wav dither -f lipshitz", "sox dither -f lipshitz"),
            "ie": ("sox -V1 m.wav -b 16 o.wav dither -f improved-e-weighted", "sox dither -f improved-e-weighted"),
            "ff-thp": ("ffmpeg -nostdin -v error -y -i m.wav -af aresample=osf=s16:dither_method=triangular_hp -c:a pcm_s16le o.wav", "ffmpeg dither triangular_hp"),
            "ff-shibata": ("ffmpeg -nostdin -v error -y -i m.wav -af aresample=osf=s16:dither_method=shibata -c:a pcm_s16le o.wav", "ffmpeg dither shibata"),
            "none": ("sox -V1 -D m.wav -b 16 o.wav", "no dither")}[k]


def failed(what, e):
    """Reports a track that could not be made (the set goes on without it)."""
    err = getattr(e, "stderr", b"") or b""
    print(f"FAILED {what}: {e} {err.decode(errors='replace')[:300]}", file=sys.stderr)
    return None


def make_source(args):
    gen, index, out, pools = args
    name = f"{gen}_{index:03d}"
    rel = f"{gen}/{name}.flac"
    meta = os.path.join(out, ".meta", name + ".json")
    if os.path.exists(meta) and os.path.exists(os.path.join(out, rel)):
        return json.load(open(meta))
    rnd = random.Random(f"unseen {gen} {index}")
    R = rnd.choices([44100, 48000, 88200, 96000], [35, 30, 10, 25])[0]
    D = rnd.uniform(20, 40)
    T = tempfile.mkdtemp(prefix="kmunseen")
    try:
        x, desc = GENS[gen](rnd, pools, R, D, T)
        chain = [desc, f"render {R / 1000:g}k"]
        x = x[: int(D * R)]
        if rnd.random() < 0.15:
            lvl = rnd.uniform(70, 90)
            x = x + np.random.default_rng(index).standard_normal(x.shape) * np.sqrt(np.mean(x ** 2)) * 10 ** (-lvl / 20)
            chain.append(f"white hiss -{lvl:.0f}dB")
        x = x / max(np.max(np.abs(x)), 1e-9) * 0.7
        write_f32(x, os.path.join(T, "a.wav"), R)
        r = rnd.random()
        if r < 0.2:
            sh(f"sox -V1 a.wav a2.wav reverb {rnd.randint(20, 80)} && mv a2.wav a.wav", T)
            chain.append("sox reverb")
        elif r < 0.4:
            sh(f"ffmpeg -nostdin -v error -y -i a.wav -af aecho=0.8:0.7:{rnd.randint(40, 400)}:{rnd.uniform(0.2, 0.5):.2f} -c:a pcm_f32le a2.wav && mv a2.wav a.wav", T)
            chain.append("ffmpeg aecho")
        cmd, dd = dynamics(rnd)
        if cmd:
            sh(cmd, T)
            sh("mv b.wav a.wav", T)
        chain.append(dd)
        if R != 44100:
            cmd, dd = converter(rnd, R)
            sh("mv a.wav c.wav && " + cmd, T)
            chain.append(dd)
        else:
            sh("mv a.wav d.wav", T)
        y = read_f32(os.path.join(T, "d.wav"))
        if rnd.random() < 0.3:
            fl = rnd.uniform(3, 9)
            n = min(len(y), int(fl * 44100))
            y[-n:] *= (np.linspace(1, 0, n) ** rnd.choice([1, 2, 3]))[:, None]
            chain.append(f"fade-out {fl:.0f}s")
        lowpass = None
        if index >= LP_BASE:
            # a deliberate low-pass: band-limited whatever the top measures
            fc = rnd.uniform(14500, 19000)
            lowpass = rnd.choice([f"firequalizer=gain='if(lt(f,{fc:.0f}),0,-100)'",
                                  f"lowpass=f={fc:.0f}:p=2,lowpass=f={fc:.0f}:p=2",
                                  f"highshelf=f={fc / 2:.0f}:g=-30"])
            write_f32(y, os.path.join(T, "l.wav"), 44100)
            sh(f"ffmpeg -nostdin -v error -y -i l.wav -af {shlex.quote(lowpass)} -c:a pcm_f32le l2.wav", T)
            y = read_f32(os.path.join(T, "l2.wav"))
            chain.append(f"ffmpeg {lowpass}")
        lc = rnd.choices(["normal", "quiet", "very quiet"], [40, 35, 25])[0]
        target = {"normal": rnd.uniform(-20, -12), "quiet": rnd.uniform(-35, -25),
                  "very quiet": rnd.uniform(-45, -35)}[lc]
        rms = 10 * np.log10(max(np.mean(y ** 2), 1e-20))
        g = 10 ** ((target - rms) / 20)
        g = min(g, 10 ** (-0.3 / 20) / max(np.max(np.abs(y)), 1e-9))
        y *= g
        chain.append(f"level {lc}")
        top = top_hz(y)
        write_f32(y, os.path.join(T, "m.wav"), 44100)
        cmd, dd = rounding(rnd)
        sh(cmd, T)
        chain.append(dd)
        chain.append(f"top {top / 1000:.1f}k")
        os.makedirs(os.path.join(out, gen), exist_ok=True)
        sh(f"sox -V1 o.wav -b 16 {shlex.quote(os.path.join(out, rel))}", T)
        band = "full" if top >= 19400 and not lowpass else "limited"
        row = {"path": rel, "category": f"genuine_{band}", "generator": gen, "band": band,
               "chain": "; ".join(chain), "rms": round(20 * math.log10(max(np.sqrt(np.mean(y ** 2)), 1e-10)), 1)}
        json.dump(row, open(meta, "w"))
        return row
    except Exception as e:
        return failed(name, e)
    finally:
        shutil.rmtree(T, ignore_errors=True)


def encode(kind, rnd):
    codec, setting = kind.split("_")
    if codec == "mp3":
        enc = f"lame -V {setting[1:]}" if setting.startswith("v") else f"lame -b {setting}"
        enc += rnd.choice(["", "", " -q 0", " -m s"])
        cmds = [f"{enc.replace('lame', 'lame --quiet')} s.wav x.mp3"]
        dec = rnd.choice(["lame", "lame", "ffmpeg-s16"])
        cmds.append("lame --quiet --decode x.mp3 d0.wav" if dec == "lame" else
                    "ffmpeg -nostdin -v error -y -i x.mp3 -c:a pcm_s16le d0.wav")
        if setting == "96":
            back = rnd.choice(["src", "soxr"])
            if back == "src":
                cmds.append("sndfile-resample -to 44100 -c 0 d0.wav d1.wav && sox -V1 d1.wav -b 16 d.wav dither")
                dec += " + libsamplerate best + sox dither"
            else:
                cmds.append("ffmpeg -nostdin -v error -y -i d0.wav -af aresample=44100:resampler=soxr:precision=28 -c:a pcm_s16le d.wav")
                dec += " + ffmpeg soxr precision=28 to s16"
        else:
            cmds.append("mv d0.wav d.wav")
        return cmds, f"{enc}; decode {dec}"
    if codec == "aac":
        coder = rnd.choice(["", "", " -aac_coder twoloop"])
        return ([f"ffmpeg -nostdin -v error -y -i s.wav -c:a aac{coder} -b:a {setting}k x.m4a",
                 "ffmpeg -nostdin -v error -y -i x.m4a -c:a pcm_s16le d.wav"],
                f"ffmpeg aac{coder} {setting}k; decode ffmpeg s16")
    if codec == "vorbis":
        return ([f"oggenc -Q -q {setting[1:]} s.wav -o x.ogg", "oggdec -Q -b 16 x.ogg -o d.wav"],
                f"oggenc -q {setting[1:]}; decode oggdec -b 16")
    return ([f"opusenc --quiet --bitrate {setting} s.wav x.opus", "opusdec --quiet --rate 44100 x.opus d.wav"],
            f"opusenc --bitrate {setting}; decode opusdec --rate 44100")


def make_decode(args):
    row, kind, out = args
    name = os.path.basename(row["path"])[:-5]
    rel = f"{row['generator']}/{name}.{kind}.flac"
    meta = os.path.join(out, ".meta", f"{name}.{kind}.json")
    if os.path.exists(meta) and os.path.exists(os.path.join(out, rel)):
        return json.load(open(meta))
    rnd = random.Random(f"unseen {name} {kind}")
    cmds, desc = encode(kind, rnd)
    T = tempfile.mkdtemp(prefix="kmunseen")
    try:
        sh(f"sox -V1 {shlex.quote(os.path.join(out, row['path']))} s.wav", T)
        for c in cmds:
            sh(c, T)
        sh(f"sox -V1 d.wav -b 16 -r 44100 {shlex.quote(os.path.join(out, rel))}", T)
        r = {"path": rel, "category": kind, "generator": row["generator"], "band": row["band"],
             "chain": f"{row['chain']} | {desc}"}
        json.dump(r, open(meta, "w"))
        return r
    except Exception as e:
        return failed(rel, e)
    finally:
        shutil.rmtree(T, ignore_errors=True)


def main():
    args = sys.argv[1:]
    extra = bool(args) and args[0] == "--extra"
    if extra:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    out = os.path.abspath(args[0])
    jobs = int(args[1]) if len(args) > 1 else 6
    os.makedirs(os.path.join(out, ".meta"), exist_ok=True)
    pools = build_pools(out)
    print({k: len(v) for k, v in pools.items()}, file=sys.stderr)
    # the extra set's seeds start at 100 and, for the low-passed ones, LP_BASE + 100
    first = 100 if extra else 0
    work = [(g, i, out, pools) for g, n in COUNTS.items()
            for i in list(range(first, first + n)) + list(range(LP_BASE + first, LP_BASE + first + LP_COUNT))]
    with Pool(jobs, initializer=os.nice, initargs=(10,)) as pool:
        srcs = [r for r in pool.map(make_source, work, chunksize=1) if r]
    full = [r for r in srcs if r["band"] == "full"]
    per = min(len(KINDS), max(4, math.ceil(32 * len(KINDS) / max(len(full), 1))))
    dwork = [] if extra else [(r, KINDS[(i * per + j) % len(KINDS)], out)
                              for i, r in enumerate(full) for j in range(per)]
    with Pool(jobs, initializer=os.nice, initargs=(10,)) as pool:
        decs = [r for r in pool.map(make_decode, dwork, chunksize=1) if r]
    with open(os.path.join(out, "manifest.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["path", "category", "generator", "band", "chain"])
        for r in srcs + decs:
            w.writerow([r["path"], r["category"], r["generator"], r["band"], r["chain"]])
    print(f"{len(srcs)} sources ({len(full)} full), {len(decs)} decodes", file=sys.stderr)


if __name__ == "__main__":
    main()
