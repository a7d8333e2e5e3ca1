#!/usr/bin/env python3
"""Fits the analyzer's decision on measured sets and reports it on generators the fit never saw.

usage:
  fit_model.py fit CSV...                    fit on every file; write the constants the analyzer
                                             compiles in (analyzer/DecisionModel.h)
  fit_model.py heldout [--keep KIND,...] OUT.csv REPORT.csv [CALIB.csv...]
                                             leave one generator of REPORT.csv out at a time: fit
                                             on all other files (the other generators of REPORT.csv
                                             and every CALIB.csv), decide the files of the one left
                                             out, and write them with those verdicts to OUT.csv
                                             (run_eval.py targets OUT.csv prints the table);
                                             generators named by --keep (properties such as
                                             the old corpus's steep or quiet masters) are never
                                             left out, always fitted on
  fit_model.py check CSV                     decide every file with the constants in Decision.cpp
                                             and count where that differs from the analyzer's own
                                             verdict (the Python decision must match the C++ one)

The CSVs come from `run_eval.py measure` (the analyzer's --features output plus the file's
category and generator). A file's generator is the manifest's `generator` column; files from the
old corpus carry the leading letters of their name.

What is fitted (the same in every fold):
- the trace thresholds, one per measure (MP3 hybrid grid at 44.1 and at 32 kHz, AAC's and
  MP3's quantisation lattices): 1.5 times the highest value any genuine file of the fit gave on
  it (a lattice's: on the files where it tested enough lines to count), plus 0.02; an MP3 trace
  also needs that scan's counts 5 standard deviations beyond chance, the lattice 100 lines
  tested (both chosen). Without a trace, no MPEG verdict; with one, an MPEG verdict whose
  percentage is the lossy model's, but at least 90.
- the lossy model: logistic, genuine files (3x weight in total) against the decodes that carry a
  frame grid (MP3, AAC, Vorbis); inputs without hf and tracking.
- the CDDA model: logistic, genuine files against every decode in equal total weight (the hardest
  encodes, MP3 320 and V0, AAC 256, Vorbis and Opus, weigh as much as all others together), on
  the files with hf >= -50 dB.
Both with L2 = 0.1 (the intercept is not shrunk), Newton iterations.
- what a CDDA verdict needs besides: switched granules (mid and side) no more common than in any
  genuine file of the fit, and not a wall at 19.8-20.3 kHz with nothing above 20.5 kHz that
  follows the music (where Opus cuts; chosen). Its percentage is capped at 60 % (not fitted)
  where nothing above 20.5 kHz follows the music, and at 89 % (not fitted) where something does.
"""
import csv
import math
import os
import re
import sys

# Each grid's trace threshold: its highest contrast on a genuine file of the fit, times
# TRACE_FACTOR, plus TRACE_MARGIN.
TRACE_FACTOR = 1.5
TRACE_MARGIN = 0.02
# The scans whose contrast can carry an MPEG verdict, by their --features names: MP3's grid at
# 44.1 and 32 kHz, and AAC's and MP3's quantisation lattices (`lattice_aac`, `lattice_mp3`: how
# many lines lie on the codec's lattice at its grid, against the offsets beside it and far from
# it), where at least MIN_LATTICE_LINES lines were tested (on fewer, chance values grow).
# The MDCT grids' contrasts and sharpness carry none. A genuine bell's sustained partials gave a
# KBD contrast of 0.29, beyond the threshold fitted without it. Genuine numpy FM sweeps of the
# unseen check reached a Vorbis sharpness of 0.28 with counts far beyond chance, and one of them,
# rounded again with fresh dither, a KBD sharpness of 0.24 (threshold 0.22) with counts 9
# deviations beyond chance: the sharpness of a sweep's near-zero lines moves with the rounding.
# With the lattice in, neither sharpness found an AAC decode it missed (two MP3 decodes of 3164);
# the contrasts stay inputs of the lossy model.
SCANS = ("grid_mp3", "grid_mp3_32k", "lattice_aac", "lattice_mp3", "lattice_mp3_32k")
# Each MP3 trace also needs counts beyond chance: the best offset's near-zero lines at least MIN_Z
# standard deviations over the far offsets'. A ratio of shares that rests on a handful of lines
# can be large by chance: on quiet FM sweeps of the unseen check, rounding the same master with
# fresh dither moved it past its threshold in some roundings and not in others. Chosen, not
# fitted.
MIN_Z = 5.0
MIN_LATTICE_LINES = 100
# What each scan's trace needs besides its ratio: a measure of support and its minimum (in the
# order of SCANS).
SUPPORT = (("grid_mp3_z", MIN_Z), ("grid_mp3_32k_z", MIN_Z), ("lattice_aac_lines", MIN_LATTICE_LINES),
           ("lattice_mp3_lines", MIN_LATTICE_LINES), ("lattice_mp3_32k_lines", MIN_LATTICE_LINES))
# A grid's significance makes no trace without its ratio: a genuine quiet FM track, rounded again
# with fresh dither, gave the MP3 grid 0.15 at 9.8 deviations beyond chance.
# A CDDA verdict needs switched granules no more common than in any genuine file of the fit (at
# the 99th percentile, genuine tracks whose notes decay in steps lost their CDDA verdict).
SWITCHED_QUANTILE = 1.0
# Without content above where encoders cut that follows the music (20.5-21.5 kHz against
# 16-19.5 kHz, correlation below MIN_TRACKING) a CDDA verdict says at most UNPROVEN_CDDA.
MIN_TRACKING = 0.5
UNPROVEN_CDDA = 0.6
# With it, at most MAX_CDDA: the hardest encodes of quiet, sparse music keep such content and no
# frame grid, and no measured feature tells them from genuine tracks.
MAX_CDDA = 0.89
# A track whose wall lies where Opus cuts (20 kHz) and with nothing above 20.5 kHz that follows
# the music shows nothing a CDDA verdict could rest on: an Opus decode looks exactly like that
# and leaves no frame grid to find. Chosen, not fitted.
CUT_LO_HZ, CUT_HI_HZ = 19800, 20300
# A spectrum that ends below this (nothing clearly above the floor higher up) is what an
# encoder's lowpass leaves; it gets the same reason. Chosen, not fitted: converters' walls lie
# from 19.5 kHz up.
LOWPASS_HZ = 19500
CUT_REASON = "nothing above where lossy encoders cut to tell it from a lossy source"
MPEG_THRESHOLD = 0.9
MIN_HF_DB = -50
# ... unless what lies above the wall stands this far over the floor and follows the music.
MIN_ABOVE_DB = 5
MIN_CDDA = 0.5
L2 = 0.1
LOSSY_WEIGHT = 3.0
HARD = ("mp3_320", "mp3_v0", "aac_256", "vorbis_q3", "vorbis_q6", "opus_96", "opus_128")
NO_GRID = ("opus_96", "opus_128")  # decodes without a frame grid the scans can meet
INPUTS = ("low_wall", "high_wall", "above", "switched", "side_switched", "grid_mdct", "grid_mp3", "hf", "tracking")
CDDA_ONLY = ("hf", "tracking")


def num(row, key):
    try:
        return float(row.get(key, "") or 0)
    except ValueError:
        return 0.0


def clip(v, lo, hi):
    return max(lo, min(hi, v))


def log_share(s):
    return math.log10(s + 0.003)


def mp3_grid(r):
    return max(num(r, "grid_mp3"), num(r, "grid_mp3_32k"))


def mdct_grid(r):
    return max(num(r, "grid_aac_kbd"), num(r, "grid_vorbis"))


def has_trace(r, params):
    return any(num(r, s) >= t and num(r, z) >= least for s, (z, least), t in zip(SCANS, SUPPORT, params["trace"]))


def inputs(r):
    """The model inputs, as Decision.cpp's inputsOf computes them."""
    wall_hz, wall_db = num(r, "wall_hz"), num(r, "wall_db")
    return [
        clip(wall_db, 0, 60) / 10 if wall_hz < 19000 else 0.0,
        clip(wall_db, 0, 60) / 10 if wall_hz >= 19000 else 0.0,
        clip(num(r, "above_db"), 0, 30) / 10,
        log_share(num(r, "switched_share")),
        log_share(num(r, "side_switched_share")),
        clip(mdct_grid(r), -0.1, 1.0) * 10,
        clip(mp3_grid(r), -0.1, 1.0) * 10,
        clip(num(r, "hf_db"), -60, 0) / 10,
        clip(num(r, "high_tracking"), -0.5, 1.0) * 4,
    ]


def sigmoid(z):
    return 1 / (1 + math.exp(-max(-35, min(35, z))))


def solve(a, b):
    """Gaussian elimination with partial pivoting; a is n x n, b has n entries."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[c][c] != 0:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit(xs, ys, ws, l2=L2, iters=30):
    d = len(xs[0])
    beta = [0.0] * (d + 1)
    for _ in range(iters):
        grad = [0.0] * (d + 1)
        hess = [[0.0] * (d + 1) for _ in range(d + 1)]
        for x, y, w in zip(xs, ys, ws):
            row = [1.0] + x
            p = sigmoid(sum(b * v for b, v in zip(beta, row)))
            g = w * (p - y)
            h = w * p * (1 - p)
            for i in range(d + 1):
                grad[i] += g * row[i]
                hr = h * row[i]
                hi = hess[i]
                for j in range(i, d + 1):
                    hi[j] += hr * row[j]
        for i in range(d + 1):
            for j in range(i):
                hess[i][j] = hess[j][i]
            if i > 0:  # the intercept is not shrunk
                grad[i] += l2 * beta[i]
                hess[i][i] += l2
        step = solve(hess, grad)
        beta = [b - s for b, s in zip(beta, step)]
        if max(abs(s) for s in step) < 1e-7:
            break
    return beta


def genuine(r):
    return r["category"].startswith("genuine")


def judged(r):
    """Files that reach the models: the gates (rate, length, near-silence) set the others aside."""
    if r["verdict"] == "ERROR" or not r.get("wall_hz"):
        return False
    reason = r.get("reason", "")
    return not any(g in reason for g in ("shorter than", "nearly silent", "sample rate"))


def weighted(rows, lossy_weight):
    ys = [0 if genuine(r) else 1 for r in rows]
    npos, nneg = sum(ys), len(ys) - sum(ys)
    ws = [1.0 / npos if y else lossy_weight / nneg for y in ys]
    scale = len(ys) / sum(ws)
    return ys, [w * scale for w in ws]


def quantile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else 0.0


def counted(gen, scan):
    """The genuine files of `gen` on which `scan`'s trace can count: a lattice's, those where it
    tested at least MIN_LATTICE_LINES lines (on fewer, its value says nothing and the trace does
    not count); all of them where none has that many, and for the grids."""
    key, least = dict(zip(SCANS, SUPPORT))[scan]
    if not key.endswith("_lines"):
        return gen
    return [r for r in gen if num(r, key) >= least] or gen


def trace_null(gen, scan):
    """The highest value of `scan` on a genuine file of the fit on which its trace can count."""
    return max(num(r, scan) for r in counted(gen, scan))


def fit_decision(rows):
    """Everything the decision needs, fitted on `rows`."""
    rows = [r for r in rows if judged(r)]
    gen = [r for r in rows if genuine(r)]
    params = {
        "trace": [TRACE_FACTOR * trace_null(gen, s) + TRACE_MARGIN for s in SCANS],
        "max_switched": quantile([num(r, "switched_share") for r in gen], SWITCHED_QUANTILE),
        "max_side_switched": quantile([num(r, "side_switched_share") for r in gen], SWITCHED_QUANTILE),
    }
    keep = [i for i, n in enumerate(INPUTS) if n not in CDDA_ONLY]
    lossy = [r for r in rows if genuine(r) or r["category"] not in NO_GRID]
    ys, ws = weighted(lossy, LOSSY_WEIGHT)
    beta = fit([[inputs(r)[i] for i in keep] for r in lossy], ys, ws)
    full = [0.0] * len(INPUTS)
    for i, b in zip(keep, beta[1:]):
        full[i] = b
    params["lossy"] = [beta[0]] + full
    # Genuine files against every decode, the hardest encodes weighing as much as all others.
    cdda = [r for r in rows if num(r, "hf_db") >= MIN_HF_DB]
    hard = sum(1 for r in cdda if r["category"] in HARD)
    easy = sum(1 for r in cdda if not genuine(r) and r["category"] not in HARD)
    ys, ws = weighted(cdda, 1.0)
    ws = [w * (1 if not y else (2 * hard / (hard + easy) if r["category"] in HARD else 2 * easy / (hard + easy)))
          for w, y, r in zip(ws, ys, cdda)]
    params["cdda"] = fit([inputs(r) for r in cdda], ys, ws)
    return params


def prob(beta, x):
    return sigmoid(beta[0] + sum(b * v for b, v in zip(beta[1:], x)))


def decide(r, params):
    """(verdict, percent, reason) as Decision.cpp's decide gives them, for a judged file."""
    x = inputs(r)
    p = prob(params["lossy"], x)
    if has_trace(r, params):
        return "MPEG", round(100 * max(p, MPEG_THRESHOLD)), ""
    weak = "the signs of a lossy source are too weak to be sure"
    if p >= 0.5:
        return "UNQUALIFIED", "", weak
    if num(r, "hf_db") < MIN_HF_DB and (num(r, "above_db") < MIN_ABOVE_DB or num(r, "high_tracking") < MIN_TRACKING):
        return "UNQUALIFIED", "", "too little high-frequency content to tell"
    if num(r, "switched_share") > params["max_switched"] or num(r, "side_switched_share") > params["max_side_switched"]:
        return "UNQUALIFIED", "", weak
    if (CUT_LO_HZ <= num(r, "wall_hz") <= CUT_HI_HZ and num(r, "high_tracking") < MIN_TRACKING) \
            or num(r, "cutoff_hz") < LOWPASS_HZ:
        return "UNQUALIFIED", "", CUT_REASON
    g = min(1 - p, 1 - prob(params["cdda"], x), MAX_CDDA)
    if num(r, "high_tracking") < MIN_TRACKING:
        g = min(g, UNPROVEN_CDDA)
    if g < MIN_CDDA:
        return "UNQUALIFIED", "", weak
    return "CDDA", round(100 * g), ""


def read(paths):
    rows = []
    for path in paths:
        for r in csv.DictReader(open(path, newline="")):
            r["set"] = os.path.basename(path)
            if not r.get("generator"):
                r["generator"] = re.match(r"[a-z]*", os.path.basename(r["file"])).group(0)
            rows.append(r)
    return rows


def constants(params, sources):
    """analyzer/DecisionModel.h: the fitted constants, intercept first, then one weight per input."""
    arr = lambda b: "{" + ", ".join(f"{v:.4f}" for v in b) + "}"
    return "\n".join([
        "#pragma once",
        "// Written by analyzer/eval/fit_model.py fit " + " ".join(sources) + "; do not edit by hand.",
        "// Inputs: " + ", ".join(INPUTS) + ".",
        "namespace km::analyzer::fitted {",
        f"inline constexpr double lossy[] = {arr(params['lossy'])};",
        f"inline constexpr double cdda[] = {arr(params['cdda'])};",
        "// Trace thresholds of the scans " + ", ".join(SCANS) + ".",
        f"inline constexpr double trace[] = {arr(params['trace'])};",
        f"inline constexpr double maxSwitched = {params['max_switched']:.6f};",
        f"inline constexpr double maxSideSwitched = {params['max_side_switched']:.6f};",
        "} // namespace km::analyzer::fitted",
        "",
    ])


def cpp_params(path):
    """The constants compiled into the analyzer (DecisionModel.h)."""
    text = open(path).read()
    nums = lambda name: [float(v) for v in re.findall(r"-?\d+\.\d+", re.search(rf" {name}(?:\[\])? = (.*);", text).group(1))]
    return {"lossy": nums("lossy"), "cdda": nums("cdda"), "trace": nums("trace"), "max_switched": nums("maxSwitched")[0],
            "max_side_switched": nums("maxSideSwitched")[0]}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "fit":
        rows = read(args)
        params = fit_decision(rows)
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, "..", "DecisionModel.h"), "w") as f:
            f.write(constants(params, [os.path.basename(a) for a in args]))
        print(constants(params, args))
        for s in SCANS:
            gen = sorted((num(r, s), r["generator"], r.get("path", r["file"]))
                         for r in counted([r for r in rows if judged(r) and genuine(r)], s))
            print(f"// highest genuine {s}:", ", ".join(f"{f} {v:.3f}" for v, g, f in gen[-3:]))
    elif mode == "heldout":
        keep = set()
        if args[0] == "--keep":
            keep, args = set(args[1].split(",")), args[2:]
        out, report, calib = args[0], read([args[1]]), read(args[2:])
        calib += [r for r in report if r["generator"] in keep]
        report = [r for r in report if r["generator"] not in keep]
        gens = sorted({r["generator"] for r in report})
        result = []
        for g in gens:
            params = fit_decision([r for r in report if r["generator"] != g] + calib)
            print(f"held out {g}: trace thresholds " + " ".join(f"{t:.3f}" for t in params["trace"]), file=sys.stderr)
            for r in report:
                if r["generator"] != g:
                    continue
                r = dict(r)
                if judged(r):
                    r["verdict"], r["percent"], r["reason"] = decide(r, params)
                result.append(r)
        keys = []
        for r in result:
            keys += [k for k in r if k not in keys]
        with open(out, "w", newline="") as f:
            w = csv.DictWriter(f, fieldnames=keys)
            w.writeheader()
            w.writerows(result)
        print(f"{len(result)} files decided held out by generator into {out}")
    elif mode == "check":
        here = os.path.dirname(os.path.abspath(__file__))
        params = cpp_params(os.path.join(here, "..", "DecisionModel.h"))
        rows = [r for r in read(args) if judged(r)]
        bad = [r for r in rows if decide(r, params)[0] != r["verdict"]]
        print(f"{len(bad)} of {len(rows)} verdicts differ")
        for r in bad[:10]:
            print("  ", r.get("path", r["file"]), r["verdict"], decide(r, params))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
