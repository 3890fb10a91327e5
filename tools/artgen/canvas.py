"""A small anti-aliased RGB painting surface: shapes become coverage masks
(drawn supersampled), and masks are filled with flat colours, gradients or
any per-pixel colour field."""

import numpy as np
from PIL import Image, ImageDraw

SS = 4   # supersampling of shape masks


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0)):
        self.w, self.h = w, h
        self.rgb = np.zeros((h, w, 3), np.float64)
        self.rgb[:] = bg
        yy, xx = np.mgrid[0:h, 0:w]
        self.x = xx + 0.5
        self.y = yy + 0.5

    # ------------------------------------------------------------- masks
    def _mask(self, draw_fn):
        img = Image.new("L", (self.w * SS, self.h * SS), 0)
        d = ImageDraw.Draw(img)
        draw_fn(d, SS)
        return np.asarray(img.reduce(SS), dtype=np.float64) / 255.0

    def poly(self, pts):
        return self._mask(lambda d, s: d.polygon([(x * s, y * s) for x, y in pts], fill=255))

    def rect(self, x0, y0, x1, y1):
        """Covers x0 <= x < x1, y0 <= y < y1 (pixel edges)."""
        return self._mask(lambda d, s: d.rectangle([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], fill=255))

    def rrect(self, x0, y0, x1, y1, r):
        return self._mask(lambda d, s: d.rounded_rectangle(
            [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], radius=r * s, fill=255))

    def ellipse(self, x0, y0, x1, y1):
        return self._mask(lambda d, s: d.ellipse([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], fill=255))

    def line(self, pts, width):
        return self._mask(lambda d, s: d.line([(x * s, y * s) for x, y in pts],
                                              fill=255, width=max(1, int(width * s)), joint="curve"))

    # -------------------------------------------------------------- paint
    def fill(self, mask, colour, opacity=1.0):
        """colour: (r, g, b), an (h, w, 3) field, or a function of the
        canvas's x, y fields that returns one."""
        if callable(colour):
            colour = colour(self.x, self.y)
        colour = np.broadcast_to(np.asarray(colour, np.float64), self.rgb.shape)
        a = (np.asarray(mask, np.float64) * opacity)[..., None]
        self.rgb = self.rgb * (1 - a) + colour * a

    def paste(self, rgb, alpha, x, y):
        from shade import composite
        composite(self.rgb, rgb, alpha, x, y)


# ------------------------------------------------------------ colour fields

def lin(c0, c1, p0, p1):
    """Linear gradient from colour c0 at point p0 to c1 at p1."""
    c0, c1 = np.asarray(c0, float), np.asarray(c1, float)
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    dd = dx * dx + dy * dy

    def field(x, y):
        t = np.clip(((x - p0[0]) * dx + (y - p0[1]) * dy) / dd, 0, 1)[..., None]
        return c0 * (1 - t) + c1 * t
    return field


def vgrad(c0, c1, y0, y1):
    return lin(c0, c1, (0, y0), (0, y1))


def hgrad(c0, c1, x0, x1):
    return lin(c0, c1, (x0, 0), (x1, 0))


def ball(base, cx, cy, r, light=(-0.55, -0.65, 0.55), specular_power=30, specular=0.9, ambient=0.25):
    """Phong-shaded sphere colour field (use with an ellipse mask)."""
    base = np.asarray(base, float)
    L = np.asarray(light, float)
    L = L / np.linalg.norm(L)
    Hv = L + np.array([0, 0, 1.0])
    Hv /= np.linalg.norm(Hv)

    def field(x, y):
        nx = (x - cx) / r
        ny = (y - cy) / r
        nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
        d = np.clip(nx * L[0] + ny * L[1] + nz * L[2], 0, 1)
        s = np.clip(nx * Hv[0] + ny * Hv[1] + nz * Hv[2], 0, 1) ** specular_power
        return np.clip(base * (ambient + (1 - ambient) * d[..., None]) + 255 * specular * s[..., None], 0, 255)
    return field


def cylinder_x(base, x0, x1, specular=0.6, power=12):
    """Vertical cylinder shading across x0..x1 (light from the left)."""
    base = np.asarray(base, float)

    def field(x, y):
        u = np.clip((x - x0) / (x1 - x0) * 2 - 1, -1, 1)
        nz = np.sqrt(np.clip(1 - u * u, 0, 1))
        d = np.clip(-0.5 * u + 0.85 * nz, 0, 1)
        s = np.clip(-0.3 * u + 0.95 * nz, 0, 1) ** power
        return np.clip(base * (0.25 + 0.85 * d[..., None]) + 255 * specular * s[..., None], 0, 255)
    return field
