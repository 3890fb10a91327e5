"""Shared helpers of the picture generator: PCX size arithmetic, palette
snapping and mapping, blurs, text masks and PNG output.

Everything here is deterministic: no clock, no unseeded randomness."""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"


# ---------------------------------------------------------------- PCX sizes

def pcx_data_size(index_rows):
    """Bytes of run-length data for an indexed picture (2-D uint8 array).

    Each row is coded on its own, padded with one 0 byte to an even length.
    A run of 1 to 63 equal bytes costs two bytes, except a single byte below
    0xC0, which stands for itself."""
    a = np.asarray(index_rows, dtype=np.uint8)
    h, w = a.shape
    if w % 2:
        a = np.concatenate([a, np.zeros((h, 1), np.uint8)], axis=1)
    total = 0
    for row in a:
        change = np.flatnonzero(np.diff(row.astype(np.int16))) + 1
        starts = np.concatenate([[0], change])
        ends = np.concatenate([change, [row.size]])
        lengths = ends - starts
        values = row[starts]
        full, rest = np.divmod(lengths, 63)
        total += int(full.sum()) * 2
        single = (rest == 1) & (values < 0xC0)
        total += int(np.count_nonzero(single))
        total += int(np.count_nonzero((rest > 0) & ~single)) * 2
    return total


def pcx_size(index_rows):
    """Size of the whole PCX file: header, data, marker byte, palette."""
    return 128 + pcx_data_size(index_rows) + 1 + 768


# ------------------------------------------------------------------ palette

def snap6(rgb):
    """Round 8-bit components to what a 6-bit DAC shows, written back as 8-bit
    the way the reader widens them, so a PNG viewer shows what the program
    shows."""
    c = np.clip(np.rint(np.asarray(rgb, dtype=np.float64)), 0, 255).astype(np.int32) >> 2
    return ((c << 2) | (c >> 4)).astype(np.uint8)


def ramp(stops, n):
    """n colours interpolated through stops, a list of (r, g, b), evenly."""
    stops = np.asarray(stops, dtype=np.float64)
    pos = np.linspace(0, len(stops) - 1, n)
    lo = np.floor(pos).astype(int)
    hi = np.minimum(lo + 1, len(stops) - 1)
    t = (pos - lo)[:, None]
    return stops[lo] * (1 - t) + stops[hi] * t


BAYER4 = (np.array([[0, 8, 2, 10],
                    [12, 4, 14, 6],
                    [3, 11, 1, 9],
                    [15, 7, 13, 5]], dtype=np.float64) + 0.5) / 16.0 - 0.5


class Mapper:
    """Nearest-colour mapping of RGB images onto a fixed palette, restricted
    to the indexes a picture may use."""

    def __init__(self, palette, allowed):
        self.palette = np.asarray(palette, dtype=np.uint8)
        self.allowed = np.asarray(sorted(allowed), dtype=np.int32)
        self.cols = self.palette[self.allowed].astype(np.float64)
        # green weighs most in perceived difference
        self.weight = np.array([0.30, 0.59, 0.11]) ** 0.5 * 2.0

    def nearest(self, rgb):
        rgb = np.asarray(rgb, dtype=np.float64)
        shape = rgb.shape[:-1]
        flat = rgb.reshape(-1, 3) * self.weight
        cols = self.cols * self.weight
        out = np.empty(flat.shape[0], dtype=np.int32)
        step = 65536
        for s in range(0, flat.shape[0], step):
            chunk = flat[s:s + step]
            d = (chunk[:, None, :] - cols[None, :, :]) ** 2
            out[s:s + step] = np.argmin(d.sum(axis=2), axis=1)
        return self.allowed[out].reshape(shape).astype(np.uint8)

    def dithered(self, rgb, amount=24.0):
        """Ordered (Bayer) dither: smooth shading from ramps, still in short
        horizontal runs where the picture is flat."""
        rgb = np.asarray(rgb, dtype=np.float64)
        h, w = rgb.shape[:2]
        m = np.tile(BAYER4, (h // 4 + 1, w // 4 + 1))[:h, :w]
        return self.nearest(rgb + m[..., None] * amount)


def adaptive_palette(rgb, colours=256, reserve_low=True, seed_colours=()):
    """A palette made for one picture (median cut, no dithering), with its
    entries ordered so that the most used ones get the low indexes: a lone
    pixel of an index of C0h or above costs two bytes in the PCX data.

    Returns (indexes, palette)."""
    rgb8 = np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    h, w = rgb8.shape[:2]
    img = Image.fromarray(rgb8, "RGB")
    n = colours - len(seed_colours)
    q = img.quantize(colors=n, method=Image.Quantize.MEDIANCUT,
                     dither=Image.Dither.NONE)
    pal = np.array(q.getpalette()[:3 * n], dtype=np.uint8).reshape(-1, 3)
    pal = snap6(pal)
    if len(seed_colours):
        pal = np.concatenate([pal, snap6(np.asarray(seed_colours))])
    full = np.zeros((256, 3), np.uint8)
    full[:len(pal)] = pal
    mapper = Mapper(full, range(len(pal)))
    idx = mapper.nearest(rgb)
    counts = np.bincount(idx.ravel(), minlength=256)
    order = np.argsort(-counts, kind="stable")
    remap = np.empty(256, np.uint8)
    remap[order] = np.arange(256, dtype=np.uint8)
    return remap[idx], full[order]


# ------------------------------------------------------------------ filters

def box_blur(a, r, axis):
    if r <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return (hi - lo) / (2 * r + 1)


def blur(a, r):
    """Near-Gaussian blur: three box passes along each axis."""
    a = np.asarray(a, dtype=np.float64)
    r = int(r)
    for _ in range(3):
        a = box_blur(a, r, 0)
        a = box_blur(a, r, 1)
    return a


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    """Blend colours a and b (trailing axis r, g, b) by a weight per pixel."""
    t = np.asarray(t, dtype=np.float64)
    if t.ndim:
        t = t[..., None]
    return np.asarray(a, dtype=np.float64) * (1 - t) + np.asarray(b, dtype=np.float64) * t


# --------------------------------------------------------------------- text

def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def text_mask(text, fontname, size, supersample=4, spacing=0):
    """Anti-aliased coverage mask of a text line, cropped to its ink, as
    float 0..1 (supersampled so that small sizes keep their shapes)."""
    f = font(fontname, size * supersample)
    chars = list(text)
    widths = [f.getlength(c) for c in chars]
    total = int(sum(widths) + spacing * supersample * (len(chars) - 1)) + 8 * supersample
    asc, desc = f.getmetrics()
    img = Image.new("L", (total, asc + desc + 8 * supersample), 0)
    d = ImageDraw.Draw(img)
    x = 4 * supersample
    for c, wdt in zip(chars, widths):
        d.text((x, 4 * supersample), c, font=f, fill=255)
        x += wdt + spacing * supersample
    bbox = img.getbbox()
    img = img.crop(bbox)
    w, h = img.size
    w2 = (w + supersample - 1) // supersample * supersample
    h2 = (h + supersample - 1) // supersample * supersample
    canvas = Image.new("L", (w2, h2), 0)
    canvas.paste(img, (0, 0))
    small = canvas.reduce(supersample)
    return np.asarray(small, dtype=np.float64) / 255.0


def pixel_text(text, fontname, size):
    """Hard-edged (one-bit) text mask, cropped to its ink, as bool."""
    f = font(fontname, size)
    img = Image.new("L", (int(f.getlength(text)) + 16, size * 2 + 8), 0)
    d = ImageDraw.Draw(img)
    d.fontmode = "1"
    d.text((4, 4), text, font=f, fill=255)
    img = img.crop(img.getbbox())
    return np.asarray(img) > 127


def paste_mask(dst_alpha, mask, x, y):
    """Max-combine a mask into a larger coverage array at (x, y)."""
    h, w = mask.shape
    region = dst_alpha[y:y + h, x:x + w]
    np.maximum(region, mask[:region.shape[0], :region.shape[1]], out=region)


# ------------------------------------------------------------------- output

def save_png(path, indexes, palette):
    """8-bit palette PNG with all 256 entries."""
    idx = np.asarray(indexes, dtype=np.uint8)
    img = Image.fromarray(idx, "P")
    pal = np.asarray(palette, dtype=np.uint8).reshape(-1)
    assert pal.size == 768
    img.putpalette(pal.tolist())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=False)


def load_png(path):
    img = Image.open(path)
    assert img.mode == "P"
    pal = np.array(img.getpalette(), dtype=np.uint8)
    pal = np.concatenate([pal, np.zeros(768 - pal.size, np.uint8)]).reshape(256, 3)
    return np.asarray(img), pal


def to_rgb(indexes, palette):
    return np.asarray(palette)[np.asarray(indexes)]
