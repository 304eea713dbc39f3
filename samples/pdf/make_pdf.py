#!/usr/bin/env python3
"""Draws the sample PDF book's book.pdf: four pages of 768 x 1024 points
(the tablet's upright screen) with a title, some text, a picture of coloured
shapes on each page, and links on the first page: one to the third page, one
to a web address and one written without a scheme ("www...").

Nothing beyond Python is needed: the drawing goes through the system's Cairo
library (the one the project links) by ctypes, and text uses the DejaVu
fonts. The build runs it; the file is not committed.

  make_pdf.py OUT.pdf
"""
import ctypes
import ctypes.util
import sys

_lib = ctypes.util.find_library("cairo")
if not _lib:
    sys.exit("make_pdf.py: the Cairo library is missing (install libcairo2)")
C = ctypes.CDLL(_lib)
_d = ctypes.c_double
_p = ctypes.c_void_p
for name, args, res in [
    ("cairo_pdf_surface_create", [ctypes.c_char_p, _d, _d], _p),
    ("cairo_surface_status", [_p], ctypes.c_int),
    ("cairo_surface_finish", [_p], None),
    ("cairo_surface_destroy", [_p], None),
    ("cairo_create", [_p], _p),
    ("cairo_destroy", [_p], None),
    ("cairo_show_page", [_p], None),
    ("cairo_set_source_rgb", [_p, _d, _d, _d], None),
    ("cairo_rectangle", [_p, _d, _d, _d, _d], None),
    ("cairo_arc", [_p, _d, _d, _d, _d, _d], None),
    ("cairo_fill", [_p], None),
    ("cairo_stroke", [_p], None),
    ("cairo_set_line_width", [_p, _d], None),
    ("cairo_move_to", [_p, _d, _d], None),
    ("cairo_line_to", [_p, _d, _d], None),
    ("cairo_select_font_face", [_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int], None),
    ("cairo_set_font_size", [_p, _d], None),
    ("cairo_show_text", [_p, ctypes.c_char_p], None),
    ("cairo_tag_begin", [_p, ctypes.c_char_p, ctypes.c_char_p], None),
    ("cairo_tag_end", [_p, ctypes.c_char_p], None),
    ("cairo_status", [_p], ctypes.c_int),
]:
    f = getattr(C, name)
    f.argtypes = args
    f.restype = res

W, H = 768.0, 1024.0
SANS = b"DejaVu Sans"
INK = (0.13, 0.15, 0.2)
ACCENT = (0.12, 0.36, 0.75)

PAGES = [
    ("A small PDF book", [
        "This book is one PDF file that the reader shows page by page.",
        "Swipe sideways, or tap the left and right edges, to turn pages.",
        "Double-tap to zoom in; double-tap with two fingers to zoom out.",
        "Tap the middle of a page to show or hide the page bar.",
    ]),
    ("Shapes", [
        "Circles, squares and lines drawn by the build with Cairo.",
        "Zoom in: the page is drawn again at the new size.",
    ]),
    ("The third page", [
        "The first page links here.",
        "Drag along the page bar to pick any page.",
    ]),
    ("The end", [
        "Thank you for reading.",
    ]),
]

LINKS = [
    # (rectangle, label, attributes of the link)
    ((96, 620, 420, 44), "Go to the third page", "dest='third'"),
    ((96, 680, 420, 44), "Open https://example.org", "uri='https://example.org/'"),
    ((96, 740, 420, 44), "Open www.example.org", "uri='www.example.org'"),
]


def text(cr, x, y, size, words, colour=INK, bold=False):
    C.cairo_select_font_face(cr, SANS, 0, 1 if bold else 0)
    C.cairo_set_font_size(cr, size)
    C.cairo_set_source_rgb(cr, *colour)
    C.cairo_move_to(cr, x, y)
    C.cairo_show_text(cr, words.encode("utf-8"))


def shapes(cr, number):
    colours = [(0.93, 0.42, 0.3), (0.98, 0.77, 0.25), (0.35, 0.7, 0.45), (0.3, 0.55, 0.9)]
    for i, colour in enumerate(colours):
        C.cairo_set_source_rgb(cr, *colour)
        x = 140 + i * 150
        if (i + number) % 2:
            C.cairo_arc(cr, x, 470, 55, 0, 6.2832)
        else:
            C.cairo_rectangle(cr, x - 55, 415, 110, 110)
        C.cairo_fill(cr)
    C.cairo_set_source_rgb(cr, *INK)
    C.cairo_set_line_width(cr, 3)
    C.cairo_move_to(cr, 80, 560)
    C.cairo_line_to(cr, W - 80, 560)
    C.cairo_stroke(cr)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    surface = C.cairo_pdf_surface_create(sys.argv[1].encode(), W, H)
    cr = C.cairo_create(surface)
    for number, (title, lines) in enumerate(PAGES, start=1):
        C.cairo_set_source_rgb(cr, 1, 1, 1)
        C.cairo_rectangle(cr, 0, 0, W, H)
        C.cairo_fill(cr)
        C.cairo_set_source_rgb(cr, *ACCENT)
        C.cairo_rectangle(cr, 0, 0, W, 150)
        C.cairo_fill(cr)
        text(cr, 80, 100, 44, title, (1, 1, 1), bold=True)
        for i, line in enumerate(lines):
            text(cr, 80, 220 + i * 34, 19, line)
        shapes(cr, number)
        if number == 3:
            # The named destination the first page's link leads to.
            C.cairo_tag_begin(cr, b"cairo.dest", b"name='third' x=0 y=0")
            C.cairo_tag_end(cr, b"cairo.dest")
        if number == 1:
            for (x, y, w, h), label, attrs in LINKS:
                C.cairo_set_source_rgb(cr, 0.9, 0.94, 1.0)
                C.cairo_rectangle(cr, x, y, w, h)
                C.cairo_fill(cr)
                text(cr, x + 16, y + 30, 22, label, ACCENT)
                rect = "rect=[%g %g %g %g] " % (x, y, w, h)
                C.cairo_tag_begin(cr, b"Link", (rect + attrs).encode())
                C.cairo_tag_end(cr, b"Link")
        text(cr, W / 2 - 20, H - 60, 18, "%d / %d" % (number, len(PAGES)))
        C.cairo_show_page(cr)
    status = C.cairo_status(cr)
    C.cairo_destroy(cr)
    C.cairo_surface_finish(surface)
    status = status or C.cairo_surface_status(surface)
    C.cairo_surface_destroy(surface)
    if status:
        sys.exit("make_pdf.py: Cairo failed with status %d" % status)


if __name__ == "__main__":
    main()
