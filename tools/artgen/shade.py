"""Render-like shading in RGB float: chrome lettering, reflective spheres,
copper bars. The results are mapped onto palettes afterwards."""

import numpy as np

from common import blur, mix

# the classic chrome environment: sky above a sharp horizon, warm earth below
CHROME_SKY = [(0.00, (18, 30, 96)), (0.30, (70, 120, 210)), (0.47, (200, 230, 255)),
              (0.50, (255, 255, 255)), (0.515, (70, 40, 16)), (0.70, (170, 100, 40)),
              (0.90, (250, 200, 120)), (1.00, (255, 240, 200))]
GOLD_SKY = [(0.00, (60, 30, 4)), (0.30, (200, 130, 30)), (0.47, (255, 230, 150)),
            (0.50, (255, 255, 230)), (0.515, (90, 50, 8)), (0.75, (200, 120, 30)),
            (1.00, (255, 220, 120))]
STEEL_SKY = [(0.00, (40, 44, 60)), (0.40, (150, 160, 185)), (0.50, (235, 240, 250)),
             (0.52, (60, 64, 80)), (0.80, (130, 138, 160)), (1.00, (210, 215, 230))]


def gradient_lookup(stops, t):
    """Piecewise-linear colour lookup of t (any shape) in [(pos, rgb)...]."""
    t = np.clip(np.asarray(t, dtype=np.float64), 0.0, 1.0)
    pos = np.array([p for p, _ in stops])
    cols = np.array([c for _, c in stops], dtype=np.float64)
    out = np.empty(t.shape + (3,))
    for ch in range(3):
        out[..., ch] = np.interp(t, pos, cols[:, ch])
    return out


def emboss_normals(mask, radius, depth):
    """Surface normals of a soft bevel raised from a coverage mask."""
    height = blur(mask, radius) * depth
    gy, gx = np.gradient(height)
    n = np.stack([-gx, -gy, np.ones_like(gx)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n


def chrome_text(mask, stops=CHROME_SKY, bevel=None, outline=2, shadow=(3, 3),
                outline_rgb=(6, 6, 20), shadow_rgb=(0, 0, 0), pad=None):
    """Chrome-shaded lettering from a coverage mask.

    Returns (rgb, alpha) of the mask padded by pad pixels on every side:
    alpha covers the letters, their dark outline and a drop shadow."""
    h, w = mask.shape
    if bevel is None:
        bevel = max(1, h // 14)
    if pad is None:
        pad = outline + max(shadow) + 2
    m = np.pad(mask, pad)
    hh, ww = m.shape
    n = emboss_normals(m, bevel, bevel * 2.5)
    ys = (np.arange(hh)[:, None] - pad) / max(1, h - 1)
    # reflection: the environment seen along the bent normal
    t = ys + n[..., 1] * 0.30 - n[..., 0] * 0.05
    face = gradient_lookup(stops, t)
    light = np.array([-0.5, -0.7, 0.6])
    light /= np.linalg.norm(light)
    diff = np.clip((n * light).sum(-1), 0, 1)
    half = light + np.array([0, 0, 1.0])
    half /= np.linalg.norm(half)
    specular = np.clip((n * half).sum(-1), 0, 1) ** 40
    face = face * (0.70 + 0.45 * diff[..., None]) + 255 * specular[..., None] * 0.8
    face = np.clip(face, 0, 255)

    ring = np.clip(blur(m, max(1, outline // 2 + 1)) * 4.0, 0, 1) if outline else m * 0
    ring = np.maximum(ring, m)
    sh = np.zeros_like(m)
    dx, dy = shadow
    if dx or dy:
        sh[dy:, dx:] = ring[:hh - dy, :ww - dx]
    rgb = np.empty((hh, ww, 3))
    rgb[:] = shadow_rgb
    rgb = mix(rgb, np.broadcast_to(np.array(outline_rgb, float), rgb.shape), ring)
    rgb = mix(rgb, face, m)
    alpha = np.maximum(np.maximum(ring, m), sh * 0.85)
    return rgb, alpha


def composite(dst, rgb, alpha, x, y):
    """Alpha-blend rgb onto dst (H, W, 3) with its top-left at x, y (clipped)."""
    h, w = alpha.shape
    H, W = dst.shape[:2]
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(W, x + w), min(H, y + h)
    if x1 <= x0 or y1 <= y0:
        return
    a = alpha[y0 - y:y1 - y, x0 - x:x1 - x][..., None]
    src = rgb[y0 - y:y1 - y, x0 - x:x1 - x]
    dst[y0:y1, x0:x1] = dst[y0:y1, x0:x1] * (1 - a) + src * a


def checker_floor(dirs, origin_y, scale, c1, c2, sky_stops, fog_rgb=None):
    """Colour seen along reflected ray directions: a checkerboard floor
    below the horizon, a sky gradient above it."""
    dy = dirs[..., 1]
    down = dy > 0.02
    tt = np.where(down, origin_y / np.maximum(dy, 1e-6), 0.0)
    fx = dirs[..., 0] * tt / scale
    fz = dirs[..., 2] * tt / scale
    chk = ((np.floor(fx) + np.floor(fz)) % 2 == 0)
    floor = np.where(chk[..., None], np.array(c1, float), np.array(c2, float))
    if fog_rgb is None:
        fog_rgb = sky_stops[-1][1]
    fog = np.clip(tt / 60.0, 0, 1) ** 0.7
    floor = mix(floor, np.broadcast_to(np.array(fog_rgb, float), floor.shape), fog)
    sky = gradient_lookup(sky_stops, np.clip(-dy, 0, 1))
    return np.where(down[..., None], floor, sky)


def sphere(radius, base_rgb=(40, 40, 60), reflect=0.75, light=(-0.5, -0.7, 0.55),
           floor_c1=(230, 230, 230), floor_c2=(180, 20, 30),
           sky_stops=((0.0, (200, 220, 255)), (0.4, (80, 120, 220)), (1.0, (10, 20, 80))),
           face=None, supersample=3):
    """A raytrace-look ball: diffuse base, Phong highlight and the reflection
    of a checkered floor and a sky. face, if given, is a function of the
    unit normal field returning (rgb, weight) laid over the base (engravings
    and glowing marks on the orb).

    Returns (rgb, alpha), square, 2 * radius + 2 pixels wide."""
    size = 2 * radius + 2
    s = supersample
    c = (np.arange(size * s) + 0.5) / s - size / 2
    x, y = np.meshgrid(c, c)
    r2 = (x * x + y * y) / (radius * radius)
    inside = r2 < 1.0
    z = np.sqrt(np.clip(1 - r2, 0, 1))
    n = np.stack([x / radius, y / radius, z], axis=-1)
    view = np.array([0, 0, -1.0])
    # reflected view ray: r = v - 2 (v.n) n, with the floor below the ball
    vn = (n * view).sum(-1, keepdims=True)
    refl = view - 2 * vn * n
    refl_dirs = np.stack([refl[..., 0], refl[..., 1], -refl[..., 2]], axis=-1)
    env = checker_floor(refl_dirs, 1.3, 0.55, floor_c1, floor_c2, list(sky_stops))
    L = np.array(light, float)
    L /= np.linalg.norm(L)
    diff = np.clip((n * L).sum(-1), 0, 1)
    H = L + np.array([0, 0, 1.0])
    H /= np.linalg.norm(H)
    specular = np.clip((n * H).sum(-1), 0, 1) ** 60
    base = np.array(base_rgb, float) * (0.25 + 0.9 * diff[..., None])
    # Fresnel-like: the rim reflects more
    fr = reflect + (1 - reflect) * (1 - z) ** 3
    col = mix(base, env, fr)
    if face is not None:
        frgb, fw = face(n)
        col = mix(col, frgb, fw * inside)
    col = col + 255 * specular[..., None]
    col = np.clip(col, 0, 255)
    alpha = inside.astype(np.float64)
    if s > 1:
        col = (col * alpha[..., None]).reshape(size, s, size, s, 3).mean(axis=(1, 3))
        alpha = alpha.reshape(size, s, size, s).mean(axis=(1, 3))
        col = col / np.maximum(alpha[..., None], 1e-6)
    return col, alpha


def copper_bar(height, stops):
    """Row colours of one copper bar: dark at its edges, bright in the
    middle (stops run from the edge to the centre)."""
    t = 1 - np.abs(np.linspace(-1, 1, height))
    return gradient_lookup(stops, t)
