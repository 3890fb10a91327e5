"""The palette of the page background, shared exactly by the buttons, the
exit box and every picture drawn inside a page."""

import numpy as np

from common import Mapper, ramp, snap6

TEXT_BG = 0          # the page body behind the text: near-black blue
HAND_FILL = 1        # the hand pointer's fill
POINTER_LINE = 231   # the outline of both pointers
ARROW_FILL = 255     # the arrow pointer's fill
RESERVED = range(224, 231)   # the reader's own interface colours

# Colour ramps, dark to light. The ones the page background uses most come
# first, below C0h, where a lone pixel costs one byte instead of two.
RAMPS = [
    ("grey", 32, [(8, 8, 10), (60, 60, 66), (130, 130, 136), (200, 200, 204), (250, 250, 250)]),
    ("slate", 20, [(10, 12, 22), (34, 40, 62), (78, 88, 118), (140, 152, 180), (214, 222, 238)]),
    ("steel", 32, [(0, 2, 20), (10, 22, 80), (40, 80, 170), (100, 160, 235), (190, 225, 255), (248, 252, 255)]),
    ("gold", 24, [(24, 12, 2), (80, 44, 10), (160, 96, 30), (220, 160, 60), (250, 215, 120), (255, 248, 210)]),
    ("fire", 32, [(20, 0, 0), (100, 6, 0), (190, 40, 0), (240, 110, 10), (255, 180, 40), (255, 240, 150)]),
    ("green", 20, [(0, 14, 4), (6, 60, 16), (30, 120, 40), (90, 190, 70), (190, 250, 150)]),
    ("purple", 20, [(12, 2, 24), (50, 10, 80), (110, 30, 150), (190, 90, 210), (250, 190, 255)]),
    ("skin", 16, [(40, 20, 12), (110, 60, 36), (180, 120, 84), (230, 180, 140), (255, 228, 204)]),
    ("teal", 14, [(0, 18, 22), (0, 70, 80), (20, 140, 150), (110, 230, 230)]),
    ("red", 12, [(40, 0, 4), (130, 0, 10), (210, 20, 30), (255, 120, 120)]),
]
# the last free entries: pure and mixed colours for small bright details
EXTRAS = [(0, 0, 255), (0, 120, 255), (0, 255, 255), (0, 255, 0), (255, 0, 255),
          (255, 128, 0), (255, 80, 160), (128, 255, 0), (255, 255, 128), (128, 128, 255),
          (96, 64, 40), (60, 40, 28), (140, 100, 60), (120, 120, 40), (40, 80, 120),
          (200, 60, 200), (255, 200, 200), (200, 255, 255), (64, 0, 0), (0, 64, 0),
          (0, 0, 96), (32, 32, 48), (180, 200, 100)]


def build():
    pal = np.zeros((256, 3), np.float64)
    names = {}
    pal[TEXT_BG] = (0, 0, 28)
    pal[HAND_FILL] = (255, 240, 0)
    pal[POINTER_LINE] = (0, 0, 0)
    pal[ARROW_FILL] = (255, 255, 255)
    i = 2
    for name, n, stops in RAMPS:
        pal[i:i + n] = ramp(stops, n)
        names[name] = list(range(i, i + n))
        i += n
    assert i == 224, i
    assert len(EXTRAS) == 23
    pal[232:255] = EXTRAS
    names["extra"] = list(range(232, 255))
    return snap6(pal), names


PALETTE, RAMP_INDEX = build()
ALLOWED = [i for i in range(256) if i not in RESERVED]


def mapper(exclude=()):
    return Mapper(PALETTE, [i for i in ALLOWED if i not in exclude])


def idx(name, level):
    """Index of a ramp entry; level 0..1 from dark to light."""
    r = RAMP_INDEX[name]
    return r[int(round(level * (len(r) - 1)))]
