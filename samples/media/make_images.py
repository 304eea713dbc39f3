#!/usr/bin/env python3
"""Draws every picture of the sample publication into ../book and then its
page thumbnails: each page as the framework shows it, drawn by the project's
own page runner (tools/pagerun) from the packed book, scaled down.

Run it after changing a drawing or a page layout; the PNGs are committed.
The pictures need nothing beyond Python: the drawing goes through the
system's Cairo library (the one the project links) by ctypes, and text uses
the DejaVu fonts. The thumbnails need a build of the project's tools.
Pictures are drawn at the size the pages show them on the 1024 x 768 tablet
screen, so nothing is scaled up on the screen.

  make_images.py            draw the pictures, then the thumbnails
  make_images.py --snaps    only the thumbnails (after changing a page)
  --build DIR               the build whose pagerun and bookpack draw the
                            thumbnails (default: build/default, else
                            build/asan; build those two targets first)
"""
import ctypes
import ctypes.util
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

BOOK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "book"))
PAGES = os.path.join(BOOK, "pages")
SANS = "DejaVu Sans"
SERIF = "DejaVu Serif"

_lib = ctypes.util.find_library("cairo")
if not _lib:
    sys.exit("make_images.py: the Cairo library is missing (install libcairo2)")
C = ctypes.CDLL(_lib)
_d = ctypes.c_double
_p = ctypes.c_void_p
for name, args, res in [
    ("cairo_image_surface_create", [ctypes.c_int, ctypes.c_int, ctypes.c_int], _p),
    ("cairo_image_surface_create_from_png", [ctypes.c_char_p], _p),
    ("cairo_image_surface_get_width", [_p], ctypes.c_int),
    ("cairo_image_surface_get_height", [_p], ctypes.c_int),
    ("cairo_surface_status", [_p], ctypes.c_int),
    ("cairo_surface_write_to_png", [_p, ctypes.c_char_p], ctypes.c_int),
    ("cairo_surface_destroy", [_p], None),
    ("cairo_create", [_p], _p),
    ("cairo_destroy", [_p], None),
    ("cairo_save", [_p], None),
    ("cairo_restore", [_p], None),
    ("cairo_translate", [_p, _d, _d], None),
    ("cairo_scale", [_p, _d, _d], None),
    ("cairo_rotate", [_p, _d], None),
    ("cairo_set_source_rgba", [_p, _d, _d, _d, _d], None),
    ("cairo_set_source", [_p, _p], None),
    ("cairo_set_source_surface", [_p, _p, _d, _d], None),
    ("cairo_set_line_width", [_p, _d], None),
    ("cairo_set_line_cap", [_p, ctypes.c_int], None),
    ("cairo_set_line_join", [_p, ctypes.c_int], None),
    ("cairo_new_path", [_p], None),
    ("cairo_new_sub_path", [_p], None),
    ("cairo_move_to", [_p, _d, _d], None),
    ("cairo_line_to", [_p, _d, _d], None),
    ("cairo_curve_to", [_p, _d, _d, _d, _d, _d, _d], None),
    ("cairo_arc", [_p, _d, _d, _d, _d, _d], None),
    ("cairo_rectangle", [_p, _d, _d, _d, _d], None),
    ("cairo_close_path", [_p], None),
    ("cairo_fill", [_p], None),
    ("cairo_fill_preserve", [_p], None),
    ("cairo_stroke", [_p], None),
    ("cairo_clip", [_p], None),
    ("cairo_paint", [_p], None),
    ("cairo_paint_with_alpha", [_p, _d], None),
    ("cairo_pattern_create_linear", [_d, _d, _d, _d], _p),
    ("cairo_pattern_create_radial", [_d, _d, _d, _d, _d, _d], _p),
    ("cairo_pattern_add_color_stop_rgba", [_p, _d, _d, _d, _d, _d], None),
    ("cairo_pattern_destroy", [_p], None),
    ("cairo_select_font_face", [_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int], None),
    ("cairo_set_font_size", [_p, _d], None),
    ("cairo_show_text", [_p, ctypes.c_char_p], None),
    ("cairo_text_path", [_p, ctypes.c_char_p], None),
]:
    f = getattr(C, name)
    f.argtypes = args
    f.restype = res


class TextExtents(ctypes.Structure):
    _fields_ = [(n, _d) for n in ("x_bearing", "y_bearing", "width", "height", "x_advance", "y_advance")]


C.cairo_text_extents.argtypes = [_p, ctypes.c_char_p, ctypes.POINTER(TextExtents)]
C.cairo_text_extents.restype = None

ARGB32 = 0


def rgb(hex_text, a=1.0):
    v = int(hex_text.lstrip("#"), 16)
    return ((v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, a)


class Canvas:
    """One picture: a transparent ARGB surface and its drawing context."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.s = C.cairo_image_surface_create(ARGB32, width, height)
        self.c = C.cairo_create(self.s)

    # Paths and paint.
    def colour(self, col):
        C.cairo_set_source_rgba(self.c, *col)

    def linear(self, x0, y0, x1, y1, stops):
        p = C.cairo_pattern_create_linear(x0, y0, x1, y1)
        for offset, col in stops:
            C.cairo_pattern_add_color_stop_rgba(p, offset, *col)
        C.cairo_set_source(self.c, p)
        C.cairo_pattern_destroy(p)

    def radial(self, cx, cy, r0, r1, stops):
        p = C.cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1)
        for offset, col in stops:
            C.cairo_pattern_add_color_stop_rgba(p, offset, *col)
        C.cairo_set_source(self.c, p)
        C.cairo_pattern_destroy(p)

    def rect(self, x, y, w, h):
        C.cairo_rectangle(self.c, x, y, w, h)

    def rounded(self, x, y, w, h, r):
        C.cairo_new_sub_path(self.c)
        C.cairo_arc(self.c, x + w - r, y + r, r, -math.pi / 2, 0)
        C.cairo_arc(self.c, x + w - r, y + h - r, r, 0, math.pi / 2)
        C.cairo_arc(self.c, x + r, y + h - r, r, math.pi / 2, math.pi)
        C.cairo_arc(self.c, x + r, y + r, r, math.pi, 1.5 * math.pi)
        C.cairo_close_path(self.c)

    def circle(self, x, y, r):
        C.cairo_new_sub_path(self.c)
        C.cairo_arc(self.c, x, y, r, 0, 2 * math.pi)

    def ellipse(self, x, y, rx, ry, angle=0.0):
        C.cairo_save(self.c)
        C.cairo_translate(self.c, x, y)
        C.cairo_rotate(self.c, angle)
        C.cairo_scale(self.c, rx, ry)
        C.cairo_new_sub_path(self.c)
        C.cairo_arc(self.c, 0, 0, 1, 0, 2 * math.pi)
        C.cairo_restore(self.c)

    def polygon(self, points):
        C.cairo_move_to(self.c, *points[0])
        for p in points[1:]:
            C.cairo_line_to(self.c, *p)
        C.cairo_close_path(self.c)

    def fill(self, col=None):
        if col:
            self.colour(col)
        C.cairo_fill(self.c)

    def stroke(self, col, width):
        self.colour(col)
        C.cairo_set_line_width(self.c, width)
        C.cairo_set_line_cap(self.c, 1)
        C.cairo_set_line_join(self.c, 1)
        C.cairo_stroke(self.c)

    def fill_stroke(self, fill, line, width):
        self.colour(fill)
        C.cairo_fill_preserve(self.c)
        self.stroke(line, width)

    def star_path(self, cx, cy, outer, inner, points=5, turn=-math.pi / 2):
        pts = []
        for k in range(points * 2):
            r = outer if k % 2 == 0 else inner
            a = turn + k * math.pi / points
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts)

    # Text: one line, or several lines centred on a point.
    def font(self, size, family=SANS, bold=False, italic=False):
        C.cairo_select_font_face(self.c, family.encode(), 1 if italic else 0, 1 if bold else 0)
        C.cairo_set_font_size(self.c, size)
        self.size = size

    def measure(self, text):
        e = TextExtents()
        C.cairo_text_extents(self.c, text.encode(), ctypes.byref(e))
        return e

    def text(self, x, y, text, col, align="left"):
        e = self.measure(text)
        if align == "center":
            x -= e.x_advance / 2
        elif align == "right":
            x -= e.x_advance
        self.colour(col)
        C.cairo_move_to(self.c, x, y)
        C.cairo_show_text(self.c, text.encode())

    def lines(self, x, y, lines, col, align="left", spacing=1.3):
        for k, line in enumerate(lines):
            self.text(x, y + k * self.size * spacing, line, col, align)

    def outlined_text(self, x, y, text, fill, line, width, align="center"):
        e = self.measure(text)
        if align == "center":
            x -= e.x_advance / 2
        C.cairo_move_to(self.c, x, y)
        C.cairo_text_path(self.c, text.encode())
        self.fill_stroke(fill, line, width)
        C.cairo_new_path(self.c)
        self.text(x, y, text, fill)

    def save(self, name):
        path = os.path.join(BOOK, name)
        if C.cairo_surface_write_to_png(self.s, path.encode()) != 0:
            sys.exit("make_images.py: cannot write " + path)
        C.cairo_destroy(self.c)
        C.cairo_surface_destroy(self.s)
        return path


class Noise:
    """A small repeatable number source, so every run draws the same stars."""

    def __init__(self, seed):
        self.v = seed

    def next(self):
        self.v = (self.v * 1103515245 + 12345) & 0x7FFFFFFF
        return self.v / 0x7FFFFFFF


# ---------------------------------------------------------------- backgrounds

def hills(cv, base, colours, width):
    for k, col in enumerate(colours):
        y0 = base + k * 55
        C.cairo_move_to(cv.c, 0, cv.h)
        for x in range(0, width + 16, 16):
            C.cairo_line_to(cv.c, x, y0 + 28 * math.sin(x / (140 + 40 * k) + k * 1.7))
        C.cairo_line_to(cv.c, width, cv.h)
        C.cairo_close_path(cv.c)
        cv.fill(col)


def bg_day():
    cv = Canvas(1024, 768)
    cv.rect(0, 0, 1024, 768)
    cv.linear(0, 0, 0, 768, [(0, rgb("#7fb4ea")), (0.65, rgb("#dcebf7")), (1, rgb("#f6efd9"))])
    C.cairo_fill(cv.c)
    hills(cv, 600, [rgb("#8cc48a"), rgb("#6fae6b"), rgb("#4f9150")], 1024)
    cv.save("bg_day.png")


def bg_meadow():
    cv = Canvas(1024, 768)
    cv.rect(0, 0, 1024, 768)
    cv.linear(0, 0, 0, 768, [(0, rgb("#fbf6e6")), (1, rgb("#efe2c0"))])
    C.cairo_fill(cv.c)
    # A faint frame like a page of a sketch book.
    cv.rounded(24, 24, 976, 720, 18)
    cv.stroke(rgb("#c9b48a", 0.6), 3)
    cv.save("bg_meadow.png")


def night_sky(width, height, name, seed):
    cv = Canvas(width, height)
    cv.rect(0, 0, width, height)
    cv.linear(0, 0, 0, height, [(0, rgb("#0b1233")), (0.7, rgb("#24306b")), (1, rgb("#3b3f7a"))])
    C.cairo_fill(cv.c)
    n = Noise(seed)
    for _ in range(140):
        x, y, r = n.next() * width, n.next() * height * 0.8, 0.6 + 1.4 * n.next()
        cv.circle(x, y, r)
        cv.fill(rgb("#ffffff", 0.4 + 0.6 * n.next()))
    hills(cv, height - 150, [rgb("#1b2146"), rgb("#141936")], width)
    cv.save(name)


# ------------------------------------------------------------------- pictures

def cover_picture():
    # A sun over three hills, framed like a picture.
    cv = Canvas(500, 375)
    cv.rounded(0, 0, 500, 375, 24)
    C.cairo_clip(cv.c)
    cv.rect(0, 0, 500, 375)
    cv.linear(0, 0, 0, 375, [(0, rgb("#5a96e1")), (1, rgb("#d2e6fa"))])
    C.cairo_fill(cv.c)
    cv.circle(350, 120, 60)
    cv.radial(350, 120, 10, 60, [(0, rgb("#fff3a0")), (1, rgb("#ffcb3c"))])
    C.cairo_fill(cv.c)
    for k in range(12):
        a = k * math.pi / 6
        C.cairo_move_to(cv.c, 350 + 72 * math.cos(a), 120 + 72 * math.sin(a))
        C.cairo_line_to(cv.c, 350 + 92 * math.cos(a), 120 + 92 * math.sin(a))
    cv.stroke(rgb("#ffcb3c"), 6)
    hills(cv, 250, [rgb("#7dbb74"), rgb("#5da259"), rgb("#3f8440")], 500)
    cv.rounded(3, 3, 494, 369, 22)
    cv.stroke(rgb("#ffffff"), 6)
    cv.save("cover.png")


def text_picture(name, width, height, lines, size, col, family=SERIF, bold=True, align="center",
                 outline=None):
    cv = Canvas(width, height)
    cv.font(size, family, bold)
    x = width / 2 if align == "center" else 8
    top = (height - size * 1.3 * (len(lines) - 1)) / 2 + size * 0.35
    for k, line in enumerate(lines):
        y = top + k * size * 1.3
        if outline:
            cv.outlined_text(x, y, line, col, outline, max(2.0, size / 10))
        else:
            cv.text(x, y, line, col, align)
    cv.save(name)


def note_picture(name, width, height, lines, size=22, fill=rgb("#fffaeb", 0.92), line=rgb("#8a7a5a")):
    cv = Canvas(width, height)
    cv.rounded(3, 3, width - 6, height - 6, 16)
    cv.fill_stroke(fill, line, 3)
    cv.font(size, SANS)
    top = (height - size * 1.35 * (len(lines) - 1)) / 2 + size * 0.35
    cv.lines(width / 2, top, lines, rgb("#2a2a2a"), "center", 1.35)
    cv.save(name)


def button_picture(name, width, label, fill, size=22):
    height = 56
    cv = Canvas(width, height)
    cv.rounded(3, 3, width - 6, height - 6, 26)
    cv.linear(0, 0, 0, height, [(0, fill), (1, tuple(v * 0.8 for v in fill[:3]) + (1,))])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(rgb("#ffffff", 0.9), 3)
    cv.font(size, SANS, bold=True)
    cv.text(width / 2, height / 2 + size * 0.36, label, rgb("#ffffff"), "center")
    cv.save(name)


def leaf():
    cv = Canvas(288, 288)
    cv.ellipse(144, 144, 128, 74, -0.35)
    cv.linear(40, 200, 250, 80, [(0, rgb("#3f9a45")), (1, rgb("#8fd07a"))])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(rgb("#2c6e33"), 4)
    C.cairo_move_to(cv.c, 30, 190)
    C.cairo_curve_to(cv.c, 110, 150, 180, 120, 262, 100)
    cv.stroke(rgb("#2c6e33"), 4)
    for k in range(1, 6):
        x = 40 + k * 38
        y = 190 - k * 17
        C.cairo_move_to(cv.c, x, y)
        C.cairo_line_to(cv.c, x + 22, y - 48)
        C.cairo_move_to(cv.c, x, y)
        C.cairo_line_to(cv.c, x + 40, y + 24)
    cv.stroke(rgb("#2c6e33", 0.7), 2.5)
    cv.save("leaf.png")


def star(name, size, fill, line):
    cv = Canvas(size, size)
    c = size / 2
    cv.star_path(c, c, size * 0.47, size * 0.2)
    cv.radial(c, c, 0, size * 0.47, [(0, rgb("#fff7b0")), (1, fill)])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(line, max(1.5, size / 40))
    cv.save(name)


def ladybird():
    cv = Canvas(240, 200)
    cv.ellipse(120, 112, 92, 74)
    cv.fill_stroke(rgb("#d8322a"), rgb("#2a1a1a"), 4)
    cv.circle(120, 44, 34)
    cv.fill(rgb("#241a1a"))
    C.cairo_move_to(cv.c, 120, 44)
    C.cairo_line_to(cv.c, 120, 186)
    cv.stroke(rgb("#241a1a"), 4)
    for x, y, r in [(80, 90, 14), (160, 90, 14), (70, 140, 12), (170, 140, 12), (104, 168, 9), (136, 168, 9)]:
        cv.circle(x, y, r)
        cv.fill(rgb("#241a1a"))
    cv.circle(106, 36, 6)
    cv.circle(134, 36, 6)
    cv.fill(rgb("#ffffff"))
    cv.save("ladybird.png")


def snail():
    cv = Canvas(300, 200)
    C.cairo_move_to(cv.c, 20, 180)
    C.cairo_curve_to(cv.c, 60, 150, 230, 150, 280, 180)
    C.cairo_line_to(cv.c, 20, 180)
    cv.fill_stroke(rgb("#c9b27a"), rgb("#6d5a2e"), 4)
    cv.circle(150, 105, 70)
    cv.fill_stroke(rgb("#d69a4a"), rgb("#6d3e12"), 4)
    C.cairo_move_to(cv.c, 150, 105)
    for k in range(1, 60):
        a = k * 0.3
        r = 2 + k * 1.05
        C.cairo_line_to(cv.c, 150 + r * math.cos(a), 105 + r * math.sin(a))
    cv.stroke(rgb("#6d3e12"), 4)
    for x in (250, 268):
        C.cairo_move_to(cv.c, 255, 165)
        C.cairo_line_to(cv.c, x, 120)
        cv.stroke(rgb("#6d5a2e"), 4)
        cv.circle(x, 118, 6)
        cv.fill(rgb("#3a2a10"))
    cv.save("snail.png")


TILE_COLOURS = ["#e06a5a", "#e39a3b", "#d6c23a", "#7bbf4f", "#3fae8f", "#3c9ad6", "#5b6fd6", "#8b5fd0",
                "#c95fb8", "#d65f84", "#6c8a99", "#a07a50"]


def tile(name, title, sub, colour):
    """A labelled card naming what its animation does."""
    cv = Canvas(200, 110)
    cv.rounded(4, 4, 192, 102, 14)
    col = rgb(colour)
    cv.linear(0, 0, 0, 110, [(0, col), (1, tuple(v * 0.75 for v in col[:3]) + (1,))])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(rgb("#ffffff"), 4)
    cv.font(24, SANS, bold=True)
    cv.text(100, 50, title, rgb("#ffffff"), "center")
    cv.font(15, SANS)
    cv.text(100, 80, sub, rgb("#ffffff", 0.92), "center")
    cv.save(name)


def balloon():
    cv = Canvas(160, 240)
    cv.ellipse(80, 80, 66, 76)
    cv.radial(60, 55, 5, 90, [(0, rgb("#ff9e9e")), (1, rgb("#d8322a"))])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(rgb("#8c1d18"), 3)
    cv.polygon([(72, 156), (88, 156), (80, 166)])
    cv.fill(rgb("#8c1d18"))
    C.cairo_move_to(cv.c, 80, 166)
    C.cairo_curve_to(cv.c, 60, 190, 100, 210, 80, 236)
    cv.stroke(rgb("#555555"), 2)
    cv.save("balloon.png")


def kite():
    cv = Canvas(200, 260)
    cv.polygon([(100, 6), (190, 90), (100, 170), (10, 90)])
    cv.fill_stroke(rgb("#3c9ad6"), rgb("#1f4f78"), 4)
    cv.polygon([(100, 6), (190, 90), (100, 90)])
    cv.fill(rgb("#f2c53d"))
    cv.polygon([(100, 90), (10, 90), (100, 170)])
    cv.fill(rgb("#f2c53d"))
    C.cairo_move_to(cv.c, 100, 170)
    C.cairo_curve_to(cv.c, 70, 200, 130, 220, 100, 256)
    cv.stroke(rgb("#444444"), 2)
    for y, d in [(196, -1), (222, 1), (244, -1)]:
        cv.polygon([(100, y), (100 + 16 * d, y - 8), (100 + 16 * d, y + 8)])
        cv.fill(rgb("#e06a5a"))
    cv.save("kite.png")


def cloud(name, width, height, alpha=1.0):
    cv = Canvas(width, height)
    for x, y, r in [(0.3, 0.6, 0.28), (0.5, 0.42, 0.34), (0.72, 0.58, 0.26), (0.5, 0.68, 0.26)]:
        cv.circle(x * width, y * height, r * height)
        cv.fill(rgb("#ffffff", alpha))
    cv.save(name)


def moon():
    cv = Canvas(220, 220)
    cv.circle(110, 110, 96)
    cv.radial(90, 90, 10, 110, [(0, rgb("#fffbe0")), (1, rgb("#e9d98c"))])
    C.cairo_fill(cv.c)
    for x, y, r in [(70, 80, 16), (140, 130, 22), (100, 160, 10), (150, 70, 9)]:
        cv.circle(x, y, r)
        cv.fill(rgb("#d8c677", 0.8))
    cv.save("moon.png")


def owl():
    cv = Canvas(200, 220)
    cv.ellipse(100, 130, 78, 86)
    cv.fill_stroke(rgb("#8a6a48"), rgb("#3e2c1a"), 4)
    cv.ellipse(100, 150, 46, 56)
    cv.fill(rgb("#d9c3a0"))
    cv.polygon([(30, 60), (50, 20), (70, 60)])
    cv.polygon([(130, 60), (150, 20), (170, 60)])
    cv.fill(rgb("#8a6a48"))
    for x in (70, 130):
        cv.circle(x, 90, 26)
        cv.fill_stroke(rgb("#ffffff"), rgb("#3e2c1a"), 3)
        cv.circle(x, 92, 12)
        cv.fill(rgb("#1a1a1a"))
    cv.polygon([(92, 110), (108, 110), (100, 126)])
    cv.fill(rgb("#e3a32d"))
    cv.save("owl.png")


def comet():
    cv = Canvas(260, 80)
    cv.polygon([(10, 30), (200, 28), (200, 52), (10, 50)])
    cv.linear(10, 0, 210, 0, [(0, rgb("#ffffff", 0)), (1, rgb("#cfe3ff", 0.9))])
    C.cairo_fill(cv.c)
    cv.star_path(216, 40, 34, 14)
    cv.fill(rgb("#fff3a0"))
    cv.save("comet.png")


def planet(name, size, colour, ring):
    cv = Canvas(int(size * 1.6), size)
    cx, cy, r = size * 0.8, size / 2, size * 0.36
    if ring:
        cv.ellipse(cx, cy, r * 2.0, r * 0.55, -0.25)
        cv.stroke(rgb("#e8d7a8", 0.9), size / 18)
    cv.circle(cx, cy, r)
    col = rgb(colour)
    cv.radial(cx - r / 3, cy - r / 3, 2, r * 1.3, [(0, rgb("#ffffff")), (0.25, col), (1, tuple(v * 0.5 for v in col[:3]) + (1,))])
    C.cairo_fill(cv.c)
    if ring:
        # The front half of the ring crosses the planet.
        C.cairo_save(cv.c)
        cv.rect(0, cy, cv.w, cv.h)
        C.cairo_clip(cv.c)
        cv.ellipse(cx, cy, r * 2.0, r * 0.55, -0.25)
        cv.stroke(rgb("#e8d7a8", 0.9), size / 18)
        C.cairo_restore(cv.c)
    cv.save(name)


def ribbon(name, label, fill, point_left=False):
    """A banner along the bottom edge, its point towards the page's middle."""
    cv = Canvas(320, 48)
    if point_left:
        cv.polygon([(320, 4), (20, 4), (4, 24), (20, 44), (320, 44)])
    else:
        cv.polygon([(0, 4), (300, 4), (316, 24), (300, 44), (0, 44)])
    cv.fill_stroke(fill, rgb("#ffffff", 0.9), 3)
    cv.font(20, SERIF, bold=True, italic=True)
    cv.text(302 if point_left else 18, 31, label, rgb("#ffffff"), "right" if point_left else "left")
    cv.save(name)


def arrow_hint(name, label, down=True):
    cv = Canvas(420, 70)
    cv.rounded(2, 2, 416, 66, 33)
    cv.fill(rgb("#000000", 0.35))
    cv.font(20, SANS, bold=True)
    cv.text(190, 42, label, rgb("#ffffff"), "center")
    x = 380
    pts = [(x - 14, 26), (x + 14, 26), (x, 46)] if down else [(x - 14, 46), (x + 14, 46), (x, 26)]
    cv.polygon(pts)
    cv.fill(rgb("#ffffff"))
    cv.save(name)


SEASONS = [("Spring", "#9fd27a", "#f6f0a0", "#e889b0"), ("Summer", "#5da259", "#fff3a0", "#f2c53d"),
           ("Autumn", "#c98a3a", "#f7dcb0", "#d0553a"), ("Winter", "#dfe9f2", "#bcd3ea", "#ffffff")]


def slide(name, title, ground, sky, accent):
    """A picture of the paged slider: a tree on a hill in one season. The
    slider stretches its pictures to the object's size (300 x 300) and shows
    them fitted into the part above its dots, so they are drawn square."""
    cv = Canvas(300, 300)
    cv.rect(0, 0, 300, 300)
    cv.linear(0, 0, 0, 300, [(0, rgb(sky)), (1, rgb("#ffffff"))])
    C.cairo_fill(cv.c)
    cv.ellipse(150, 310, 220, 90)
    cv.fill(rgb(ground))
    cv.rect(142, 140, 16, 100)
    cv.fill(rgb("#6d4a2a"))
    for x, y, r in [(150, 116, 54), (112, 140, 36), (188, 140, 36)]:
        cv.circle(x, y, r)
        cv.fill(rgb(accent, 0.9))
    cv.rect(1.5, 1.5, 297, 297)
    cv.stroke(rgb("#ffffff"), 3)
    cv.font(30, SERIF, bold=True)
    cv.outlined_text(150, 42, title, rgb("#ffffff"), rgb("#4a3a2a"), 3)
    cv.save(name)


def column_picture(name, label, colour, shape):
    """A picture of the scrolling column: a shape and its name."""
    cv = Canvas(140, 100)
    cv.rounded(3, 3, 134, 94, 12)
    cv.fill_stroke(rgb("#fffaeb"), rgb("#8a7a5a"), 2)
    col, line = rgb(colour), rgb("#3a3a3a")
    if shape == "circle":
        cv.circle(70, 42, 26)
    elif shape == "square":
        cv.rect(46, 18, 48, 48)
    elif shape == "triangle":
        cv.polygon([(70, 14), (98, 66), (42, 66)])
    elif shape == "star":
        cv.star_path(70, 42, 30, 13)
    elif shape == "diamond":
        cv.polygon([(70, 12), (98, 42), (70, 72), (42, 42)])
    else:
        cv.polygon([(70 + 28 * math.cos(k * math.pi / 3), 42 + 28 * math.sin(k * math.pi / 3)) for k in range(6)])
    cv.fill_stroke(col, line, 2)
    cv.font(15, SANS, bold=True)
    cv.text(70, 90, label, rgb("#2a2a2a"), "center")
    cv.save(name)


def turning_box(name, angle):
    """One frame of the turning box: a cube with differently coloured
    sides, turned `angle` degrees about its upright axis and seen a little
    from above."""
    cv = Canvas(240, 240)
    a, tilt = math.radians(angle), math.radians(-22)
    corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]

    def project(p):
        x, y, z = p
        x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
        y, z = y * math.cos(tilt) - z * math.sin(tilt), y * math.sin(tilt) + z * math.cos(tilt)
        return 120 + 62 * x, 128 + 62 * y, z

    # Each side: its corners (by index into `corners`), its outward normal, colour and mark.
    sides = [((1, 3, 7, 5), (0, 0, 1), "#e06a5a", "1"), ((0, 2, 6, 4), (0, 0, -1), "#3c9ad6", "6"),
             ((4, 5, 7, 6), (1, 0, 0), "#7bbf4f", "3"), ((0, 1, 3, 2), (-1, 0, 0), "#e39a3b", "4"),
             ((0, 1, 5, 4), (0, -1, 0), "#f2e07a", "2"), ((2, 3, 7, 6), (0, 1, 0), "#8b5fd0", "5")]
    cv.ellipse(120, 214, 80, 14)
    cv.fill(rgb("#000000", 0.18))
    drawn = []
    for idx, normal, colour, mark in sides:
        nz = project(normal)[2] - project((0, 0, 0))[2]
        if nz <= 1e-6:
            continue
        pts = [project(corners[i]) for i in idx]
        drawn.append((sum(p[2] for p in pts), pts, nz, colour, mark))
    for _, pts, nz, colour, mark in sorted(drawn):
        shade = 0.55 + 0.45 * nz
        col = rgb(colour)
        cv.polygon([(p[0], p[1]) for p in pts])
        cv.fill_stroke((col[0] * shade, col[1] * shade, col[2] * shade, 1), rgb("#2a2a2a"), 2.5)
        if nz > 0.35:
            cx = sum(p[0] for p in pts) / 4
            cy = sum(p[1] for p in pts) / 4
            cv.font(40 * nz, SANS, bold=True)
            cv.text(cx, cy + 14 * nz, mark, rgb("#ffffff", min(1.0, nz + 0.2)), "center")
    cv.save(name)


def drawer_handle(name, pressed):
    """The drawer's handle: a tab on the right edge with an arrow."""
    cv = Canvas(36, 120)
    C.cairo_new_sub_path(cv.c)
    cv.rounded(2, 2, 48, 116, 14)
    cv.fill_stroke(rgb("#a0523c" if pressed else "#4f9150"), rgb("#ffffff", 0.9), 3)
    cv.polygon([(22, 46), (22, 74), (10, 60)])
    cv.fill(rgb("#ffffff"))
    cv.save(name)


def menu_button(name, label, fill):
    cv = Canvas(160, 90)
    cv.rounded(4, 4, 152, 82, 14)
    cv.linear(0, 0, 0, 90, [(0, fill), (1, tuple(v * 0.8 for v in fill[:3]) + (1,))])
    C.cairo_fill_preserve(cv.c)
    cv.stroke(rgb("#ffffff", 0.9), 3)
    cv.font(20, SANS, bold=True)
    cv.text(80, 53, label, rgb("#ffffff"), "center")
    cv.save(name)


def words_pictures():
    """The pictures of the "Pictures and words" page."""
    text_picture("title_words.png", 640, 64, ["Pictures and words"], 40, rgb("#5a3a1a"))
    text_picture("title_rich.png", 640, 64, ["Rich text"], 40, rgb("#5a3a1a"))
    text_picture("hint_words.png", 700, 36, ["Swipe the pictures, drag the box, open the drawer on the right"],
                 20, rgb("#5a3a1a"), family=SANS, bold=False)
    for k, (title, ground, sky, accent) in enumerate(SEASONS):
        slide("slide_%d.png" % (k + 1), title, ground, sky, accent)
    shapes = [("circle", "#e06a5a"), ("square", "#3c9ad6"), ("triangle", "#7bbf4f"), ("star", "#f2c53d"),
              ("diamond", "#8b5fd0"), ("hexagon", "#3fae8f")]
    for k, (shape, colour) in enumerate(shapes):
        column_picture("column_%d.png" % (k + 1), shape, colour, shape)
    for k in range(36):
        turning_box("turn_%02d.png" % k, k * 10)
    drawer_handle("drawer_handle.png", False)
    drawer_handle("drawer_handle_down.png", True)
    for name, label, colour in [("menu_hide", "Hide star", "#a0523c"), ("menu_show", "Show star", "#4f9150"),
                                ("menu_spin", "Spin star", "#6a4fb0")]:
        menu_button(name + ".png", label, rgb(colour))
        menu_button(name + "_down.png", label, tuple(v * 0.7 for v in rgb(colour)[:3]) + (1,))
    button_picture("btn_spin_up.png", 240, "Spin the star \u2605", rgb("#6a4fb0"))
    button_picture("btn_spin_down.png", 240, "Spin the star \u2605", rgb("#a0523c"))


def match_cell(name, label=None, shape=None, colour="#3a3a3a"):
    """A cell of the line matching: a card with a word or a shape."""
    cv = Canvas(120, 90)
    cv.rounded(3, 3, 114, 84, 12)
    cv.fill_stroke(rgb("#fffaeb"), rgb("#8a7a5a"), 2)
    if label:
        cv.font(22, SANS, bold=True)
        cv.text(60, 53, label, rgb("#2a2a2a"), "center")
    elif shape == "circle":
        cv.circle(60, 45, 28)
    elif shape == "square":
        cv.rect(34, 19, 52, 52)
    else:
        cv.polygon([(60, 15), (90, 72), (30, 72)])
    if shape:
        cv.fill_stroke(rgb(colour), rgb("#3a3a3a"), 2)
    cv.save(name)


def paint_flower():
    """Line art to colour: a flower with a stem, two leaves and the ground,
    black outlines on a see-through ground. The colouring surface lays the
    picture over the strokes, so only the outlines may be opaque. Drawn at
    the size of the surface on the page (648 x 488 of 1024 x 768, scaled to
    the object's 360 x 590)."""
    cv = Canvas(228, 375)
    C.cairo_scale(cv.c, 228 / 360, 375 / 590)
    line = rgb("#1a1a1a")
    clear = rgb("#ffffff", 0)
    cx, cy = 180, 190
    for k in range(8):
        a = k * math.pi / 4
        cv.circle(cx + 70 * math.cos(a), cy + 70 * math.sin(a), 42)
        cv.fill_stroke(clear, line, 5)
    cv.circle(cx, cy, 44)
    cv.fill_stroke(clear, line, 5)
    cv.rect(172, 300, 16, 220)
    cv.fill_stroke(clear, line, 5)
    cv.polygon([(176, 420), (100, 360), (60, 400), (176, 440)])
    cv.fill_stroke(clear, line, 5)
    cv.polygon([(184, 460), (270, 400), (300, 440), (184, 480)])
    cv.fill_stroke(clear, line, 5)
    cv.rect(20, 520, 320, 50)
    cv.fill_stroke(clear, line, 5)
    cv.save("paint_flower.png")


def exercise_pictures():
    """The pictures of the "Exercises" page."""
    text_picture("title_exercise.png", 640, 64, ["Exercises"], 40, rgb("#5a3a1a"))
    for name, colour in [("circle", "#e06a5a"), ("square", "#3c9ad6"), ("triangle", "#7bbf4f")]:
        match_cell("match_word_%s.png" % name, label=name)
        match_cell("match_shape_%s.png" % name, shape=name, colour=colour)
    cv = Canvas(64, 64)
    cv.circle(32, 32, 29)
    cv.fill_stroke(rgb("#4f9150"), rgb("#2c5a2e"), 3)
    cv.font(40, SANS, bold=True)
    cv.text(32, 46, "+", rgb("#ffffff"), "center")
    cv.save("btn_plus.png")
    paint_flower()


def music():
    """A short, quiet tune for the background music: a C major arpeggio that
    loops cleanly, written as an 8-bit mono WAV (small; made here too)."""
    import wave
    rate = 11025
    notes = [261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 293.66, 349.23, 440.00, 349.23, 293.66, 246.94]
    beat = 0.5
    frames = bytearray()
    for f in notes:
        n = int(rate * beat)
        for i in range(n):
            t = i / rate
            env = min(1.0, t / 0.02) * math.exp(-3.0 * t)
            v = 0.35 * env * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t))
            frames.append(max(0, min(255, int(round(128 + 127 * v)))))
    with wave.open(os.path.join(BOOK, "tune.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


# ------------------------------------------------------------ gallery pages

GALLERY_COLOURS = ["#e06a5a", "#e39a3b", "#7bbf4f", "#3c9ad6", "#8b5fd0", "#d65f84", "#3fae8f", "#a07a50"]
PHOTOS = [("Lake at dawn", "#f7c9a0", "#8fc0e8", "#3f7fb8", "#f2a65a"),
          ("Green valley", "#bfe3f7", "#9fd27a", "#4f9150", "#fff3a0"),
          ("Red rocks", "#f6d8b0", "#d98a5a", "#a0523c", "#fff0c0"),
          ("Snow peaks", "#cfe0f2", "#ffffff", "#8aa6c4", "#fffbe0")]


def landscape(name, width, height, title, sky, far, near, sun, label=True):
    """A landscape: sky, a sun, two rows of hills and a lake band."""
    cv = Canvas(width, height)
    cv.rect(0, 0, width, height)
    cv.linear(0, 0, 0, height, [(0, rgb(sky)), (0.6, rgb("#ffffff"))])
    C.cairo_fill(cv.c)
    cv.circle(width * 0.72, height * 0.28, height * 0.09)
    cv.fill(rgb(sun))
    for colour, base, amp, waves, phase in [(far, 0.55, 0.12, 3, 0.4), (near, 0.72, 0.08, 5, 1.3)]:
        pts = [(0, height)]
        for k in range(65):
            x = width * k / 64
            pts.append((x, height * (base - amp * math.sin(waves * math.pi * k / 64 + phase) ** 2)))
        pts.append((width, height))
        cv.polygon(pts)
        cv.fill(rgb(colour))
    cv.rect(0, height * 0.86, width, height * 0.14)
    cv.fill(rgb("#3f7fb8", 0.55))
    if label:
        cv.font(height // 12, SERIF, bold=True)
        cv.outlined_text(width / 2, height * 0.14, title, rgb("#ffffff"), rgb("#2a2a2a"), 3)
    cv.save(name)


def card(name, width, height, label, colour, pressed=False, sub=None):
    """A rounded card with a number or word: cells, strips and list items."""
    cv = Canvas(width, height)
    cv.rounded(2, 2, width - 4, height - 4, min(width, height) * 0.12)
    fill = rgb(colour) if not pressed else tuple(c * 0.6 for c in rgb(colour)[:3]) + (1.0,)
    cv.fill_stroke(fill, rgb("#ffffff" if pressed else "#3a3a3a"), 4 if pressed else 2)
    cv.font(min(height * 0.4, width * 0.3), SANS, bold=True)
    cv.text(width / 2, height * (0.52 if sub else 0.64), label, rgb("#ffffff"), "center")
    if sub:
        cv.font(height * 0.16, SANS)
        cv.text(width / 2, height * 0.82, sub, rgb("#ffffff"), "center")
    cv.save(name)


def panorama_picture():
    """An equirectangular picture of a whole turn around a hill top: the
    left and right edges meet, up is the top row and down the bottom one.
    Compass letters stand on the horizon every quarter turn and thin lines
    mark every 30 degrees, so a turn of the view is easy to see."""
    w, h = 2048, 1024
    cv = Canvas(w, h)
    cv.rect(0, 0, w, h / 2)
    cv.linear(0, 0, 0, h / 2, [(0, rgb("#1d3f8a")), (0.7, rgb("#7fb2e8")), (1, rgb("#e8f1fb"))])
    C.cairo_fill(cv.c)
    cv.rect(0, h / 2, w, h / 2)
    cv.linear(0, h / 2, 0, h, [(0, rgb("#6fae5a")), (1, rgb("#2f5a26"))])
    C.cairo_fill(cv.c)
    # Mountains: a ridge made of whole waves so that it joins at the seam.
    for colour, base, parts in [("#8a9bb8", 0.47, [(3, 0.05, 0.3), (7, 0.02, 1.1)]),
                                ("#5d7a58", 0.5, [(5, 0.035, 2.0), (11, 0.012, 0.2)])]:
        pts = [(0, h / 2 + 2)]
        for k in range(257):
            t = 2 * math.pi * k / 256
            y = base - sum(a * (1 + math.sin(n * t + ph)) / 2 for n, a, ph in parts)
            pts.append((w * k / 256, h * y))
        pts.append((w, h / 2 + 2))
        cv.polygon(pts)
        cv.fill(rgb(colour))
    # A sun high in the east, clouds along the sky.
    cv.circle(w * 0.25, h * 0.2, 40)
    cv.fill(rgb("#fff3a0"))
    for k, (x, y) in enumerate([(0.1, 0.3), (0.42, 0.25), (0.6, 0.33), (0.85, 0.28)]):
        for dx, r in [(-40, 28), (0, 40), (44, 30)]:
            cv.ellipse(w * x + dx, h * y, r * 1.6, r * 0.8)
            cv.fill(rgb("#ffffff", 0.85))
    # Meridians every 30 degrees and the horizon.
    for k in range(12):
        x = w * k / 12
        cv.rect(x - 1, h * 0.15, 2, h * 0.7)
        cv.fill(rgb("#ffffff", 0.35))
    cv.rect(0, h / 2 - 1, w, 2)
    cv.fill(rgb("#ffffff", 0.5))
    cv.font(72, SANS, bold=True)
    for k, letter in enumerate("NESW"):
        for x in (w * k / 4, w * k / 4 + w):   # N is drawn at both edges
            cv.outlined_text(x, h / 2 - 30, letter, rgb("#ffd24a"), rgb("#3a2a10"), 4)
    cv.save("pano_hilltop.png")


def chime(name, notes, seconds=1.2):
    """A short chime for a photo: its notes struck together, dying away;
    8-bit mono WAV."""
    import wave
    rate = 11025
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        env = min(1.0, t / 0.01) * math.exp(-2.5 * t)
        v = 0.3 * env * sum(math.sin(2 * math.pi * f * t) for f in notes) / len(notes)
        frames.append(max(0, min(255, int(round(128 + 127 * v)))))
    with wave.open(os.path.join(BOOK, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def gallery_pictures():
    """The pictures and sounds of the gallery pages."""
    for title, name in [("Photo gallery", "title_gallery.png"), ("Carousel and panorama", "title_carousel.png"),
                        ("Slideshow and strips", "title_slideshow.png"), ("Columns and lists", "title_columns.png")]:
        text_picture(name, 640, 64, [title], 40, rgb("#5a3a1a"))
    for k, (title, sky, far, near, sun) in enumerate(PHOTOS):
        landscape("photo_%d.png" % (k + 1), 640, 480, title, sky, far, near, sun)
        chime("photo_%d.wav" % (k + 1), [[523.25, 659.25], [392.0, 493.88], [440.0, 554.37], [587.33, 739.99]][k])
    for k in range(8):
        card("cell_%d.png" % (k + 1), 150, 110, str(k + 1), GALLERY_COLOURS[k])
        card("cell_%d_down.png" % (k + 1), 150, 110, str(k + 1), GALLERY_COLOURS[k], pressed=True)
    for k in range(6):
        card("carousel_%d.png" % (k + 1), 200, 260, "ABCDEF"[k], GALLERY_COLOURS[k], sub="picture %d" % (k + 1))
    panorama_picture()
    for k, (title, sky, far, near, sun) in enumerate(PHOTOS):
        landscape("lantern_%d.png" % (k + 1), 480, 320, title, sky, far, near, sun)
    for k, (title, sky, far, near, sun) in enumerate(PHOTOS[:3]):
        landscape("slice_%d.png" % (k + 1), 400, 300, title.split()[-1], sky, far, near, sun)
    for k in range(6):
        card("strip_%d.png" % (k + 1), 220, 140, str(k + 1), GALLERY_COLOURS[k + 2], sub="strip")
    for side, colour in [("l", 0), ("m", 3), ("r", 5)]:
        for k in range(5):
            card("catalogue_%s%d.png" % (side, k + 1), 180, 130, "%s%d" % (side.upper(), k + 1),
                 GALLERY_COLOURS[(colour + k) % 8])
    for k, (title, sky, far, near, sun) in enumerate(PHOTOS):
        landscape("scroll_%d.png" % (k + 1), 300, 225, title, sky, far, near, sun)
    for k, word in enumerate(["Morning", "Noon", "Evening", "Night"]):
        card("select_%d.png" % (k + 1), 300, 56, word, "#8a9bb8")
        card("select_%d_on.png" % (k + 1), 300, 56, word, GALLERY_COLOURS[k + 3])
    chime("hoot.wav", [311.13, 277.18], seconds=1.0)
    text_picture("title_media.png", 640, 64, ["Sounds and films"], 40, rgb("#5a3a1a"))
    button_picture("btn_chime_low.png", 200, "Low chime \u266a", rgb("#4f9150"))
    button_picture("btn_chime_high.png", 200, "High chime \u266b", rgb("#6a4fb0"))
    text_picture("hint_panorama.png", 464, 36, ["Drag the view to look around"], 20, rgb("#5a3a1a"), family=SANS,
                 bold=False)
    text_picture("hint_columns.png", 300, 60, ["Scroll the column:", "a star rises at the third"], 18,
                 rgb("#5a3a1a"), family=SANS, bold=False)


def quiz_question_pictures():
    """The question picture of each quiz question ("SourceID"), drawn from
    the question's topic in the quiz page that make_pages.py wrote: the
    number and the question on a card, wrapped to two lines at most, wide
    enough to leave the illustration's corner of the quiz free."""
    width, height, size = 620, 92, 26
    quiz = ET.parse(os.path.join(PAGES, "quiz.xml")).getroot()
    for number, question in enumerate(quiz.iter("Question"), 1):
        source, topic = question.find("SourceID"), question.find("Topic")
        if source is None or not source.text or topic is None:
            continue
        cv = Canvas(width, height)
        cv.rounded(2, 2, width - 4, height - 4, 14)
        cv.fill_stroke(rgb("#fffaeb", 0.95), rgb("#c98a2b"), 3)
        cv.font(size, SANS, bold=True)
        words, lines = ("%d. %s" % (number, topic.text)).split(), [""]
        for word in words:
            trial = (lines[-1] + " " + word).strip()
            if lines[-1] and cv.measure(trial).x_advance > width - 40:
                lines.append(word)
            else:
                lines[-1] = trial
        top = (height - size * 1.3 * (len(lines[:2]) - 1)) / 2 + size * 0.35
        cv.lines(20, top, lines[:2], rgb("#5a3a1a"))
        cv.save(source.text)


def draw_pictures():
    bg_day()
    bg_meadow()
    night_sky(1024, 768, "bg_night.png", 7)
    night_sky(768, 1024, "bg_night_port.png", 11)
    cover_picture()
    text_picture("title_cover.png", 640, 90, ["A Walk in the Garden"], 48, rgb("#ffffff"),
                 outline=rgb("#2b4a78"))
    text_picture("hint_cover.png", 640, 40, ["Tap the picture to begin, or swipe the page to the left"], 20,
                 rgb("#2b3a55"), family=SANS, bold=False)
    button_picture("btn_night.png", 260, "To the night sky \u203a", rgb("#3b4a9a"))
    button_picture("btn_autoplay.png", 260, "Read it by itself \u25b6", rgb("#4f9150"))
    button_picture("btn_stop_autoplay.png", 260, "Stop reading \u25a0", rgb("#a0523c"))
    button_picture("btn_garden.png", 280, "\u2039 Back to the garden", rgb("#4f9150"))
    button_picture("btn_galleries.png", 280, "On to the galleries \u203a", rgb("#a0523c"))
    button_picture("btn_media.png", 280, "Sounds and films \u203a", rgb("#3b4a9a"))
    button_picture("btn_comet.png", 220, "Send a comet", rgb("#6a4fb0"))
    leaf()
    star("star.png", 128, rgb("#f5b82a"), rgb("#a86a10"))
    star("star_small.png", 48, rgb("#fff0a0"), rgb("#ffffff", 0.8))
    text_picture("title_garden.png", 520, 70, ["In the garden"], 44, rgb("#ffffff"), outline=rgb("#2c6e33"))
    arrow_hint("hint_swipe_up.png", "Swipe up: more below")
    ladybird()
    snail()
    note_picture("note_leaves.png", 600, 170,
                 ["A ladybird lives under the leaves.", "Swipe up again for the snail,",
                  "swipe down to go back up."])
    note_picture("note_snail.png", 600, 130, ["The snail carries its house.", "This is the last page below."])
    names = [
        ("tile_fade.png", "fade", "in, out, in"), ("tile_zoom.png", "zoom", "out, in, out"),
        ("tile_scale_h.png", "stretch", "sideways"), ("tile_scale_v.png", "stretch", "up and down"),
        ("tile_scale_all.png", "grow", "all sides"), ("tile_rotate.png", "rotate", "in and out"),
        ("tile_turn.png", "turn", "in and out"), ("tile_spin.png", "spin", "round and round"),
        ("tile_seesaw.png", "seesaw", "to and fro"), ("tile_move_x.png", "move", "left and back"),
        ("tile_move_y.png", "move", "down and back"), ("tile_float_r.png", "float", "from the right"),
        ("tile_float_l.png", "float", "from the left"), ("tile_float_d.png", "float", "from above"),
        ("tile_float_u.png", "float", "from below"), ("tile_keys.png", "key frames", "step by step"),
        ("tile_path.png", "path", "along a curve"), ("tile_wipe_l.png", "wipe", "left"),
        ("tile_wipe_r.png", "wipe", "right"), ("tile_wipe_u.png", "wipe", "up"),
        ("tile_wipe_d.png", "wipe", "down"),
    ]
    for k, (name, title, sub) in enumerate(names):
        tile(name, title, sub, TILE_COLOURS[k % len(TILE_COLOURS)])
    text_picture("title_moving.png", 640, 64, ["Pictures that move"], 40, rgb("#5a3a1a"))
    text_picture("title_groups.png", 640, 64, ["One group after another"], 40, rgb("#5a3a1a"))
    text_picture("hint_groups.png", 700, 36, ["Tap the page to start the next group at once"], 20,
                 rgb("#5a3a1a"), family=SANS, bold=False)
    text_picture("hint_tiles.png", 700, 36, ["Tap a card to play its animation again"], 20,
                 rgb("#5a3a1a"), family=SANS, bold=False)
    balloon()
    kite()
    cloud("cloud.png", 260, 150)
    cloud("cloud_small.png", 160, 90, 0.85)
    text_picture("title_follow.png", 760, 64, ["Things that follow the turn"], 40, rgb("#ffffff"),
                 outline=rgb("#2b4a78"))
    text_picture("hint_follow.png", 760, 36, ["Drag the page slowly: the balloon and the kite come along"], 20,
                 rgb("#2b3a55"), family=SANS, bold=False)
    moon()
    owl()
    comet()
    text_picture("title_night.png", 520, 70, ["Night falls"], 46, rgb("#fff3c0"))
    text_picture("hint_night.png", 700, 36, ["Tap the moon to wake the owl; tap the owl to let it sleep"], 20,
                 rgb("#dfe6ff"), family=SANS, bold=False)
    planet("planet_ring.png", 200, "#d9a75a", True)
    planet("planet_blue.png", 120, "#4a8be0", False)
    planet("planet_red.png", 90, "#d0553a", False)
    text_picture("title_planets.png", 520, 70, ["Planets"], 46, rgb("#fff3c0"))
    text_picture("hint_planets.png", 700, 36, ["The small planets drift in from the sides; the ringed one rocks"], 20,
                 rgb("#dfe6ff"), family=SANS, bold=False)
    text_picture("title_planets_port.png", 600, 70, ["Planets, upright"], 44, rgb("#fff3c0"))
    text_picture("title_end.png", 520, 80, ["The end"], 56, rgb("#fff3c0"))
    text_picture("hint_end.png", 700, 36, ["Tap the star to start again"], 22, rgb("#dfe6ff"), family=SANS,
                 bold=False)
    ribbon("ribbon_day.png", "A Walk in the Garden", rgb("#2c6e33", 0.85))
    ribbon("ribbon_night.png", "The Night Sky", rgb("#3b4a9a", 0.85), point_left=True)
    words_pictures()
    exercise_pictures()
    gallery_pictures()
    quiz_question_pictures()
    music()


# ----------------------------------------------------------------- thumbnails

SNAP_W, SNAP_H = 192, 144


# How long each page runs before its picture is taken: its opening moves
# have settled by then.
SNAP_SECONDS = 4.0
ROOT = os.path.normpath(os.path.join(BOOK, "..", ".."))


def find_build():
    """The build folder whose page runner and packer draw the thumbnails:
    --build DIR, else the default preset's build, else the sanitizer one."""
    args = sys.argv[1:]
    if "--build" in args:
        i = args.index("--build")
        if i + 1 >= len(args):
            sys.exit("make_images.py: --build needs a folder")
        candidates = [os.path.abspath(args[i + 1])]
    else:
        candidates = [os.path.join(ROOT, "build", name) for name in ("default", "asan")]
    for build in candidates:
        tools = [os.path.join(build, "tools", t, t) for t in ("pagerun", "bookpack")]
        if all(os.access(t, os.X_OK) for t in tools):
            return build, tools[0], tools[1]
    sys.exit("make_images.py: no build with tools/pagerun and tools/bookpack in " + ", ".join(candidates) +
             " (build the targets pagerun and bookpack first)")


def draw_snapshots():
    """Each page that names a SnapID gets a thumbnail of how it shows: the
    framework's own page runner opens the page headless on the virtual clock,
    lets it run, and its picture is scaled down to the thumbnail."""
    build, pagerun, bookpack = find_build()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen",
               BOOKLOOM_RESOURCES=os.path.join(build, "resources"))
    with tempfile.TemporaryDirectory(prefix="bookloom-snaps-") as work:
        packed = os.path.join(work, "book")
        subprocess.run([bookpack, "pack", BOOK, packed], check=True, stdout=subprocess.DEVNULL, env=env)
        for file in sorted(os.listdir(PAGES)):
            page = ET.parse(os.path.join(PAGES, file)).getroot()
            snap = page.find("SnapID")
            if snap is None or not snap.text:
                continue
            page_id = os.path.splitext(file)[0]
            shot = os.path.join(work, page_id + ".png")
            run = subprocess.run([pagerun, packed, page_id, "--for", str(SNAP_SECONDS), "--shot", shot],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
            if run.returncode != 0 or not os.path.exists(shot):
                sys.exit("make_images.py: the page runner drew no picture of " + page_id + ": " + run.stderr)
            img = C.cairo_image_surface_create_from_png(shot.encode())
            if C.cairo_surface_status(img) != 0:
                sys.exit("make_images.py: cannot read the picture of " + page_id)
            width, height = C.cairo_image_surface_get_width(img), C.cairo_image_surface_get_height(img)
            sw, sh = (SNAP_W, SNAP_H) if width >= height else (SNAP_H, SNAP_W)
            cv = Canvas(sw, sh)
            cv.rect(0, 0, sw, sh)
            cv.fill(rgb("#ffffff"))
            C.cairo_save(cv.c)
            C.cairo_scale(cv.c, sw / width, sh / height)
            C.cairo_set_source_surface(cv.c, img, 0, 0)
            C.cairo_paint(cv.c)
            C.cairo_restore(cv.c)
            C.cairo_surface_destroy(img)
            cv.rect(0.5, 0.5, sw - 1, sh - 1)
            cv.stroke(rgb("#000000", 0.35), 1)
            cv.save(snap.text)


if __name__ == "__main__":
    if "--snaps" not in sys.argv[1:]:
        draw_pictures()
    draw_snapshots()
