#!/usr/bin/env python3
"""The magazine's 8 x 16 bitmap font as a web font, for the issue's website.

Every set pixel of a glyph becomes a square of the outline, so that at 16 CSS
pixels the browser fills exactly the pixels the program draws: one em is 16
rows, the advance is 8 columns, the ascent is the whole cell and nothing hangs
below it. Each byte is reached by the Unicode character the code page gives
it, which is what the website writes. The glyphs and their code points come
from `velmorax-fontgen --web`, which reads the glyph sheet and knows the code
page.

usage: webfont.py WEB_GLYPHS OUT.woff OUT.cpp
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1024
ROWS, COLUMNS = 16, 8
PIXEL = UNITS_PER_EM // ROWS


def read_glyphs(path):
    """Each glyph's rows (as integers, the leftmost pixel the highest bit) and the code point reaching each glyph."""
    glyphs, cmap = {}, {}
    for line in open(path, encoding="utf-8"):
        if line.startswith(";") or not line.strip():
            continue
        code, point, rows = line.split()
        code = int(code, 16)
        glyphs[code] = [int(rows[i:i + 2], 16) for i in range(0, 2 * ROWS, 2)]
        if point != "-":
            cmap[int(point, 16)] = f"cp{code:02X}"
    if sorted(glyphs) != list(range(256)):
        sys.exit(f"{path}: 256 glyphs expected")
    return glyphs, cmap


def outline(rows):
    """Runs of set pixels in each row, as clockwise squares (TrueType's outer direction)."""
    pen = TTGlyphPen(None)
    for r, row in enumerate(rows):
        top = (ROWS - r) * PIXEL
        bottom = top - PIXEL
        lit = [row & (0x80 >> c) != 0 for c in range(COLUMNS)]
        c = 0
        while c < COLUMNS:
            if not lit[c]:
                c += 1
                continue
            start = c
            while c < COLUMNS and lit[c]:
                c += 1
            left, right = start * PIXEL, c * PIXEL
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def build(sheet, cmap):
    names = [".notdef"] + [f"cp{c:02X}" for c in range(256)]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    for c in range(256):
        glyphs[f"cp{c:02X}"] = outline(sheet[c])
    advance = COLUMNS * PIXEL
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    # Each left side bearing is its glyph's own left edge, or a renderer
    # that trusts the bearing moves the pixels off their columns.
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (advance, getattr(glyf[n], "xMin", 0)) for n in names})
    fb.setupHorizontalHeader(ascent=UNITS_PER_EM, descent=0, lineGap=0)
    fb.setupNameTable({"familyName": "Velmorax", "styleName": "Regular"})
    fb.setupOS2(version=4, sTypoAscender=UNITS_PER_EM, sTypoDescender=0, sTypoLineGap=0, usWinAscent=UNITS_PER_EM,
                usWinDescent=0, fsSelection=0x40 | 0x80, achVendID="VMX ")
    fb.setupPost(isFixedPitch=1)
    fb.font["head"].flags |= 1 << 3  # whole-unit advances: cells stay on the pixel grid
    return fb.font


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    glyphs_path, woff_path, cpp_path = sys.argv[1:]
    font = build(*read_glyphs(glyphs_path))
    font.flavor = "woff"
    font.save(woff_path)
    data = open(woff_path, "rb").read()
    with open(cpp_path, "w", encoding="utf-8") as out:
        out.write("// Made by tools/site/webfont.py from the glyph sheet; never edit by hand.\n")
        out.write('#include "tools/site/web_font.h"\n\nnamespace vmx::site {\n\n')
        out.write(f"const std::array<std::uint8_t, {len(data)}> kWebFontBytes = {{\n")
        for i in range(0, len(data), 16):
            out.write("    " + ", ".join(str(b) for b in data[i:i + 16]) + ",\n")
        out.write("};\nconst std::span<const std::uint8_t> kWebFont = kWebFontBytes;\n\n}  // namespace vmx::site\n")


if __name__ == "__main__":
    main()
