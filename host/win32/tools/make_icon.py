#!/usr/bin/env python3
"""Draws the application icon and writes it as a Windows .ico file.

The icon holds the sizes 16, 24, 32, 48, 64, 128 and 256 pixels in 32-bit colour (BGRA with
alpha); the small sizes are stored as bitmaps, 128 and 256 as PNG, as Windows expects.
Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4


def coverage_sample(u, v):
    """RGBA of the design at (u, v) in 0..1: a rounded dark tile with a warm light beam."""
    # Rounded square tile.
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r:
        return (0.0, 0.0, 0.0, 0.0)
    # Background: deep blue to violet gradient.
    t = v
    col = (0.10 + 0.12 * t, 0.12 + 0.02 * t, 0.28 + 0.20 * t)
    # Beam: a cone from the lamp at the top to the floor.
    lamp = (0.5, 0.22)
    spread = 0.16 + 0.45 * max(v - lamp[1], 0.0)
    if v > lamp[1] and abs(u - lamp[0]) < spread:
        edge = 1.0 - abs(u - lamp[0]) / spread
        glow = min(1.0, edge * 1.6) * (0.55 + 0.45 * (1.0 - v))
        col = tuple(c * (1 - glow) + w * glow for c, w in zip(col, (1.0, 0.78, 0.36)))
    # Lamp head.
    if math.hypot(u - lamp[0], v - lamp[1]) < 0.13:
        col = (1.0, 0.93, 0.75)
    return (col[0], col[1], col[2], 1.0)


def render(size):
    """Rows of (r, g, b, a) bytes, top row first."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) / size
                    v = (y + (sy + 0.5) / n) / size
                    r, g, b, a = coverage_sample(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a > 0:
                px = tuple(int(round(255 * c / acc[3])) for c in acc[:3])
            else:
                px = (0, 0, 0)
            row.append((px[0], px[1], px[2], int(round(255 * a))))
        rows.append(row)
    return rows


def bitmap_entry(rows, size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append(png_entry(rows, size) if size >= 128 else bitmap_entry(rows, size))
    out = bytearray(struct.pack("<HHH", 0, 1, len(SIZES)))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
