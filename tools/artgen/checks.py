"""The rules the reader draws these pictures by, checked on the results.

Each check returns a list of failure messages (empty when all is well)."""

import os

import numpy as np

import menupal as mp
from common import to_rgb


def _draw(screen, pic, x, y):
    """What the reader's picture drawing does: rows from (x, y), no clipping
    needed for the pictures here."""
    h, w = pic.shape
    screen[y:y + h, x:x + w] = pic


def menu_rules(results, menu):
    fail = []
    bg = results["menukep"][0]
    if bg.shape != (480, 640):
        fail.append(f"menukep is {bg.shape[1]}x{bg.shape[0]}")
    menu_pictures = [n for n in results if n == "menukep" or n == "kilep"
                     or n.startswith(("k_", "b_"))]
    for n in menu_pictures:
        pic, pal = results[n]
        if not np.array_equal(pal, mp.PALETTE):
            fail.append(f"{n}: palette differs from menukep's")
        used = np.unique(pic)
        bad = [int(v) for v in used if 224 <= v <= 230]
        if bad:
            fail.append(f"{n}: uses reserved interface colours {bad}")

    # where the reader writes text cells in colour 0 on colour 0
    top, bottom = menu.BODY_ROWS
    left = menu.BODY_LEFT
    if np.any(bg[top:bottom, left:640] != mp.TEXT_BG) or np.any(bg[top + 1:bottom + 1, 0:left] != mp.TEXT_BG):
        fail.append("menukep: body area is not all text background")
    for x0, y0, x1, y1 in (menu.TITLE_CELLS, menu.COUNTER_CELLS):
        if np.any(bg[y0:y1 + 1, x0:x1 + 1] != mp.TEXT_BG):
            fail.append(f"menukep: header cells {x0},{y0} are not text background")

    for name, _, k, b in menu.BUTTONS:
        kx, ky, kw, kh = k
        bx, by, bw, bh = b
        kpic = results[f"k_{name}"][0]
        bpic = results[f"b_{name}"][0]
        if kpic.shape != (kh, kw) or bpic.shape != (bh, bw):
            fail.append(f"{name}: picture sizes differ from their rectangles")
            continue
        if not np.array_equal(kpic, bg[ky:ky + kh, kx:kx + kw]):
            fail.append(f"k_{name}: not the background's own pixels")
        # the pressed look changes nothing outside the part both looks cover
        x0, y0, x1, y1 = menu.overlap(k, b)
        screen = bg.copy()
        _draw(screen, bpic, bx, by)
        diff = np.argwhere(screen != bg)
        if diff.size == 0:
            fail.append(f"b_{name}: looks the same as the released button")
        elif (diff[:, 1].min() < x0 or diff[:, 1].max() > x1
              or diff[:, 0].min() < y0 or diff[:, 0].max() > y1):
            fail.append(f"b_{name}: graphic reaches outside the shared rectangle")
        _draw(screen, kpic, kx, ky)
        if not np.array_equal(screen, bg):
            fail.append(f"{name}: released look does not cover the pressed one")

    # the exit box: inside the body, its marks inside their click areas
    box = results["kilep"][0]
    ex, ey = menu.EXIT_BOX_AT
    h, w = box.shape
    if ex + w - 1 > 639 or ey + h - 1 > bottom - 1:
        fail.append("kilep: reaches outside the page body")
    for letter, area in (("I", menu.YES_AREA), ("N", menu.NO_AREA)):
        mx0, my0, mx1, my1 = menu.EXIT_MARKS[letter]
        ax0, ay0, ax1, ay1 = area
        if not (ax0 <= mx0 and mx1 <= ax1 and ay0 <= my0 and my1 <= ay1):
            fail.append(f"kilep: mark {letter} at {menu.EXIT_MARKS[letter]} is outside {area}")
    return fail


def inline_rules(results, sizes):
    fail = []
    for name, (w, h) in sizes.items():
        pic, pal = results[name]
        if pic.shape != (h, w):
            fail.append(f"{name}: {pic.shape[1]}x{pic.shape[0]}, not {w}x{h}")
        if not np.array_equal(pal, mp.PALETTE):
            fail.append(f"{name}: palette differs from menukep's")
        if np.any((pic >= 224) & (pic <= 230)):
            fail.append(f"{name}: uses reserved interface colours")
    return fail


def odd_width_rule(results):
    """In a picture of odd width each row is followed by a padding byte 0;
    the reader drops that byte at the row's end, so it must be coded on its
    own: the row's last pixel must not be colour 0, or the two would share
    one run."""
    fail = []
    for name, (pic, _) in results.items():
        if pic.shape[1] % 2 and np.any(pic[:, -1] == 0):
            fail.append(f"{name}: odd width and colour 0 in its last column")
    return fail


def write_overlay_preview(results, menu, directory):
    """menukep with every pressed look drawn over it, and the same after the
    released looks are drawn back, side by side, plus the exit box."""
    from PIL import Image
    bg, pal = results["menukep"]
    pressed = bg.copy()
    for name, _, k, b in menu.BUTTONS:
        _draw(pressed, results[f"b_{name}"][0], b[0], b[1])
    released = pressed.copy()
    for name, _, k, b in menu.BUTTONS:
        _draw(released, results[f"k_{name}"][0], k[0], k[1])
    boxed = released.copy()
    _draw(boxed, results["kilep"][0], *menu.EXIT_BOX_AT)
    same = np.array_equal(released, bg)
    for label, scr in (("overlay_pressed", pressed), ("overlay_released", released),
                       ("overlay_exitbox", boxed)):
        Image.fromarray(to_rgb(scr, pal), "RGB").save(os.path.join(directory, label + ".png"))
    # the bottom panel enlarged, pressed above released
    strip = np.concatenate([to_rgb(pressed[400:480], pal), to_rgb(released[400:480], pal)])
    Image.fromarray(strip, "RGB").resize((1280, 320), Image.NEAREST).save(
        os.path.join(directory, "overlay_panel_2x.png"))
    print(f"overlay check: released looks restore menukep exactly: {same}")
