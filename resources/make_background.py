#!/usr/bin/env python3
"""Writes background.png, the texture under the windows' colour ramps.

The windows paint one-pixel ramp lines two pixels apart over this picture, so only every other row
of it shows: soft dark-blue clouds with a fine grain, in a 1-D palette so the file stays small.
Python's standard library only, and a fixed seed, so the same file comes out every time.

    python3 resources/make_background.py resources/background.png
"""
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 768, 546  # the main window at its wide width, in pixels
SEED = 20240611
LEVELS = 48
DARK = (4, 4, 34)  # palette ends: near the window colour RGB 0,0,64
LIGHT = (30, 30, 80)


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(rng, cell):
    """Random values on a grid of cell-sized squares, smoothly blended between grid points."""
    cols = WIDTH // cell + 2
    rows = HEIGHT // cell + 2
    grid = [[rng.random() for _ in range(cols)] for _ in range(rows)]
    out = []
    for y in range(HEIGHT):
        gy, fy = divmod(y / cell, 1.0)
        gy = int(gy)
        sy = smooth(fy)
        top, bottom = grid[gy], grid[gy + 1]
        row = []
        for x in range(WIDTH):
            gx, fx = divmod(x / cell, 1.0)
            gx = int(gx)
            sx = smooth(fx)
            a = top[gx] + (top[gx + 1] - top[gx]) * sx
            b = bottom[gx] + (bottom[gx + 1] - bottom[gx]) * sx
            row.append(a + (b - a) * sy)
        out.append(row)
    return out


def texture(rng):
    octaves = [(160, 0.5), (64, 0.28), (24, 0.14), (8, 0.08)]
    layers = [(value_noise(rng, cell), weight) for cell, weight in octaves]
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            clouds = sum(layer[y][x] * weight for layer, weight in layers)
            grain = (rng.random() - 0.5) * 0.18
            t = min(max((clouds - 0.5) * 1.6 + 0.5 + grain, 0.0), 1.0)
            row.append(min(int(t * LEVELS), LEVELS - 1))
        rows.append(bytes(row))
    return rows


def palette():
    colours = bytearray()
    for i in range(LEVELS):
        t = i / (LEVELS - 1)
        colours += bytes(round(d + (l - d) * t) for d, l in zip(DARK, LIGHT))
    return bytes(colours)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows):
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0)  # 8-bit palette indices
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette())
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_background.py OUTPUT.png")
    with open(sys.argv[1], "wb") as f:
        f.write(png(texture(random.Random(SEED))))


if __name__ == "__main__":
    main()
