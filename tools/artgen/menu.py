"""The page background, its fourteen button pictures and the exit box, all in
the shared palette."""

import numpy as np

import menupal as mp
import pixfont
import places
from common import text_mask
from shade import (CHROME_SKY, GOLD_SKY, chrome_text, composite, copper_bar,
                   gradient_lookup, sphere)

W, H = 640, 480
P = places.get()


def _cells(x, y, count):
    """The pixels a row of text cells covers: each glyph reaches one pixel
    left of and above its place."""
    cw, ch = P["cell"]["width"], P["cell"]["height"]
    return x - 1, y - 1, x + cw * count - 2, y + ch - 2


def _around(rect, dx, dy):
    x0, y0, x1, y1 = rect
    return x0 - dx, y0 - dy, x1 + dx, y1 + dy


# where the reader writes over the background
_body = P["body"]
BODY_LEFT = _body["x"] - 1
# text cells, including the two wrapped columns
BODY_ROWS = (_body["y"] - 1, _body["y"] + P["cell"]["height"] * _body["lines"] - 1)
TITLE_CELLS = _cells(P["title"]["x"], P["title"]["y"], P["title"]["cells"])
COUNTER_CELLS = _cells(P["counter"]["x"], P["counter"]["y"], 8)  # "007/012" and a cell to spare
TITLE_SLOT = _around(TITLE_CELLS, 4, 3)
COUNTER_SLOT = _around(COUNTER_CELLS, 5, 3)
HEADER = (74, 99)
ARROW_BAND = (100, 114)
PANEL_TOP = 405

LABELS = {"back": "VISSZA", "menu": "MENÜ", "bal": "<", "jobb": ">", "save": "MENTÉS",
          "dos": "KILÉP", "help": "SÚGÓ"}


def _look(look, area):
    """A look's rectangle (x, y, w, h): from its place to the click area's
    lower right corner, where both looks of a button end."""
    return look["x"], look["y"], area[2] - look["x"] + 1, area[3] - look["y"] + 1


def _name(picture):
    return picture[2:picture.index(".")].lower()    # "B_BACK.PCX" -> "back"


# name, label, released look (x, y, w, h), pressed look (x, y, w, h)
BUTTONS = [(_name(b["released"]["picture"]), LABELS[_name(b["released"]["picture"])],
            _look(b["released"], b["area"]), _look(b["pressed"], b["area"]))
           for b in P["buttons"]]

EXIT_BOX_AT = (P["exit_box"]["x"], P["exit_box"]["y"])
YES_AREA = tuple(P["exit_box"]["yes"])
NO_AREA = tuple(P["exit_box"]["no"])


def overlap(k, b):
    x0, y0 = max(k[0], b[0]), max(k[1], b[1])
    x1 = min(k[0] + k[2], b[0] + b[2]) - 1
    y1 = min(k[1] + k[3], b[1] + b[3]) - 1
    return x0, y0, x1, y1


def face_rect(k, b):
    """The button itself: one pixel inside the part both looks cover, so the
    panel shows as a thin gap around it and neither look outlives the
    other."""
    x0, y0, x1, y1 = overlap(k, b)
    return x0 + 1, y0 + 1, x1 - 1, y1 - 1


# ----------------------------------------------------------- index drawing

def hline(a, x0, x1, y, c):
    a[y, x0:x1 + 1] = c


def vline(a, x, y0, y1, c):
    a[y0:y1 + 1, x] = c


def fill(a, x0, y0, x1, y1, c):
    a[y0:y1 + 1, x0:x1 + 1] = c


def stamp(a, mask, x, y, c):
    h, w = mask.shape
    region = a[y:y + h, x:x + w]
    region[mask[:region.shape[0], :region.shape[1]]] = c


def row_gradient(a, x0, x1, y0, y1, ramp, lo, hi):
    """One colour per row, lo at the top to hi at the bottom."""
    for y in range(y0, y1 + 1):
        t = (y - y0) / max(1, y1 - y0)
        a[y, x0:x1 + 1] = mp.idx(ramp, lo + (hi - lo) * t)


def bevel(a, x0, y0, x1, y1, light, dark, width=1):
    for i in range(width):
        hline(a, x0 + i, x1 - i, y0 + i, light[i])
        vline(a, x0 + i, y0 + i, y1 - i, light[i])
        hline(a, x0 + i, x1 - i, y1 - i, dark[i])
        vline(a, x1 - i, y0 + i, y1 - i, dark[i])


def groove(a, x0, x1, y):
    hline(a, x0, x1, y, mp.idx("slate", 0.15))
    hline(a, x0, x1, y + 1, mp.idx("slate", 0.85))


def rivet(a, x, y):
    """A 5 x 5 screw head lit from the upper left."""
    pat = [".dmd.", "dlmmd", "mmmms", "dmmss", ".sss."]
    cols = {"l": mp.idx("slate", 1.0), "m": mp.idx("slate", 0.7),
            "d": mp.idx("slate", 0.45), "s": mp.idx("slate", 0.1)}
    for r, line in enumerate(pat):
        for c, ch in enumerate(line):
            if ch != ".":
                a[y + r, x + c] = cols[ch]
    a[y + 2, x + 1:x + 4] = mp.idx("slate", 0.2)


def arrow_mask(w, h, right):
    """A filled triangle pointing left or right."""
    m = np.zeros((h, w), bool)
    mid = (h - 1) / 2
    for y in range(h):
        reach = (1 - abs(y - mid) / (mid + 0.5)) * w
        n = int(round(reach))
        if n <= 0:
            continue
        if right:
            m[y, :n] = True
        else:
            m[y, w - n:] = True
    return m


def outline_of(mask):
    p = np.pad(mask, 1)
    grown = p.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            grown[1 + dy:p.shape[0] - 1 + dy, 1 + dx:p.shape[1] - 1 + dx] |= mask
    return grown & ~p


# ------------------------------------------------------------------ buttons

def draw_button(a, face, label, pressed):
    """A bevelled button in the face rectangle: raised, or pressed in (dark
    bevel, darker face, label one pixel down and right)."""
    x0, y0, x1, y1 = face
    black = mp.idx("grey", 0.0)
    if not pressed:
        bevel(a, x0, y0, x1, y1,
              [mp.idx("steel", 0.95), mp.idx("steel", 0.80)],
              [black, mp.idx("steel", 0.30)], width=2)
        row_gradient(a, x0 + 2, x1 - 2, y0 + 2, y1 - 2, "steel", 0.62, 0.45)
        ink, shadow, off = mp.idx("gold", 0.92), black, 0
    else:
        bevel(a, x0, y0, x1, y1,
              [black, mp.idx("steel", 0.20)],
              [mp.idx("steel", 0.70), mp.idx("steel", 0.45)], width=2)
        row_gradient(a, x0 + 2, x1 - 2, y0 + 2, y1 - 2, "steel", 0.30, 0.40)
        ink, shadow, off = mp.idx("gold", 0.70), black, 1
    fw, fh = x1 - x0 + 1, y1 - y0 + 1
    if label in ("<", ">"):
        aw, ah = min(fw - 14, 16), min(fh - 12, 24)
        ah -= (ah + 1) % 2
        m = arrow_mask(aw, ah, label == ">")
        ax = x0 + (fw - aw) // 2 + off
        ay = y0 + (fh - ah) // 2 + off
        stamp(a, outline_of(m), ax - 1, ay - 1, black)
        # gold, lit from above: lighter rows at the top
        for r in range(ah):
            row = np.zeros_like(m)
            row[r] = m[r]
            level = 0.95 - 0.45 * r / (ah - 1) if not pressed else 0.7 - 0.35 * r / (ah - 1)
            stamp(a, row, ax, ay, mp.idx("gold", level))
        return
    m = pixfont.render(label, bold=True)
    mh, mw = m.shape
    # centre the capitals; accents stand above them
    lx = x0 + (fw - mw) // 2 + off
    ly = y0 + (fh - 7) // 2 - pixfont.CAP_TOP + off
    stamp(a, m, lx + 1, ly + 1, shadow)
    stamp(a, m, lx, ly, ink)


def pictures_of_buttons(menukep):
    """Crop every look from the finished background with the button drawn
    into a copy, so that each picture carries the background's own pixels
    around its button."""
    out = {}
    for name, label, k, b in BUTTONS:
        face = face_rect(k, b)
        for kind, rect, pressed in (("k", k, False), ("b", b, True)):
            work = menukep.copy()
            if pressed:
                draw_button(work, face, label, True)
            x, y, w, h = rect
            out[f"{kind}_{name}"] = work[y:y + h, x:x + w].copy()
    return out


# --------------------------------------------------------------- background

def logo_strip(height):
    """The magazine's name in chrome over copper bars, with a mirror ball,
    the issue number and the subtitle, as RGB."""
    rgb = np.zeros((height, W, 3))
    ys = np.arange(height) / (height - 1)
    base = gradient_lookup([(0.0, (0, 2, 24)), (0.55, (14, 24, 80)), (1.0, (2, 4, 34))], ys)
    rgb[:] = base[:, None, :]
    rng = np.random.default_rng(1997)
    for _ in range(70):
        x, y = rng.integers(0, W), rng.integers(0, height)
        rgb[y, x] = (150, 160, 200) if rng.random() < 0.7 else (255, 255, 255)
    # two copper bars behind the lettering
    for top, hgt, stops in ((6, 13, [(0.0, (10, 20, 80)), (0.6, (60, 110, 210)), (1.0, (200, 230, 255))]),
                            (50, 13, [(0.0, (40, 10, 60)), (0.6, (150, 60, 180)), (1.0, (250, 190, 255))])):
        rgb[top:top + hgt] = copper_bar(hgt, stops)[:, None, :]
    # the mirror ball at the left
    s_rgb, s_a = sphere(29, base_rgb=(20, 30, 90), floor_c1=(240, 240, 240),
                        floor_c2=(200, 20, 40))
    composite(rgb, s_rgb, s_a, 14, (height - s_a.shape[0]) // 2)
    left = 14 + s_a.shape[1] + 4
    # issue number, right-aligned
    n = text_mask("1997/1", "DejaVuSans-Bold.ttf", 26, spacing=1)
    g_rgb, g_a = chrome_text(n, GOLD_SKY, bevel=2, outline=2, shadow=(2, 2))
    right = 636 - g_a.shape[1]
    composite(rgb, g_rgb, g_a, right, 8)
    # the name, with a slight forward lean, as a moving logo
    m = text_mask("VELMORAX", "DejaVuSans-Bold.ttf", 58, spacing=2)
    lean = np.zeros((m.shape[0], m.shape[1] + m.shape[0] // 4))
    for r in range(m.shape[0]):
        s = (m.shape[0] - 1 - r) // 4
        lean[r, s:s + m.shape[1]] = m[r]
    c_rgb, c_a = chrome_text(lean, CHROME_SKY, bevel=3, outline=2, shadow=(3, 3))
    composite(rgb, c_rgb, c_a, left + (right - left - c_a.shape[1]) // 2,
              (height - c_a.shape[0]) // 2 + 1)
    return rgb


def build_menukep():
    a = np.zeros((H, W), np.uint8)
    m = mp.mapper()
    # logo strip, rendered and mapped
    logo_h = 72
    a[:logo_h] = m.nearest(logo_strip(logo_h))
    sub = pixfont.render("PC LEMEZMAGAZIN")
    stamp(a, sub[pixfont.CAP_TOP:], 634 - sub.shape[1] - 1 + 1, 52 + 1, mp.idx("grey", 0.0))
    stamp(a, sub[pixfont.CAP_TOP:], 634 - sub.shape[1] - 1, 52, mp.idx("grey", 0.9))
    hline(a, 0, W - 1, logo_h, mp.idx("gold", 0.85))
    hline(a, 0, W - 1, logo_h + 1, mp.idx("gold", 0.35))

    # header strip: brushed slate with two recessed slots for the text
    y0, y1 = HEADER
    row_gradient(a, 0, W - 1, y0, y1, "slate", 0.72, 0.40)
    hline(a, 0, W - 1, y0, mp.idx("slate", 0.95))
    hline(a, 0, W - 1, y1, mp.idx("slate", 0.10))
    for sx0, sy0, sx1, sy1 in (TITLE_SLOT, COUNTER_SLOT):
        bevel(a, sx0, sy0, sx1, sy1, [mp.idx("slate", 0.12), mp.idx("slate", 0.25)],
              [mp.idx("slate", 1.0), mp.idx("slate", 0.8)], width=2)
        fill(a, sx0 + 2, sy0 + 2, sx1 - 2, sy1 - 2, mp.TEXT_BG)
    lbl = pixfont.render("OLDAL")[pixfont.CAP_TOP:]
    lx = (TITLE_SLOT[2] + COUNTER_SLOT[0]) // 2 - lbl.shape[1] // 2
    stamp(a, lbl, lx + 1, 84, mp.idx("slate", 0.95))
    stamp(a, lbl, lx, 83, mp.idx("slate", 0.12))
    for x in (8, W - 8 - 5):
        rivet(a, x, 84)

    # arrow band above the body, with the page-turning marks of the side strips
    y0, y1 = ARROW_BAND
    row_gradient(a, 0, W - 1, y0, y1, "steel", 0.22, 0.02)
    for right, x in ((False, 10), (True, W - 10 - 20)):
        am = arrow_mask(10, 11, right)
        for k in range(2):
            ax = x + (k * 10 if right else 10 - k * 10)
            stamp(a, outline_of(am), ax - 1, 101, mp.idx("steel", 0.0))
            stamp(a, am, ax, 102, mp.idx("gold", 0.9 - 0.3 * k))

    # the page body: the reader covers it with text cells
    a[BODY_ROWS[0]:BODY_ROWS[1] + 1] = mp.TEXT_BG

    # bottom panel
    hline(a, 0, W - 1, 404, mp.TEXT_BG)
    row_gradient(a, 0, W - 1, PANEL_TOP, H - 1, "slate", 0.62, 0.30)
    hline(a, 0, W - 1, PANEL_TOP, mp.idx("slate", 1.0))
    hline(a, 0, W - 1, PANEL_TOP + 1, mp.idx("slate", 0.85))
    groove(a, 0, W - 1, 411)
    groove(a, 0, W - 1, 476)
    for x, y in ((3, 470), (W - 8, 414), (W - 8, 470), (3, 414)):
        rivet(a, x, y)
    # a small display between the buttons: the issue in glowing green
    dx0, dy0, dx1, dy1 = 356, 421, 459, 447
    bevel(a, dx0, dy0, dx1, dy1, [mp.idx("slate", 0.1), mp.idx("slate", 0.2)],
          [mp.idx("slate", 1.0), mp.idx("slate", 0.8)], width=2)
    fill(a, dx0 + 2, dy0 + 2, dx1 - 2, dy1 - 2, mp.idx("green", 0.05))
    t = pixfont.render("VMX 97/1")[pixfont.CAP_TOP:]
    tx = (dx0 + dx1) // 2 - t.shape[1] // 2
    stamp(a, t, tx + 1, 431, mp.idx("green", 0.25))
    stamp(a, t, tx, 430, mp.idx("green", 1.0))
    # engraved line of text along the bottom
    e = pixfont.render("VELMORAX * 1997/1 * PC LEMEZMAGAZIN")[pixfont.CAP_TOP:]
    ex = 290
    stamp(a, e, ex + 1, 463, mp.idx("slate", 0.85))
    stamp(a, e, ex, 462, mp.idx("slate", 0.15))
    for _, label, k, b in BUTTONS:
        x, y, w, h = k
        fx0, fy0, fx1, fy1 = face_rect(k, b)
        # a dark well under each button
        bevel(a, fx0 - 1, fy0 - 1, fx1 + 1, fy1 + 1, [mp.idx("slate", 0.2)],
              [mp.idx("slate", 0.9)], width=1)
        draw_button(a, (fx0, fy0, fx1, fy1), label, False)
    return a


# ----------------------------------------------------------------- exit box

EXIT_MARKS = {}     # letter -> screen rectangle of its mark, filled by the build


def big_letter(ch, scale=2):
    g = pixfont.glyph(ch)[pixfont.CAP_TOP:]
    return np.kron(g, np.ones((scale, scale), bool)).astype(bool)


def build_exit_box():
    """The question and its two answer buttons, drawn over the page at
    EXIT_BOX_AT; the I and N buttons stand on the reader's click areas."""
    bw, bh = 232, 80
    ex, ey = EXIT_BOX_AT
    a = np.zeros((bh, bw), np.uint8)
    black = mp.idx("grey", 0.0)
    row_gradient(a, 0, bw - 1, 0, bh - 1, "steel", 0.42, 0.22)
    a[0, :] = black
    a[-1, :] = black
    a[:, 0] = black
    a[:, -1] = black
    bevel(a, 1, 1, bw - 2, bh - 2, [mp.idx("steel", 0.9), mp.idx("steel", 0.7)],
          [mp.idx("steel", 0.05), mp.idx("steel", 0.15)], width=2)
    # title bar
    row_gradient(a, 3, bw - 4, 3, 12, "fire", 0.75, 0.45)
    hline(a, 3, bw - 4, 13, black)
    t = pixfont.render("VELMORAX")[pixfont.CAP_TOP:]
    stamp(a, t, 7, 5, mp.idx("fire", 0.1))
    # the question, in smooth lettering
    rgb = to_rgb_pal(a)
    for i, line in enumerate(("Tényleg", "kilépsz?")):
        q = text_mask(line, "DejaVuSans-Bold.ttf", 17)
        qa = np.pad(q, 1)
        sh = np.zeros_like(qa)
        sh[1:, 1:] = qa[:-1, :-1]
        composite(rgb, np.zeros(qa.shape + (3,)), sh, 12, 18 + i * 21)
        col = np.zeros(qa.shape + (3,))
        col[:] = (255, 240, 160)
        composite(rgb, col, qa, 11, 17 + i * 21)
    a[15:60, 6:140] = mp.mapper().nearest(rgb[15:60, 6:140])
    # the answer buttons; their letters are what the reader clicks
    for letter, area, word in (("I", YES_AREA, "IGEN"), ("N", NO_AREA, "NEM")):
        ax0, ay0, ax1, ay1 = area
        fx0, fy0, fx1, fy1 = ax0 + 1 - ex, ay0 + 1 - ey, ax1 - 1 - ex, ay1 - 1 - ey
        bevel(a, fx0 - 1, fy0 - 1, fx1 + 1, fy1 + 1, [black], [mp.idx("steel", 0.6)])
        bevel(a, fx0, fy0, fx1, fy1, [mp.idx("steel", 0.95), mp.idx("steel", 0.8)],
              [black, mp.idx("steel", 0.3)], width=2)
        row_gradient(a, fx0 + 2, fx1 - 2, fy0 + 2, fy1 - 2, "steel", 0.65, 0.48)
        g = big_letter(letter)
        gx = fx0 + (fx1 - fx0 + 1 - g.shape[1]) // 2
        gy = fy0 + (fy1 - fy0 + 1 - g.shape[0]) // 2
        stamp(a, g, gx + 1, gy + 1, black)
        stamp(a, g, gx, gy, mp.idx("gold", 0.95) if letter == "I" else mp.idx("red", 1.0))
        EXIT_MARKS[letter] = (gx + ex, gy + ey, gx + g.shape[1] - 1 + ex, gy + g.shape[0] - 1 + ey)
        w = pixfont.render(word)[pixfont.CAP_TOP:]
        cx = (fx0 + fx1) // 2 - w.shape[1] // 2
        stamp(a, w, cx + 1, 51, black)
        stamp(a, w, cx, 50, mp.idx("grey", 0.95))
    hint = pixfont.render("I = IGEN  N = NEM")[pixfont.CAP_TOP:]
    stamp(a, hint, 12, 66, black)
    stamp(a, hint, 11, 65, mp.idx("steel", 0.9))
    return a


def to_rgb_pal(a):
    return mp.PALETTE[a].astype(np.float64)
