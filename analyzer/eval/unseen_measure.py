#!/usr/bin/env python3
"""Measures an analyzer on the unseen check set and prints the targets, breakdowns and misses.

usage: unseen_measure.py ANALYZER SETDIR OUT.csv     run the analyzer on every file of the set
       unseen_measure.py --table OUT.csv             the tables of an earlier run
The set is what unseen_set.py writes (a manifest.csv with a chain per file); run_eval.py does the
running and the target table, this adds how the verdicts split by mastering chain and by encoder
setting, and lists every genuine file called MPEG and every lossy file called CDDA with its chain.
"""
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_eval  # noqa: E402

GENUINE_CHAIN = [
    ("level normal", lambda c: "level normal" in c),
    ("level quiet", lambda c: "level quiet" in c),
    ("level very quiet", lambda c: "level very quiet" in c),
    ("rendered at 44.1 kHz", lambda c: "render 44.1k" in c),
    ("resampled from 48/88.2/96 kHz", lambda c: "render 44.1k" not in c),
    ("limiter/compressor/soft clip/exciter", lambda c: "no dynamics" not in c),
    ("fade-out", lambda c: "fade-out" in c),
    ("no dither", lambda c: "no dither" in c),
    ("shaped dither", lambda c: any(d in c for d in ("lipshitz", "improved-e", "shibata"))),
    ("deliberate low-pass", lambda c: any(d in c for d in ("firequalizer", "lowpass=", "highshelf"))),
]
LOSSY_SETTING = [
    ("MP3 decoded by lame", lambda r: r["category"].startswith("mp3") and "decode lame" in r["chain"]),
    ("MP3 decoded by ffmpeg to 16-bit", lambda r: "decode ffmpeg-s16" in r["chain"]),
    ("MP3 with lame -m s", lambda r: " -m s;" in r["chain"]),
    ("MP3 with lame -q 0", lambda r: " -q 0;" in r["chain"]),
    ("AAC, default coder", lambda r: r["category"].startswith("aac") and "twoloop" not in r["chain"]),
    ("AAC, twoloop coder", lambda r: "twoloop" in r["chain"]),
    ("lossy of a quiet or very quiet source", lambda r: "quiet" in r["chain"].split("|")[0]),
    ("lossy of a normal-level source", lambda r: "level normal" in r["chain"].split("|")[0]),
]


def count(rs, verdict):
    return sum(r["verdict"] == verdict for r in rs)


def breakdown(out):
    rows = list(csv.DictReader(open(out)))
    genuine = [r for r in rows if r["category"].startswith("genuine")]
    lossy = [r for r in rows if not r["category"].startswith("genuine")]
    print()
    print("| genuine by chain element | files | CDDA | MPEG | could not qualify |")
    print("|---|---:|---:|---:|---:|")
    for label, test in GENUINE_CHAIN:
        rs = [r for r in genuine if test(r["chain"])]
        print(f"| {label} | {len(rs)} | {count(rs, 'CDDA')} | {count(rs, 'MPEG')} | {count(rs, 'UNQUALIFIED')} |")
    print()
    print("| lossy by encoder/decoder setting | files | MPEG | CDDA | could not qualify |")
    print("|---|---:|---:|---:|---:|")
    for label, test in LOSSY_SETTING:
        rs = [r for r in lossy if test(r)]
        print(f"| {label} | {len(rs)} | {count(rs, 'MPEG')} | {count(rs, 'CDDA')} | {count(rs, 'UNQUALIFIED')} |")
    print()
    print("Genuine files called MPEG:")
    for r in genuine:
        if r["verdict"] == "MPEG":
            print(f"  {r['path']} ({r['category']}) MPEG {r['percent']} %: {r['chain']}")
    print("Lossy files called CDDA:")
    for r in lossy:
        if r["verdict"] == "CDDA":
            print(f"  {r['path']} CDDA {r['percent']} %: {r['chain']}")
    for r in rows:
        if r["verdict"] == "ERROR":
            print(f"  error: {r['path']}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        out = sys.argv[2]
    elif len(sys.argv) == 4:
        out = sys.argv[3]
        run_eval.measure(sys.argv[1], sys.argv[2], out)
    else:
        sys.exit(__doc__)
    run_eval.targets(out)
    breakdown(out)


if __name__ == "__main__":
    main()
