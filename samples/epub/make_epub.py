#!/usr/bin/env python3
"""Writes the sample EPUB book: three chapters of a short story about a
lighthouse keeper, a style sheet, a picture drawn here (taller than a page,
so the reader shrinks it) and the NCX navigation document, zipped with the
"mimetype" entry first and stored uncompressed, as EPUB readers expect.

    make_epub.py OUT.epub
"""
import struct
import sys
import zipfile
import zlib

TITLE = "The Keeper of Gull Point"

PARAGRAPHS = [
    [
        "Every evening at six, Ada climbed the hundred and twelve steps of the lighthouse on Gull Point.",
        "She counted them aloud, the way her grandfather had, because the wind liked to steal a step "
        "from anyone who was not paying attention.",
        "At the top the lamp waited under its brass hood, cold and patient, smelling of oil and salt.",
        "She wiped the great lens with a soft cloth until the last of the daylight shone through it "
        "in rings, like ripples on a pond.",
    ],
    [
        "The storm came in the night, long after the ships had gone to harbour.",
        "Rain drummed on the glass, and the lantern's beam swept the water: out, and back, and out again.",
        "Far below, a small boat with no lights was fighting the swell near the rocks.",
        "Ada rang the bell three times, then three times more, and the boat turned slowly toward the "
        "calm water of the bay.",
    ],
    [
        "In the morning the sea was flat and silver, and a fisherman knocked on the lighthouse door.",
        "He had brought a basket of mackerel and a jar of honey from his sister's hives.",
        "\u201cThe lantern kept us off the rocks,\u201d he said. \u201cAnd the bell told us which way to go.\u201d",
        "Ada smiled, put the honey on the shelf beside the oil cans, and went up the hundred and twelve "
        "steps to polish the lens for another night.",
    ],
]
CHAPTER_TITLES = ["The Lamp", "The Storm", "The Morning"]


def png(width, height, pixel):
    """A truecolour PNG with an alpha channel; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + \
        chunk(b"IEND", b"")


def lighthouse(x, y):
    """A red and white tower on a hill under a dusk sky, 800 x 1000."""
    w, h = 800, 1000
    if y > 820 - 60 * ((x - w / 2) / (w / 2)) ** 2:
        return (60, 110, 70, 255)                      # hill
    if abs(x - w / 2) < 70 - (y - 300) * 0.04 and 300 < y < 840:
        band = int((y - 300) / 100) % 2
        return (200, 40, 40, 255) if band == 0 else (245, 245, 240, 255)
    if abs(x - w / 2) < 90 and 220 < y <= 300:
        return (250, 220, 120, 255)                    # lamp room
    t = y / h
    return (int(40 + 150 * t), int(50 + 90 * t), int(110 + 60 * t), 255)


def chapter(index):
    body = "".join("<p>%s</p>\n" % p for p in PARAGRAPHS[index])
    picture = '<p class="picture"><img src="../Images/lighthouse.png" alt="The lighthouse"/></p>\n' \
        if index == 0 else ""
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title>%s</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>\n</head>\n<body>\n"
            "<h1>%s</h1>\n%s%s</body>\n</html>\n") % (CHAPTER_TITLES[index], CHAPTER_TITLES[index], body, picture)


CSS = """body { font-family: serif; line-height: 1.5; color: #222; }
h1 { font-family: sans-serif; color: #8a2020; }
p { margin: 0 0 0.8em 0; }
p.picture { text-align: center; }
p.picture img { max-width: 100%; }
"""

CONTAINER = """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
"""


def package():
    items = "".join('    <item id="c%d" href="Text/chapter%d.xhtml" media-type="application/xhtml+xml"/>\n'
                    % (i + 1, i + 1) for i in range(3))
    spine = "".join('    <itemref idref="c%d"/>\n' % (i + 1) for i in range(3))
    return ("<?xml version=\"1.0\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
            "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "    <dc:title>%s</dc:title><dc:language>en</dc:language>"
            "<dc:identifier id=\"id\">sample-gull-point</dc:identifier>\n"
            "  </metadata>\n  <manifest>\n%s"
            "    <item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>\n"
            "    <item id=\"pic\" href=\"Images/lighthouse.png\" media-type=\"image/png\"/>\n"
            "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
            "  </manifest>\n  <spine toc=\"ncx\">\n%s  </spine>\n</package>\n") % (TITLE, items, spine)


def ncx():
    points = "".join(
        '    <navPoint id="p%d" playOrder="%d"><navLabel><text>%s</text></navLabel>'
        '<content src="Text/chapter%d.xhtml"/></navPoint>\n' % (i + 1, i + 1, CHAPTER_TITLES[i], i + 1)
        for i in range(3))
    return ("<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
            "  <docTitle><text>%s</text></docTitle>\n  <navMap>\n%s  </navMap>\n</ncx>\n") % (TITLE, points)


def main():
    out = sys.argv[1]
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml", CONTAINER, zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/content.opf", package(), zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/toc.ncx", ncx(), zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/Styles/book.css", CSS, zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/Images/lighthouse.png", png(800, 1000, lighthouse), zipfile.ZIP_DEFLATED)
        for i in range(3):
            z.writestr("OEBPS/Text/chapter%d.xhtml" % (i + 1), chapter(i), zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    main()
