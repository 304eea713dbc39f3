#!/usr/bin/env python3
"""Draws the sample publication's small pictures into ../book (run once; the
PNGs are committed). Plain RGBA PNG writer: no dependencies beyond Python."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "book")


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]


def background(x, y):
    # Sky blue at the top to warm paper at the bottom.
    return mix([150, 190, 235, 255], [250, 240, 215, 255], y / 95)


def cover(x, y):
    # A sun over two hills.
    sky = mix([90, 150, 225, 255], [200, 225, 250, 255], y / 149)
    if math.hypot(x - 140, y - 50) < 24:
        return [255, 205, 60, 255]
    if y > 105 + 18 * math.sin(x / 30):
        return [70, 150, 80, 255]
    if y > 95 + 25 * math.sin(x / 45 + 2):
        return [110, 180, 100, 255]
    return sky


def leaf(x, y):
    # A leaf shape with a transparent surround and a soft edge.
    u, v = (x - 47.5) / 44, (y - 47.5) / 26
    r = u * u + v * v
    if r > 1:
        return [0, 0, 0, 0]
    alpha = 255 if r < 0.85 else 255 * (1 - r) / 0.15
    vein = abs(y - 47.5) < 1.2 and abs(x - 47.5) < 40
    return [40, 120, 50, alpha] if vein else [70, 170, 70, alpha]


def star(x, y):
    dx, dy = x - 31.5, y - 31.5
    angle = math.atan2(dy, dx) + math.pi / 2
    radius = 14 + 16 * (0.5 + 0.5 * math.cos(5 * angle))
    return [250, 200, 40, 255] if math.hypot(dx, dy) < radius else [0, 0, 0, 0]


def snapshot(colour):
    def draw(x, y):
        if 8 <= y <= 12 and 6 <= x <= 57:
            return [255, 255, 255, 255]
        return colour
    return draw


write_png("background.png", 128, 96, background)
write_png("cover.png", 200, 150, cover)
write_png("leaf.png", 96, 96, leaf)
write_png("star.png", 64, 64, star)
write_png("snap_page1.png", 64, 48, snapshot([90, 150, 225, 255]))
write_png("snap_page2.png", 64, 48, snapshot([70, 160, 80, 255]))
write_png("snap_page3.png", 64, 48, snapshot([230, 170, 50, 255]))
