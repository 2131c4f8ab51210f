#!/usr/bin/env python3
"""Draws the station's icon, resources/Wardmere.png (128 x 128, RGBA): a teal rounded square
holding a white cross whose centre is a lens, the station's eye at the bedside. Standard
library only; run it again after changing the drawing and commit the picture."""
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for smooth edges
TEAL = (23, 96, 122)
WHITE = (255, 255, 255)


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, SIZE - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour at a point (None outside the mark)."""
    if not inside_rounded_square(x, y, 4, 26):
        return None
    c = SIZE / 2
    arm, reach = 15, 42
    in_cross = (abs(x - c) <= arm and abs(y - c) <= reach) or (abs(y - c) <= arm and abs(x - c) <= reach)
    d2 = (x - c) ** 2 + (y - c) ** 2
    if d2 <= 6 ** 2:
        return WHITE  # the lens's highlight
    if d2 <= 11 ** 2:
        return TEAL  # the lens
    return WHITE if in_cross else TEAL


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if colour:
                r += colour[0]
                g += colour[1]
                b += colour[2]
                a += 1
    if a == 0:
        return (0, 0, 0, 0)
    return (r // a, g // a, b // a, a * 255 // (SAMPLES * SAMPLES))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Wardmere.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
