#!/usr/bin/env python3
"""Draws the Orlith Systems logo watermark of the diagram view: icons/orlith-logo.png.

A ring (the "O") around three linked blocks, in a muted slate blue on a transparent
background, so it reads as a watermark on the light diagram background. Pure Python
(zlib only); the output is the same on every run.

    python3 tools/logo/make_logo.py [output.png]
"""

import math
import os
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for anti-aliased edges
COLOUR = (70, 90, 130)
ALPHA = 150  # of 255 where fully covered

BLOCKS = [(92, 84, 72, 40), (72, 150, 52, 32), (134, 150, 52, 32)]  # x, y, w, h
LINKS = [((128, 124), (98, 150)), ((128, 124), (160, 150))]


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def covered(x, y):
    c = SIZE / 2
    r = math.hypot(x - c, y - c)
    if 100 <= r <= 118:  # the ring
        return True
    for bx, by, bw, bh in BLOCKS:
        inside = bx <= x <= bx + bw and by <= y <= by + bh
        hollow = bx + 5 < x < bx + bw - 5 and by + 5 < y < by + bh - 5
        if inside and not hollow:
            return True
    for a, b in LINKS:
        if segment_distance(x, y, a, b) <= 2.5:
            return True
    return False


def render():
    rows = []
    step = 1.0 / SAMPLES
    for y in range(SIZE):
        row = bytearray([0])  # filter type none
        for x in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if covered(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                        hits += 1
            alpha = round(ALPHA * hits / (SAMPLES * SAMPLES))
            row += bytes(COLOUR) + bytes([alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "icons", "orlith-logo.png")
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
           + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
