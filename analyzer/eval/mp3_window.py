#!/usr/bin/env python3
"""Measures the window of MPEG-1 audio's polyphase filterbank and writes analyzer/Mp3Window.inc.

usage: mp3_window.py [OUT.inc]

Every MPEG-1 audio decoder (Layers I-III) builds its output with the same 32-band synthesis
filterbank: band k of a band sample adds D[n] cos((2k+1)(n+16)pi/64) to output sample n, n < 512.
This script writes Layer I frames (the simplest of the three bitstreams: 4-bit allocations,
6-bit scale factors, plain sample codes) in which one band sample of one band is non-zero,
decodes them with ffmpeg's floating-point Layer I decoder, and solves each output sample for
D[n] over the 32 bands' responses (least squares; the taps n = 16 + 32m have no cosine to
measure them by and are 0). The MP3 scans analyse with the time-reversed window, the matched
filter of the decoder's synthesis, which undoes it to within about -85 dB.
"""
import os
import subprocess
import sys

import numpy as np

FRAME_BYTES = 484  # 448 kbps at 44.1 kHz, no padding: 12 * 448000 / 44100 slots of 4 bytes
ZERO_CODE, ONE_CODE = 7, 15  # with 4-bit samples: the codes of 0 and of 16/15 of the scale


def frame(band, impulse_at):
    bits = []

    def put(value, width):
        bits.extend((value >> i) & 1 for i in range(width - 1, -1, -1))

    # sync, MPEG-1, Layer I, no CRC, 448 kbps, 44.1 kHz, no padding, private 0, mono, 0, no
    # copyright, copy, no emphasis
    for value, width in ((0xFFF, 12), (1, 1), (3, 2), (1, 1), (14, 4), (0, 2), (0, 1), (0, 1), (3, 2), (0, 2),
                         (0, 1), (0, 1), (0, 2)):
        put(value, width)
    for sb in range(32):
        put(3 if sb == band else 0, 4)  # 4-bit samples in the one band, none elsewhere
    put(12, 6)  # its scale factor, well below full scale
    for s in range(12):
        put(ONE_CODE if s == impulse_at else ZERO_CODE, 4)
    bits += [0] * (FRAME_BYTES * 8 - len(bits))
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def response(band):
    """The decoder's output for one band sample in `band` (the first sample of the third frame)."""
    silent = frame(band, -1)
    stream = silent + silent + frame(band, 0) + silent + silent + silent
    r = subprocess.run(["ffmpeg", "-v", "error", "-f", "mp3", "-c:a", "mp1float", "-i", "-", "-f", "f32le",
                        "-c:a", "pcm_f32le", "-"], input=stream, capture_output=True, check=True)
    y = np.frombuffer(r.stdout, dtype="<f4").astype(np.float64)
    return y[768:768 + 512]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "Mp3Window.inc")
    g = np.array([response(k) for k in range(32)])
    n = np.arange(512)
    m = np.cos(np.outer(2 * np.arange(32) + 1, n + 16) * np.pi / 64)
    weight = (m * m).sum(axis=0)
    d = np.where(weight > 1e-9, (m * g).sum(axis=0) / np.maximum(weight, 1e-9), 0.0)
    residual = np.sqrt(((g - m * d) ** 2).sum() / (g ** 2).sum())
    if residual > 1e-4:
        sys.exit(f"the responses are not one cosine-modulated window (residual {residual:.2e})")
    # The taps are whole multiples of the smallest one (the standard gives them in units of
    # 2^-16): snapped to those, the table is exact rather than measured to float precision.
    unit = np.abs(d[np.abs(d) > 1e-7 * np.abs(d).max()]).min()
    units = np.round(d / unit)
    worst = np.abs(d / unit - units).max()
    if worst > 0.25:
        sys.exit(f"the taps are not whole multiples of the smallest one (off by {worst:.2f})")
    with open(out, "w") as f:
        f.write("// Written by analyzer/eval/mp3_window.py (measured from ffmpeg's Layer I decoder); do not edit.\n")
        f.write("// The synthesis window of MPEG-1 audio, D[0..511], in units of its smallest tap; the\n")
        f.write(f"// cosine fit left {residual:.1e} of the responses, and snapping to whole units moved none by more than {worst:.2f}.\n")
        for i in range(0, 512, 8):
            f.write("   " + "".join(f" {int(v)}," for v in units[i:i + 8]) + "\n")
    print(f"wrote {out}: residual {residual:.2e}, snapped by at most {worst:.3f} units of {unit:.4g}")


if __name__ == "__main__":
    main()
