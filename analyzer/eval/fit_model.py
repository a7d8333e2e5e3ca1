#!/usr/bin/env python3
"""Fits the analyzer's logistic model on a measured calibration set.

usage: fit_model.py CALIB.csv [GENUINE_WEIGHT [L2]]
CALIB.csv comes from `run_eval.py measure` (the analyzer's --features output, whose x_* columns
are the model inputs). Genuine files are the negatives, every lossy decode a positive. Genuine files weigh GENUINE_WEIGHT times
more in total than the lossy ones, because a false MPEG verdict is the costly error. Prints the
intercept and weights for Decision.cpp and the largest probability any genuine file got.
"""
import csv
import math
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


def main():
    path = sys.argv[1]
    gw = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    l2 = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    # Files the gates set aside before the model (too short, near-silent, other rates) say
    # nothing about it; files the model itself left unqualified are kept.
    gated = ("shorter than", "nearly silent", "sample rate")
    rows = [r for r in csv.DictReader(open(path))
            if r["verdict"] != "ERROR" and not any(g in r.get("reason", "") for g in gated) and r.get("x_above")]
    names = [k for k in rows[0] if k.startswith("x_")]
    xs = [[float(r[n]) for n in names] for r in rows]
    ys = [0 if r["category"].startswith("genuine") else 1 for r in rows]
    npos, nneg = sum(ys), len(ys) - sum(ys)
    ws = [1.0 / npos if y else gw / nneg for y in ys]
    scale = len(ys) / sum(ws)
    ws = [w * scale for w in ws]
    beta = fit(xs, ys, ws, l2)
    print(f"constexpr double intercept = {beta[0]:.4f};")
    print("constexpr double weights[] = {" + ", ".join(f"{b:.4f}" for b in beta[1:]) + "};")
    print("// inputs: " + ", ".join(n[2:] for n in names))
    probs = []
    for x, r in zip(xs, rows):
        z = beta[0] + sum(b * v for b, v in zip(beta[1:], x))
        probs.append((1 / (1 + math.exp(-z)), r))
    gen = sorted((p, r["category"] + "/" + r["file"]) for p, r in probs if r["category"].startswith("genuine"))
    print("highest genuine probabilities:", ", ".join(f"{n} {p:.3f}" for p, n in gen[-5:]))
    for t in (0.5, 0.8, 0.9, 0.95, 0.98):
        cats = {}
        for p, r in probs:
            cats.setdefault(r["category"], []).append(p >= t)
        print(f"threshold {t}: " + " ".join(f"{c}={100 * sum(v) / len(v):.0f}%" for c, v in sorted(cats.items())))


if __name__ == "__main__":
    main()
