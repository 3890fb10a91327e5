#!/usr/bin/env python3
"""The magazine's 8 x 16 bitmap font as a web font, for the issue's website.

Every set pixel of the glyph sheet becomes a square of the outline, so that at
16 CSS pixels the browser fills exactly the pixels the program draws: one em is
16 rows, the advance is 8 columns, the ascent is the whole cell and nothing
hangs below it. Each byte is reached by the Unicode character the code page
gives it, which is what the website writes.

usage: webfont.py GLYPH_SHEET CODE_PAGE_HEADER OUT.woff OUT.cpp
"""

import re
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1024
ROWS, COLUMNS = 16, 8
PIXEL = UNITS_PER_EM // ROWS


def read_sheet(path):
    glyphs, code, rows = {}, None, []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith(";") or not line.strip():
            continue
        if line.startswith("@"):
            code, rows = int(line[1:3], 16), []
            glyphs[code] = rows
        elif code is not None and len(rows) < ROWS:
            rows.append(line.strip())
    if sorted(glyphs) != list(range(256)) or any(len(r) != ROWS for r in glyphs.values()):
        sys.exit(f"{path}: 256 glyphs of {ROWS} rows expected")
    return glyphs


def read_code_page(path):
    text = open(path, encoding="utf-8").read()
    table = text[text.index("kCodePageToUnicode = {"):]
    table = table[: table.index("};")]
    points = [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]+)", table)]
    if len(points) != 256:
        sys.exit(f"{path}: 256 code points expected, found {len(points)}")
    # Where two bytes draw the section sign, text means the one the header names.
    section = re.search(r"kSectionSign = 0x([0-9A-Fa-f]+);", text)
    if not section:
        sys.exit(f"{path}: kSectionSign expected")
    return points, int(section.group(1), 16)


def outline(rows):
    """Runs of set pixels in each row, as clockwise squares (TrueType's outer direction)."""
    pen = TTGlyphPen(None)
    for r, row in enumerate(rows):
        top = (ROWS - r) * PIXEL
        bottom = top - PIXEL
        c = 0
        while c < COLUMNS:
            if row[c] != "#":
                c += 1
                continue
            start = c
            while c < COLUMNS and row[c] == "#":
                c += 1
            left, right = start * PIXEL, c * PIXEL
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def build(sheet, code_page, section_sign):
    names = [".notdef"] + [f"cp{c:02X}" for c in range(256)]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    for c in range(256):
        glyphs[f"cp{c:02X}"] = outline(sheet[c])
    cmap = {}
    for c, point in enumerate(code_page):
        if point == 0:
            continue
        if point in cmap and c != section_sign:
            continue
        cmap[point] = f"cp{c:02X}"
    cmap[0x20] = "cp20"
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
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sheet_path, code_page_path, woff_path, cpp_path = sys.argv[1:]
    font = build(read_sheet(sheet_path), *read_code_page(code_page_path))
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
