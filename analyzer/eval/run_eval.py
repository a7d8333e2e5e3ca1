#!/usr/bin/env python3
"""Accuracy harness: runs the analyzer over a corpus set and prints the accuracy table.

usage:
  run_eval.py measure ANALYZER SETDIR OUT.csv   run the analyzer (with --features) on every file
  run_eval.py table OUT.csv                     print the table of verdicts by category
  run_eval.py targets HELDOUT.csv               print the target table from held-out verdicts
                                                (fit_model.py --heldout writes that file)

A set with a manifest.csv (columns path,category,generator,source,chain,band,rms_dbfs,seconds;
paths relative to the set) is measured file by file from it, and the manifest's columns are
carried into the CSV (its rms_dbfs as manifest_rms_dbfs, beside the analyzer's own).
Otherwise every WAV under SETDIR is measured: the category of a file is its folder name
(genuine_full, mp3_320, aac_128, ...); in a folder that is not a category (the flat held-out
check, whose files are named g9001.wav, g9001_mp3_320.wav, gs1_aac_192.wav, ...) it comes from
the file name instead, and the generator is the file name's leading letters (noise, midi, tim,
speech, ...). The analyzer runs at most 7 at a time (the machine is shared).
"""
import concurrent.futures as cf
import csv
import os
import re
import subprocess
import sys

VERDICT = re.compile(r"^This track looks like (CDDA|MPEG) with probability (\d+)%$")


def analyse(analyzer, path):
    r = subprocess.run([analyzer, "-mS0", "--features", "--no-progress", path],
                       capture_output=True, text=True)
    row = {}
    lines = [l for l in r.stdout.splitlines() if l.strip()]
    for l in lines[:-1]:
        if "=" in l:
            k, v = l.split("=", 1)
            row[k] = v
    last = lines[-1] if lines else ""
    m = VERDICT.match(last)
    if m:
        row["verdict"], row["percent"] = m.group(1), m.group(2)
    elif last.startswith("Could not qualify"):
        row["verdict"], row["percent"] = "UNQUALIFIED", ""
        row["reason"] = last.split(":", 1)[-1].strip()
    else:
        row["verdict"], row["percent"] = "ERROR", ""
    row["category"] = category_of(path)
    row["file"] = os.path.basename(path)
    return row


FLAT = re.compile(r"^[a-z]+\d+(?:_(mp3|aac)_([a-z0-9]+?)(?:ff)?)?\.wav$")


def category_of(path):
    folder = os.path.basename(os.path.dirname(path))
    if folder in ORDER:
        return folder
    m = FLAT.match(os.path.basename(path))
    if not m:
        return folder
    return f"{m.group(1)}_{m.group(2)}" if m.group(1) else "genuine_full"


def source_kind(name):
    return re.match(r"[a-z]*", name).group(0)


def manifest_of(setdir):
    """The manifest's rows, each with the path made absolute; None without a manifest."""
    path = os.path.join(setdir, "manifest.csv")
    if not os.path.isfile(path):
        return None
    rows = []
    for r in csv.DictReader(open(path, newline="")):
        r = dict(r)
        if "rms_dbfs" in r:
            r["manifest_rms_dbfs"] = r.pop("rms_dbfs")
        r["abspath"] = os.path.join(setdir, r["path"])
        rows.append(r)
    return rows


def measure(analyzer, setdir, out):
    listed = manifest_of(setdir)
    if listed is None:
        paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(setdir) for f in fs if f.endswith(".wav"))
        listed = [{"abspath": p, "generator": source_kind(os.path.basename(p))} for p in paths]

    def one(entry):
        row = analyse(analyzer, entry["abspath"])
        for k, v in entry.items():
            if k != "abspath":
                row[k] = v
        return row

    with cf.ThreadPoolExecutor(max_workers=min(7, os.cpu_count() or 1)) as ex:
        rows = list(ex.map(one, listed))
    keys = ["category", "generator", "file", "verdict", "percent", "reason"]
    for r in rows:
        for k in r:
            if k not in keys:
                keys.append(k)
    with open(out, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=keys)
        w.writeheader()
        w.writerows(rows)
    print(f"{len(rows)} files measured into {out}")


ORDER = ["genuine_full", "genuine_tim", "genuine_speech", "genuine_acoustic", "genuine_loud", "genuine_steep", "genuine_wall", "genuine_limited", "genuine_dark", "genuine_quiet", "genuine_mono",
         "genuine_short", "genuine_silent", "mp3_96", "mp3_128", "mp3_160", "mp3_192", "mp3_224", "mp3_256",
         "mp3_v2", "mp3_v5", "mp3_320", "mp3_v0", "aac_128", "aac_192", "aac_256"]


def table(csvpath):
    rows = list(csv.DictReader(open(csvpath)))
    cats = {}
    for r in rows:
        cats.setdefault(r["category"], []).append(r)
    print("| category | files | CDDA | MPEG | could not qualify | error |")
    print("|---|---:|---:|---:|---:|---:|")
    for c in ORDER + sorted(set(cats) - set(ORDER)):
        rs = cats.get(c, [])
        if not rs:
            continue
        n = len(rs)
        count = {v: sum(1 for r in rs if r["verdict"] == v) for v in ("CDDA", "MPEG", "UNQUALIFIED", "ERROR")}
        cell = lambda v: f"{count[v]} ({100.0 * count[v] / n:.1f}%)"
        print(f"| {c} | {n} | {cell('CDDA')} | {cell('MPEG')} | {cell('UNQUALIFIED')} | {cell('ERROR')} |")
    # Summary rows, one per accuracy target.
    def share(pred, cs):
        rs = [r for c in cs for r in cats.get(c, [])]
        k = sum(1 for r in rs if pred(r))
        return f"{k}/{len(rs)} ({100.0 * k / max(1, len(rs)):.1f}%)"
    mpeg = lambda r: r["verdict"] == "MPEG"
    cdda = lambda r: r["verdict"] == "CDDA"
    print()
    print("| summary | measured |")
    print("|---|---:|")
    full = ['genuine_full', 'genuine_tim', 'genuine_speech', 'genuine_acoustic', 'genuine_loud', 'genuine_steep']
    print(f"| genuine full-band called MPEG (false positive) | {share(mpeg, full)} |")
    print(f"| genuine full-band called CDDA | {share(cdda, full)} |")
    print(f"| genuine with a 19-20.8 kHz wall called MPEG | {share(mpeg, ['genuine_steep'])} |")
    print(f"| genuine band-limited/dark/quiet/mono called MPEG | "
          f"{share(mpeg, ['genuine_limited', 'genuine_dark', 'genuine_quiet', 'genuine_mono', 'genuine_short', 'genuine_silent'])} |")
    print(f"| genuine with a 14.5-18.8 kHz brick wall called MPEG | {share(mpeg, ['genuine_wall'])} |")
    print(f"| MP3 CBR <= 256 kbps, VBR V2/V5 detected | "
          f"{share(mpeg, ['mp3_96', 'mp3_128', 'mp3_160', 'mp3_192', 'mp3_224', 'mp3_256', 'mp3_v2', 'mp3_v5'])} |")
    print(f"| MP3 320 kbps and V0 detected | {share(mpeg, ['mp3_320', 'mp3_v0'])} |")
    print(f"| AAC <= 192 kbps detected | {share(mpeg, ['aac_128', 'aac_192'])} |")
    print(f"| AAC 256 kbps detected | {share(mpeg, ['aac_256'])} |")
    # The hard rows by source kind: where the high-bitrate encodes are missed.
    kinds = sorted({source_kind(r["file"]) for c in ("mp3_320", "mp3_v0", "aac_256") for r in cats.get(c, [])})
    if len(kinds) > 1:
        print()
        print("| source kind | " + " | ".join(f"{c} detected" for c in ("mp3_320", "mp3_v0", "aac_256")) + " |")
        print("|---|---:|---:|---:|")
        for k in kinds:
            cells = []
            for c in ("mp3_320", "mp3_v0", "aac_256"):
                rs = [r for r in cats.get(c, []) if source_kind(r["file"]) == k]
                n = sum(1 for r in rs if mpeg(r))
                cells.append(f"{n}/{len(rs)}" if rs else "-")
            print(f"| {k} | " + " | ".join(cells) + " |")
    # How well the reported probability matches what the verdict turned out to be.
    print()
    print("| verdict, reported probability | files | verdict right |")
    print("|---|---:|---:|")
    for verdict in ("CDDA", "MPEG"):
        for lo, hi in ((0, 50), (50, 80), (80, 90), (90, 95), (95, 99), (99, 101)):
            rs = [r for r in rows if r["verdict"] == verdict and lo <= int(r["percent"] or -1) < hi]
            if not rs:
                continue
            right = sum(1 for r in rs if r["category"].startswith("genuine") == (verdict == "CDDA"))
            top = "100" if hi == 101 else str(hi - 1)
            print(f"| {verdict} {lo}-{top}% | {len(rs)} | {right} ({100.0 * right / len(rs):.1f}%) |")
    dec = {}
    for r in rows:
        for tag in ("_ffs16", "_fldither"):
            if r["file"].endswith(tag + ".wav"):
                dec.setdefault(tag, []).append(r)
    for tag, rs in sorted(dec.items()):
        k = sum(1 for r in rs if mpeg(r))
        name = {"_ffs16": "ffmpeg to 16-bit", "_fldither": "ffmpeg to float, dithered by sox"}[tag]
        print(f"| MP3 128/320/V0 decoded with {name}, detected | {k}/{len(rs)} ({100.0 * k / len(rs):.1f}%) |")


def upper_bound(k, n, confidence=0.95):
    """One-sided Clopper-Pearson upper bound of a proportion seen k times in n."""
    if n == 0:
        return 1.0
    if k >= n:
        return 1.0

    def cdf(p):  # P(X <= k) for X ~ Binomial(n, p)
        total, term = 0.0, (1 - p) ** n
        for i in range(k + 1):
            total += term
            term *= (n - i) / (i + 1) * p / (1 - p) if p < 1 else 0
        return total

    lo, hi = k / n, 1.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if cdf(mid) > 1 - confidence:
            lo = mid
        else:
            hi = mid
    return hi


def targets(csvpath):
    """The issue's target table over a manifest set, from held-out verdicts."""
    rows = list(csv.DictReader(open(csvpath)))
    def pick(pred):
        return [r for r in rows if pred(r["category"])]
    def cell(rs, verdict):
        k = sum(1 for r in rs if r["verdict"] == verdict)
        return k, len(rs), f"{k}/{len(rs)} ({100.0 * k / max(1, len(rs)):.1f}%)"
    mp3_low = {"mp3_96", "mp3_128", "mp3_160", "mp3_192", "mp3_224", "mp3_256", "mp3_v2", "mp3_v5"}
    other = lambda c: c.startswith("vorbis") or c.startswith("opus")
    full = pick(lambda c: c == "genuine_full")
    k, n, text = cell(full, "MPEG")
    print("| category | target | held out |")
    print("|---|---|---:|")
    print(f"| genuine full-band called MPEG, pooled | <= 0.3 % | {text}, 95 % upper bound {100 * upper_bound(k, n):.2f} % |")
    print(f"| genuine full-band called CDDA | >= 97 % | {cell(full, 'CDDA')[2]} |")
    print(f"| genuine band-limited called MPEG | 0 | {cell(pick(lambda c: c.startswith('genuine') and c != 'genuine_full'), 'MPEG')[2]} |")
    print(f"| MP3 CBR <= 256 kbps, V2, V5 detected (MPEG) | >= 99 % | {cell(pick(lambda c: c in mp3_low), 'MPEG')[2]} |")
    print(f"| MP3 320 kbps + V0 detected | >= 97 % | {cell(pick(lambda c: c in ('mp3_320', 'mp3_v0')), 'MPEG')[2]} |")
    print(f"| AAC <= 192 kbps detected | >= 97 % | {cell(pick(lambda c: c in ('aac_128', 'aac_192')), 'MPEG')[2]} |")
    print(f"| AAC 256 kbps detected | >= 90 % | {cell(pick(lambda c: c == 'aac_256'), 'MPEG')[2]} |")
    print(f"| Vorbis and Opus decodes called CDDA | <= 25 % | {cell(pick(other), 'CDDA')[2]} |")
    lossy = pick(lambda c: not c.startswith("genuine"))
    sure = [r for r in lossy if r["verdict"] == "CDDA" and int(r["percent"] or 0) >= 90]
    print(f"| any lossy decode called CDDA at >= 90 % | none | {len(sure)} of {len(lossy)} |")
    print()
    print("| category | files | CDDA | MPEG | could not qualify | error |")
    print("|---|---:|---:|---:|---:|---:|")
    cats = sorted({r["category"] for r in rows}, key=lambda c: (not c.startswith("genuine"), c))
    for c in cats:
        rs = pick(lambda x: x == c)
        counts = [sum(1 for r in rs if r["verdict"] == v) for v in ("CDDA", "MPEG", "UNQUALIFIED", "ERROR")]
        cells = " | ".join(f"{k} ({100.0 * k / len(rs):.1f}%)" for k in counts)
        print(f"| {c} | {len(rs)} | {cells} |")
    print()
    print("| verdict, reported probability | files | verdict right |")
    print("|---|---:|---:|")
    for verdict in ("CDDA", "MPEG"):
        for lo, hi in ((50, 80), (80, 90), (90, 95), (95, 99), (99, 101)):
            rs = [r for r in rows if r["verdict"] == verdict and lo <= int(r["percent"] or -1) < hi]
            if rs:
                right = sum(1 for r in rs if r["category"].startswith("genuine") == (verdict == "CDDA"))
                top = "100" if hi == 101 else str(hi - 1)
                print(f"| {verdict} {lo}-{top}% | {len(rs)} | {right} ({100.0 * right / len(rs):.1f}%) |")
    print()
    print("| generator (held out) | genuine | called MPEG | called CDDA | decodes | detected | lossy called CDDA |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for g in sorted({r.get("generator", "") for r in rows}):
        rs = [r for r in rows if r.get("generator", "") == g]
        gen = [r for r in rs if r["category"].startswith("genuine")]
        dec = [r for r in rs if not r["category"].startswith("genuine") and not other(r["category"])]
        oth = [r for r in rs if not r["category"].startswith("genuine")]
        print(f"| {g} | {len(gen)} | {sum(r['verdict'] == 'MPEG' for r in gen)} | "
              f"{sum(r['verdict'] == 'CDDA' for r in gen)} | {len(dec)} | {sum(r['verdict'] == 'MPEG' for r in dec)} | "
              f"{sum(r['verdict'] == 'CDDA' for r in oth)} |")


if __name__ == "__main__":
    if sys.argv[1] == "measure":
        measure(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "table":
        table(sys.argv[2])
    elif sys.argv[1] == "targets":
        targets(sys.argv[2])
    else:
        sys.exit(__doc__)
