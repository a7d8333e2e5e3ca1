#!/usr/bin/env python3
"""Writes a random but musical General MIDI file: a few melodic voices and a drum kit.

usage: midi_gen.py SEED SECONDS OUT.mid [STYLE]
The same seed always gives the same file, so corpora can be rebuilt exactly.
STYLE is "band" (the default: melodic voices and drums), "solo" (one instrument with rests),
"notes" (a few single notes left to ring out, long gaps between them) or "pad" (slow held
chords on strings, choirs, organs and synth pads, with swells).
"""
import random
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def sparse(rnd, style, total, tpq):
    """The events of the sparse styles: one instrument, or slow chords."""
    events = []
    root = rnd.randint(45, 62)
    scale = rnd.choice([[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 2, 4, 7, 9]])
    def note(deg):
        return max(21, min(108, root + scale[deg % len(scale)] + 12 * (deg // len(scale))))
    if style == "pad":
        progs = rnd.sample([19, 48, 49, 50, 51, 52, 53, 54, 88, 89, 90, 91, 92, 94, 95], rnd.randint(1, 2))
        for ch, prog in enumerate(progs):
            events.append((0, 0, bytes([0xC0 | ch, prog])))
            events.append((0, 0, bytes([0xB0 | ch, 10, rnd.randint(30, 98)])))
        t = 0
        while t < total:
            length = int(tpq * rnd.uniform(4, 12))
            deg = rnd.randrange(7)
            for ch in range(len(progs)):
                for c in (0, 2, 4) if rnd.random() < 0.7 else (0, 4, 7):
                    n = note(deg + c - 7 * ch)
                    events.append((t, 1, bytes([0x90 | ch, n, rnd.randint(40, 100)])))
                    events.append((t + length, 0, bytes([0x80 | ch, n, 0])))
                # a swell on the expression controller
                for k in range(8):
                    events.append((t + length * k // 8, 0, bytes([0xB0 | ch, 11, 40 + (80 * min(k, 8 - k)) // 4 % 88])))
            t += length
        return events
    prog = rnd.choice([0, 1, 4, 8, 9, 10, 11, 12, 13, 14, 24, 25, 26, 45, 46, 47, 104, 105, 107, 108, 112, 114]
                      + ([40, 41, 42, 56, 68, 71, 73, 79] if style == "solo" else [98, 112]))
    events.append((0, 0, bytes([0xC0, prog])))
    events.append((0, 0, bytes([0xB0, 7, rnd.randint(60, 127)])))
    events.append((0, 0, bytes([0xB0, 10, rnd.randint(34, 94)])))
    pedal = rnd.random() < 0.5
    if pedal:
        events.append((0, 0, bytes([0xB0, 64, 127])))
    t = int(tpq * rnd.uniform(0, 1))
    deg = rnd.randrange(7, 14)
    while t < total:
        if style == "notes":
            length = int(tpq * rnd.uniform(2, 10))
            gap = length + int(tpq * rnd.uniform(0, 8))
            vel = rnd.randint(25, 110)
        else:
            length = int(tpq * rnd.choice([0.25, 0.5, 0.5, 1, 1, 2, 3]))
            gap = length + (int(tpq * rnd.choice([0.5, 1, 2, 4])) if rnd.random() < 0.3 else 0)
            vel = rnd.randint(35, 115)
        deg = max(0, min(28, deg + rnd.choice([-3, -2, -1, -1, 1, 1, 2, 3, 4])))
        events.append((t, 1, bytes([0x90, note(deg), vel])))
        events.append((t + length, 0, bytes([0x80, note(deg), 0])))
        t += gap
    return events


def main():
    seed, seconds, path = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    style = sys.argv[4] if len(sys.argv) > 4 else "band"
    rnd = random.Random(seed)
    tpq = 480
    bpm = rnd.randint(80, 160)
    ticks_per_sec = tpq * bpm / 60.0
    total = int(seconds * ticks_per_sec)
    events = []  # (tick, order, bytes)
    if style != "band":
        write(path, sparse(rnd, style, total, tpq), total, tpq, bpm)
        return

    # Melodic voices: pianos, organs, guitars, strings, brass, synths.
    programs = rnd.sample([0, 1, 4, 6, 16, 19, 24, 25, 27, 29, 30, 33, 38, 40, 48, 50, 56, 61,
                           62, 65, 71, 73, 80, 81, 88, 90], rnd.randint(2, 4))
    root = rnd.randint(40, 55)
    scale = rnd.choice([[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10]])
    for ch, prog in enumerate(programs):
        events.append((0, 0, bytes([0xC0 | ch, prog])))
        events.append((0, 0, bytes([0xB0 | ch, 7, rnd.randint(70, 120)])))
        events.append((0, 0, bytes([0xB0 | ch, 10, rnd.randint(20, 108)])))
        step = rnd.choice([tpq // 4, tpq // 2, tpq, tpq * 2])
        octave = rnd.choice([0, 12, 24])
        t = 0
        while t < total:
            dur = step * rnd.choice([1, 1, 2, 3])
            if rnd.random() < 0.85:
                chord = [0] if rnd.random() < 0.6 else [0, 2, 4]
                deg = rnd.randrange(len(scale))
                for c in chord:
                    d = deg + c
                    note = root + octave + scale[d % len(scale)] + 12 * (d // len(scale))
                    note = max(21, min(108, note))
                    vel = rnd.randint(50, 120)
                    events.append((t, 1, bytes([0x90 | ch, note, vel])))
                    events.append((t + dur, 0, bytes([0x80 | ch, note, 0])))
            t += dur

    # Drums on channel 10: kick, snare, hats, cymbals (the cymbals carry the top octave).
    if rnd.random() < 0.9:
        eighth = tpq // 2
        hat = rnd.choice([42, 44, 46, 51, 59])
        t = 0
        n = 0
        while t < total:
            if n % 8 in (0, 5) and rnd.random() < 0.9:
                events.append((t, 1, bytes([0x99, 36, rnd.randint(90, 127)])))
            if n % 8 in (2, 6) and rnd.random() < 0.9:
                events.append((t, 1, bytes([0x99, 38, rnd.randint(80, 120)])))
            if rnd.random() < 0.8:
                events.append((t, 1, bytes([0x99, hat, rnd.randint(50, 110)])))
            if n % 32 == 0 and rnd.random() < 0.7:
                events.append((t, 1, bytes([0x99, rnd.choice([49, 52, 55, 57]), 110])))
            t += eighth
            n += 1
        # Drum notes need note-offs only for completeness.

    write(path, events, total, tpq, bpm)


def write(path, events, total, tpq, bpm):
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    tempo = int(60_000_000 / bpm)
    track += vlq(0) + b"\xFF\x51\x03" + tempo.to_bytes(3, "big")
    last = 0
    for tick, _, data in events:
        tick = min(tick, total)
        track += vlq(tick - last) + data
        last = tick
    track += vlq(tpq) + b"\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


if __name__ == "__main__":
    main()
