#!/usr/bin/env python3
"""Fits the analyzer's logistic model on a measured calibration set.

usage: fit_model.py [--cdda] [--cv] CALIB.csv [GENUINE_WEIGHT [L2]]
CALIB.csv comes from `run_eval.py measure` (the analyzer's --features output, whose x_* columns
are the model inputs).

The lossy model (default): genuine files are the negatives, every lossy decode a positive.
Genuine files weigh GENUINE_WEIGHT (default 3) times more in total than the lossy ones, because
a false MPEG verdict is the costly error. The input x_hf is left out (weight 0).

The CDDA model (--cdda): genuine files against the hardest encodes only (MP3 320 kbps and V0,
AAC 256 kbps), in equal total weight unless GENUINE_WEIGHT says otherwise, on the files that
reach it (15-20 kHz band no more than 50 dB under 2-8 kHz). Its probability of genuine is what a
CDDA verdict reports; the fit prints how often files were genuine at each reported level.

--cv fits nothing to use: it predicts each generator (noise, midi, tim, speech, acoustic, loud)
with a model fitted on all the other files, for several L2 strengths, and prints the held-out log
loss (and, with --cdda, how often files were genuine at each level). That is how the L2 of
each model was chosen: a generator the fit never saw is what real collections bring.

Prints the model for Decision.cpp and the largest probabilities that genuine files got.
"""
import csv
import math
import re
import sys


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


def fit(xs, ys, ws, l2, iters=50):
    d = len(xs[0])
    beta = [0.0] * (d + 1)
    for _ in range(iters):
        grad = [0.0] * (d + 1)
        hess = [[0.0] * (d + 1) for _ in range(d + 1)]
        for x, y, w in zip(xs, ys, ws):
            row = [1.0] + x
            z = sum(b * v for b, v in zip(beta, row))
            p = 1 / (1 + math.exp(-max(-35, min(35, z))))
            g = w * (p - y)
            h = w * p * (1 - p)
            for i in range(d + 1):
                grad[i] += g * row[i]
                for j in range(i, d + 1):
                    hess[i][j] += h * row[i] * row[j]
        for i in range(d + 1):
            for j in range(i):
                hess[i][j] = hess[j][i]
            if i > 0:  # the intercept is not shrunk
                grad[i] += l2 * beta[i]
                hess[i][i] += l2
        step = solve(hess, grad)
        beta = [b - s for b, s in zip(beta, step)]
        if max(abs(s) for s in step) < 1e-8:
            break
    return beta


HARD = ("mp3_320", "mp3_v0", "aac_256")


def kind_of(row):
    """The generator a file came from (noise, midi, tim, speech, steep, ...): its name's letters."""
    return re.match(r"[a-z]*", row["file"]).group(0)


# The generators of full-band sources. The other kinds (steep and brick-wall masters, band-limited,
# dark, quiet, nearly mono) are properties the fit is taught on purpose and are always fitted on.
GENERATORS = ("noise", "midi", "tim", "speech", "acoustic", "loud")


def held_out(xs, ys, ws, rows, l2):
    """Leave one generator out: each generator's files (its genuine sources and their encodes)
    predicted by a model fitted on everything else. Returns the predictions (None for files
    never left out) and their log loss."""
    kinds = [k for k in GENERATORS if any(kind_of(r) == k for r in rows)]
    pred = [None] * len(rows)
    for k in kinds:
        fit_i = [i for i, r in enumerate(rows) if kind_of(r) != k]
        beta = fit([xs[i] for i in fit_i], [ys[i] for i in fit_i], [ws[i] for i in fit_i], l2)
        for i, r in enumerate(rows):
            if kind_of(r) == k:
                z = beta[0] + sum(b * v for b, v in zip(beta[1:], xs[i]))
                pred[i] = 1 / (1 + math.exp(-max(-35, min(35, z))))
    sel = [(p, y, w) for p, y, w in zip(pred, ys, ws) if p is not None]
    loss = -sum(w * math.log(max(1e-9, p if y else 1 - p)) for p, y, w in sel) / sum(w for _, _, w in sel)
    return pred, loss


def reliability(pred, ys, ws):
    """At each reported probability of genuine: files, weighted share genuine."""
    for lo, hi in ((0, .5), (.5, .8), (.8, .9), (.9, .95), (.95, .99), (.99, 1.01)):
        sel = [(w, y) for p, y, w in zip(pred, ys, ws) if p is not None and lo <= 1 - p < hi]
        if sel:
            share = sum(w for w, y in sel if not y) / sum(w for w, y in sel)
            print(f"  {lo:.2f}-{min(hi, 1):.2f}: {len(sel)} files, {share:.3f} genuine")


def main():
    args = sys.argv[1:]
    cdda = "--cdda" in args
    cv = "--cv" in args
    args = [a for a in args if a not in ("--cdda", "--cv")]
    path = args[0]
    gw = float(args[1]) if len(args) > 1 else (1.0 if cdda else 3.0)
    l2 = float(args[2]) if len(args) > 2 else 0.1
    # Files the gates set aside before the model (too short, near-silent, other rates) say
    # nothing about it; files the model itself left unqualified are kept.
    gated = ("shorter than", "nearly silent", "sample rate")
    rows = [r for r in csv.DictReader(open(path))
            if r["verdict"] != "ERROR" and not any(g in r.get("reason", "") for g in gated) and r.get("x_above")]
    if cdda:
        rows = [r for r in rows if (r["category"].startswith("genuine") or r["category"] in HARD)
                and float(r["hf_db"]) >= -50]
    names = [k for k in rows[0] if k.startswith("x_")]
    used = [n for n in names if cdda or n != "x_hf"]
    xs = [[float(r[n]) for n in used] for r in rows]
    ys = [0 if r["category"].startswith("genuine") else 1 for r in rows]
    npos, nneg = sum(ys), len(ys) - sum(ys)
    ws = [1.0 / npos if y else gw / nneg for y in ys]
    scale = len(ys) / sum(ws)
    ws = [w * scale for w in ws]
    if cv:
        for trial in (0.1, 1, 3, 10, 30, 100):
            pred, loss = held_out(xs, ys, ws, rows, trial)
            print(f"L2 {trial}: held-out log loss {loss:.4f}")
            if cdda:
                reliability(pred, ys, ws)
            else:
                top = max(p for p, y in zip(pred, ys) if p is not None and not y)
                hits = {}
                for p, y, r in zip(pred, ys, rows):
                    if y and p is not None:
                        hits.setdefault(r["category"] in HARD, []).append(p >= 0.9)
                print(f"  highest genuine {top:.3f}; lossy at 0.9 or more: hardest encodes "
                      f"{100 * sum(hits[True]) / len(hits[True]):.1f}%, others {100 * sum(hits[False]) / len(hits[False]):.1f}%")
        return
    beta = fit(xs, ys, ws, l2)
    full = dict(zip(used, beta[1:]))
    print(f"constexpr Model {'cddaModel' if cdda else 'lossyModel'} = {{{beta[0]:.4f}, {{"
          + ", ".join(f"{full.get(n, 0.0):.4f}" for n in names) + "}};")
    print("// inputs: " + ", ".join(n[2:] for n in names))
    probs = []
    for x, r in zip(xs, rows):
        z = beta[0] + sum(b * v for b, v in zip(beta[1:], x))
        probs.append((1 / (1 + math.exp(-z)), r))
    gen = sorted((p, r["category"] + "/" + r["file"]) for p, r in probs if r["category"].startswith("genuine"))
    print("highest genuine probabilities:", ", ".join(f"{n} {p:.3f}" for p, n in gen[-5:]))
    if cdda:
        print("on the fitted set, reported probability of genuine:")
        reliability([p for p, _ in probs], ys, ws)
        return
    for t in (0.5, 0.8, 0.9, 0.95, 0.98):
        cats = {}
        for p, r in probs:
            cats.setdefault(r["category"], []).append(p >= t)
        print(f"threshold {t}: " + " ".join(f"{c}={100 * sum(v) / len(v):.0f}%" for c, v in sorted(cats.items())))


if __name__ == "__main__":
    main()
