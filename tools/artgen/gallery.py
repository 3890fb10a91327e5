"""The full-screen pictures with palettes of their own: the title picture
and the gallery."""

import numpy as np

import pixfont
import raytrace as rt
from canvas import Canvas
from common import adaptive_palette, blur, mix, smoothstep, snap6, text_mask
from shade import CHROME_SKY, GOLD_SKY, chrome_text, composite, copper_bar, gradient_lookup


def sample(tex, u, v):
    """Nearest texel of an (h, w, 3) texture at u, v in 0..1; black outside."""
    h, w = tex.shape[:2]
    inside = (u >= 0) & (u < 1) & (v >= 0) & (v < 1)
    x = np.clip((u * w).astype(int), 0, w - 1)
    y = np.clip((v * h).astype(int), 0, h - 1)
    out = tex[y, x]
    out[~inside] = 0
    return out


def lean(mask, slope=4):
    out = np.zeros((mask.shape[0], mask.shape[1] + mask.shape[0] // slope))
    for r in range(mask.shape[0]):
        s = (mask.shape[0] - 1 - r) // slope
        out[r, s:s + mask.shape[1]] = mask[r]
    return out


def plasma_field(w, h, t=0.0, scale=1.0):
    y, x = np.mgrid[0:h, 0:w] / scale
    v = (np.sin(x / 16.0 + t) + np.sin(y / 11.0 - t * 0.7)
         + np.sin((x + y) / 23.0 + t * 0.3) + np.sin(np.hypot(x - w / 2 / scale, y - h / 2 / scale) / 9.0))
    return (v + 4) / 8


def pixel_text_rgb(cv_rgb, text, x, y, rgb, scale=1, shadow=(0, 0, 0), outline=None):
    m = pixfont.render(text, bold=True)
    if not pixfont.has_accent(text):
        m = m[pixfont.CAP_TOP:]
    m = np.kron(m, np.ones((scale, scale), bool)).astype(bool)
    h, w = m.shape
    if shadow is not None:
        reg = cv_rgb[y + scale:y + scale + h, x + scale:x + scale + w]
        reg[m[:reg.shape[0], :reg.shape[1]]] = shadow
    if outline is not None:
        # A ring one pixel wide around every stroke keeps light letters apart
        # from a light ground: without it they melt into whatever is as pale.
        grown = np.zeros((h + 2, w + 2), bool)
        for dy in range(3):
            for dx in range(3):
                grown[dy:dy + h, dx:dx + w] |= m
        ring = grown.copy()
        ring[1:1 + h, 1:1 + w] &= ~m
        top, left = max(y - 1, 0), max(x - 1, 0)
        reg = cv_rgb[top:y - 1 + h + 2, left:x - 1 + w + 2]
        ring = ring[top - (y - 1):, left - (x - 1):]
        reg[ring[:reg.shape[0], :reg.shape[1]]] = outline
    reg = cv_rgb[y:y + h, x:x + w]
    reg[m[:reg.shape[0], :reg.shape[1]]] = rgb
    return w


# ----------------------------------------------------------- party hall

def big_screen_texture():
    """What the party's big screen shows: a demo with a chrome name."""
    w, h = 360, 130
    tex = np.zeros((h, w, 3))
    pf = plasma_field(w, h, 1.3, 1.2)
    tex[:] = gradient_lookup([(0.0, (20, 0, 60)), (0.5, (120, 20, 140)), (1.0, (255, 120, 60))], pf)
    for top in (10, 100):
        tex[top:top + 15] = copper_bar(15, [(0.0, (0, 20, 80)), (1.0, (180, 230, 255))])[:, None, :]
    m = lean(text_mask("VELMORAX", "DejaVuSans-Bold.ttf", 54, spacing=2))
    c_rgb, c_a = chrome_text(m, CHROME_SKY, bevel=3, outline=2, shadow=(3, 3))
    composite(tex, c_rgb, c_a, (w - c_a.shape[1]) // 2, 34)
    return tex


def partyter():
    sc = rt.Scene()
    rng = np.random.default_rng(9701)

    def floor_tex(p, n, ids):
        chk = ((np.floor(p[:, 0] / 2) + np.floor(p[:, 2] / 2)) % 2).astype(float)
        return mix(np.array([46, 48, 62.0]), np.array([30, 30, 40.0]), chk)

    screen_tex = big_screen_texture()

    def big_screen(p, n, ids):
        u = (p[:, 0] + 9.0) / 18.0
        v = (9.2 - p[:, 1]) / 6.5
        return sample(screen_tex, u, v) * 1.05

    banner = text_mask("VELMORAX PARTY 97", "DejaVuSans-Bold.ttf", 40)
    banner = np.pad(banner, ((8, 8), (20, 20)))

    def wall_tex(p, n, ids):
        base = np.array([34, 36, 60.0])
        out = np.broadcast_to(base, p.shape).copy()
        # a banner along the right wall
        u = (47.0 - p[:, 2]) / 24.0
        v = (6.6 - p[:, 1]) / 1.6
        side = p[:, 0] > 0
        inside = side & (u >= 0) & (u < 1) & (v >= 0) & (v < 1)
        cloth = np.array([150, 20, 40.0])
        out[inside] = cloth
        hb, wb = banner.shape
        iu = np.clip((u * wb).astype(int), 0, wb - 1)
        iv = np.clip((v * hb).astype(int), 0, hb - 1)
        ink = banner[iv, iu] * inside
        out = mix(out, np.array([255, 230, 120.0]), ink)
        return out

    screen_cols = np.array([[30, 60, 220], [20, 170, 40], [200, 80, 220], [230, 140, 30],
                            [60, 200, 230], [200, 200, 210]], float)

    def monitor_screen(p, n, ids):
        kind = (ids * 7) % len(screen_cols)
        base = screen_cols[kind]
        lines = (np.sin(p[:, 1] * 90.0) > 0.2).astype(float)[:, None]
        return base * (0.55 + 0.45 * lines) * 0.9

    m_floor = sc.material(rt.Material(floor_tex, refl=0.28, specular=0.2, shine=40, ambient=0.10))
    m_wall = sc.material(rt.Material(wall_tex, ambient=0.14))
    m_ceil = sc.material(rt.Material((24, 24, 30), ambient=0.1))
    m_screen = sc.material(rt.Material((0, 0, 0), emit=big_screen, ambient=0))
    m_stage = sc.material(rt.Material((70, 40, 40), specular=0.3, ambient=0.12))
    m_speaker = sc.material(rt.Material((22, 22, 26), specular=0.4, ambient=0.1))
    m_table = sc.material(rt.Material((220, 220, 214), specular=0.2, ambient=0.16))
    m_case = sc.material(rt.Material((200, 194, 170), specular=0.3, shine=20, ambient=0.14))
    m_crt = sc.material(rt.Material((0, 0, 0), emit=monitor_screen, specular=0.6, ambient=0))
    m_person = [sc.material(rt.Material(c, specular=0.1, ambient=0.12)) for c in
                ((40, 40, 50), (90, 30, 30), (30, 50, 90), (60, 60, 40), (120, 110, 100))]
    m_head = sc.material(rt.Material((150, 100, 70), specular=0.2, ambient=0.14))
    m_lamp = sc.material(rt.Material((0, 0, 0), emit=(255, 240, 200), ambient=0))
    m_truss = sc.material(rt.Material((150, 150, 160), specular=0.5, ambient=0.1))

    sc.top.append(sc.plane(1, 0.0, m_floor))
    sc.top.append(sc.plane(1, 10.0, m_ceil))
    sc.top.append(sc.plane(0, -17.0, m_wall))
    sc.top.append(sc.plane(0, 17.0, m_wall))
    sc.top.append(sc.plane(2, 50.0, m_wall))
    sc.top.append(sc.plane(2, -6.0, m_wall))
    sc.top.append(sc.box((-9.2, 2.5, 49.7), (9.2, 9.4, 49.95), m_speaker))
    sc.top.append(sc.box((-9.0, 2.7, 49.6), (9.0, 9.2, 49.75), m_screen))
    sc.top.append(sc.box((-13, 0, 44), (13, 1.0, 50), m_stage))
    for x in (-11.5, 10.0):
        sc.top.append(sc.box((x, 1.0, 46.0), (x + 1.5, 5.5, 48.5), m_speaker))
    truss = [sc.box((-12, 9.3, 43.8), (12, 9.6, 44.1), m_truss)]
    for i, x in enumerate(np.linspace(-10, 10, 6)):
        truss.append(sc.sphere((x, 9.1, 43.9), 0.25, m_lamp))
    sc.top.append(sc.group(truss))
    # ceiling beams with lamps
    for z in (8, 18, 28, 38):
        beam = [sc.box((-17, 9.4, z - 0.15), (17, 9.7, z + 0.15), m_truss)]
        for x in (-12, -5, 5, 12):
            beam.append(sc.sphere((x, 9.25, z), 0.18, m_lamp))
        sc.top.append(sc.group(beam))

    for c in (-10.5, -3.5, 3.5, 10.5):
        row = [sc.box((c - 1.0, 0.0, 3.0), (c + 1.0, 0.78, 41.0), m_table)]
        chunk = []
        for k, z in enumerate(np.arange(4.0, 40.0, 1.5)):
            seat = []
            for s in (-1, 1):
                zz = z + (0.4 if s > 0 else -0.1)
                front = c + s * 0.55
                back = c + s * 0.08
                lo_x, hi_x = min(front, back), max(front, back)
                seat.append(sc.box((lo_x, 0.78, zz - 0.23), (hi_x, 1.22, zz + 0.23), m_case))
                fx = front + s * 0.015
                seat.append(sc.box((min(front, fx), 0.84, zz - 0.18), (max(front, fx), 1.16, zz + 0.18), m_crt))
                kx = c + s * 0.75
                seat.append(sc.box((kx - 0.12, 0.78, zz - 0.22), (kx + 0.12, 0.81, zz + 0.22), m_speaker))
                if rng.random() < 0.7:
                    px = c + s * 1.35
                    mat = m_person[int(rng.integers(0, len(m_person)))]
                    seat.append(sc.box((px - 0.2, 0.4, zz - 0.22), (px + 0.2, 1.15, zz + 0.22), mat))
                    seat.append(sc.sphere((px - s * 0.03, 1.32, zz), 0.14, m_head))
            chunk.append(sc.group(seat))
            if len(chunk) == 4:
                row.append(sc.group(chunk))
                chunk = []
        if chunk:
            row.append(sc.group(chunk))
        sc.top.append(sc.group(row))

    sc.light((0, 6, 46), (120, 110, 200), reach=22)
    sc.light((-9, 9.5, 12), (200, 160, 120), reach=14)
    sc.light((9, 9.5, 24), (200, 150, 140), reach=14)
    sc.light((0, 9.0, 36), (140, 140, 200), reach=16)
    sc.light((0, 8.0, -4), (90, 90, 110), reach=20)

    img = rt.render(sc, 640, 480, eye=(0.6, 5.2, -3.0), look=(0, 2.2, 40), fov=56, ss=2, depth=1)
    # a little glow round bright things, as a camera sees them
    glow = blur(np.clip(img - 170, 0, None), 4)
    img = img + glow * 0.9
    # laser beams from the stage through the haze
    cv = Canvas(640, 480)
    beams = [((262, 168), (-40, 330), (40, 255, 60)), ((262, 168), (90, 480), (40, 255, 60)),
             ((378, 168), (680, 330), (255, 40, 60)), ((378, 168), (550, 480), (255, 40, 60)),
             ((320, 166), (200, -10), (80, 160, 255)), ((320, 166), (440, -10), (80, 160, 255))]
    for a, b, col in beams:
        core = cv.line([a, b], 1.2)
        halo = blur(core, 3)
        img = img + core[..., None] * np.array(col) * 0.8 + halo[..., None] * np.array(col) * 0.9
    return np.clip(img, 0, 255)


# --------------------------------------------------------------- title

def _sky(stops, star_density=0.0, seed=0):
    def bg(d):
        up = np.clip(d[:, 1], 0, 1)
        col = gradient_lookup(stops, up * 2.2)
        if star_density:
            hx = np.floor(d[:, 0] * 700).astype(np.int64)
            hy = np.floor(d[:, 1] * 700).astype(np.int64)
            h = (hx * 73856093 ^ hy * 19349663 ^ seed) % 100000
            star = (h < star_density * 100000) & (up > 0.12)
            col[star] = (255, 255, 255)
        return col
    return bg


def orbface():
    sc = rt.Scene()
    centre = np.array([0.0, 2.6, 10.0])
    radius = 2.5

    def face_parts(p):
        n = (p - centre) / radius
        front = np.clip(-n[:, 2], 0, 1)
        eyes = np.zeros(len(p))
        for sx in (-1, 1):
            dx = (n[:, 0] - sx * 0.34) / 0.17
            dy = (n[:, 1] - 0.16 + 0.25 * (n[:, 0] * sx - 0.34) ** 2) / 0.075
            eyes = np.maximum(eyes, 1 - smoothstep(0.75, 1.0, np.hypot(dx, dy)))
        curve = n[:, 1] + 0.30 - 0.8 * n[:, 0] ** 2
        mouth = (1 - smoothstep(0.018, 0.03, np.abs(curve))) * (1 - smoothstep(0.36, 0.42, np.abs(n[:, 0])))
        return eyes * front, mouth * front

    def orb_emit(p, n, ids):
        eyes, mouth = face_parts(p)
        glow = np.maximum(eyes, mouth)
        return glow[:, None] * np.array([255, 170, 40.0])

    def orb_refl(p, n, ids):
        eyes, mouth = face_parts(p)
        return 0.82 * (1 - np.maximum(eyes, mouth))

    def checker(p, n, ids):
        chk = ((np.floor(p[:, 0] / 1.6) + np.floor(p[:, 2] / 1.6)) % 2).astype(float)
        col = mix(np.array([30, 40, 150.0]), np.array([225, 225, 235.0]), chk)
        # into the distance the squares melt into the horizon haze
        fog = smoothstep(10, 70, p[:, 2] - centre[2] + 10) ** 0.8
        return mix(col, np.array([215, 120, 120.0]), fog)

    m_orb = sc.material(rt.Material((20, 24, 40), emit=orb_emit, refl=orb_refl, specular=1.0, shine=80,
                                    ambient=0.2))
    m_floor = sc.material(rt.Material(checker, refl=0.12, specular=0.2, ambient=0.25))
    sc.top.append(sc.sphere(centre, radius, m_orb))
    sc.top.append(sc.plane(1, 0.0, m_floor))
    sc.light((-8, 14, -4), (255, 245, 230))
    sky = _sky([(0.0, (255, 150, 90)), (0.08, (200, 80, 140)), (0.3, (60, 20, 110)),
                (0.6, (10, 6, 50)), (1.0, (0, 0, 12))], star_density=0.004, seed=3)
    img = rt.render(sc, 640, 480, eye=(0, 3.4, -3.0), look=(0, 2.5, 10), fov=52, ss=2,
                    depth=1, background=sky)
    glow = blur(np.clip(img - 180, 0, None), 5)
    img = np.clip(img + glow * 1.2, 0, 255)

    m = lean(text_mask("VELMORAX", "DejaVuSans-Bold.ttf", 92, spacing=3))
    c_rgb, c_a = chrome_text(m, CHROME_SKY, bevel=4, outline=3, shadow=(5, 5))
    composite(img, c_rgb, c_a, (640 - c_a.shape[1]) // 2, 14)
    n = text_mask("1997/1", "DejaVuSans-Bold.ttf", 44, spacing=2)
    g_rgb, g_a = chrome_text(n, GOLD_SKY, bevel=3, outline=2, shadow=(3, 3))
    composite(img, g_rgb, g_a, 628 - g_a.shape[1], 468 - g_a.shape[0])
    pixel_text_rgb(img, "PC LEMEZMAGAZIN", 14, 450, (230, 230, 255), scale=2, outline=(8, 8, 40))
    return img


# ------------------------------------------------------------ noise helpers

def noise1d(n, scale, octaves, rng, persistence=0.5):
    """Fractal value noise along one axis, about -1..1."""
    out = np.zeros(n)
    amp, total = 1.0, 0.0
    for o in range(octaves):
        step = max(1.0, scale / 2 ** o)
        pts = rng.uniform(-1, 1, int(n / step) + 3)
        x = np.arange(n) / step
        i = np.floor(x).astype(int)
        f = x - i
        f = f * f * (3 - 2 * f)
        out += amp * (pts[i] * (1 - f) + pts[i + 1] * f)
        total += amp
        amp *= persistence
    return out / total


def noise2d(h, w, scale, octaves, rng, persistence=0.5):
    out = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        step = max(1.0, scale / 2 ** o)
        gh, gw = int(h / step) + 3, int(w / step) + 3
        grid = rng.uniform(-1, 1, (gh, gw))
        y = np.arange(h) / step
        x = np.arange(w) / step
        iy, ix = np.floor(y).astype(int), np.floor(x).astype(int)
        fy, fx = y - iy, x - ix
        fy, fx = fy * fy * (3 - 2 * fy), fx * fx * (3 - 2 * fx)
        a = grid[iy][:, ix] * (1 - fx) + grid[iy][:, ix + 1] * fx
        b = grid[iy + 1][:, ix] * (1 - fx) + grid[iy + 1][:, ix + 1] * fx
        out += amp * (a * (1 - fy)[:, None] + b * fy[:, None])
        total += amp
        amp *= persistence
    return out / total


# ------------------------------------------------------------------ sunset

def naplemen():
    rng = np.random.default_rng(1997_07)
    W, H, hz = 640, 480, 300
    y, x = np.mgrid[0:H, 0:W].astype(float)
    sky = gradient_lookup([(0.0, (16, 8, 56)), (0.35, (90, 30, 110)), (0.62, (210, 70, 80)),
                           (0.82, (250, 140, 60)), (1.0, (255, 215, 120))], y / hz)
    sun_x, sun_y, sun_r = 410.0, 282.0, 38.0
    d = np.hypot(x - sun_x, y - sun_y)
    sky += (np.exp(-d / 60.0) * 120 + np.exp(-d / 180.0) * 60)[..., None] * np.array([1.0, 0.75, 0.4])
    disc = 1 - smoothstep(sun_r - 1, sun_r + 1, d)
    sky = mix(sky, np.array([255, 245, 200.0]), disc)
    # streaks of cloud, lit from below by the sun
    for cy, thick, x0, x1 in ((70, 16, -40, 420), (120, 12, 180, 700), (168, 10, -20, 330),
                              (205, 8, 300, 690), (236, 6, 60, 380)):
        prof = noise1d(W, 45, 5, rng, 0.6)
        top = cy - thick * (0.3 + 0.9 * np.clip(prof + 0.2, 0, None))
        bot = cy + thick * (0.4 + 0.3 * noise1d(W, 40, 3, rng))
        fade = smoothstep(x0, x0 + 80, x) * (1 - smoothstep(x1 - 80, x1, x))
        inside = smoothstep(top - 1, top + 1, y) * (1 - smoothstep(bot - 1, bot + 1, y)) * fade
        lit = smoothstep(bot - 3, bot, y)
        ccol = mix(np.broadcast_to(np.array([60, 20, 70.0]), sky.shape),
                   np.broadcast_to(np.array([255, 150, 110.0]), sky.shape), lit)
        sky = mix(sky, ccol, inside * 0.92)
    img = sky.copy()
    # three mountain ridges, hazier into the distance
    for base, height, scale, col, haze in ((hz - 8, 70, 160, (120, 50, 110), 0.55),
                                           (hz - 2, 50, 110, (70, 26, 70), 0.3),
                                           (hz + 2, 26, 70, (30, 12, 34), 0.05)):
        ridge = base - height * (0.5 + 0.5 * noise1d(W, scale, 5, rng, 0.55))
        m = smoothstep(ridge - 0.7, ridge + 0.7, y[:, :]) * (y < hz + 2)
        shade_col = mix(np.broadcast_to(np.array(col, float), img.shape),
                        np.broadcast_to(np.array([240, 140, 90.0]), img.shape), haze)
        img = mix(img, shade_col, m)
    # the lake mirrors everything above the horizon, in ripples
    ys = np.arange(hz, H)
    depth = (ys - hz) / (H - hz)
    for i, yy in enumerate(ys):
        ripple = np.sin(x[0] / (9 + 30 * (1 - depth[i])) + yy * 0.9) * (1 + 10 * depth[i])
        src_y = int(np.clip(2 * hz - yy - 2 + ripple.mean() * 0, 0, hz - 1))
        src_x = np.clip((x[0] + ripple).astype(int), 0, W - 1)
        row = img[src_y, src_x] * (0.62 - 0.2 * depth[i]) + np.array([10, 14, 40.0]) * (0.4 + 0.3 * depth[i])
        # glitter under the sun: short bright dashes, wider towards the shore
        spread = 10 + 80 * depth[i]
        for _ in range(int(3 + 5 * depth[i])):
            gx = sun_x + rng.normal(0, spread * 0.45)
            glen = rng.uniform(3, 8 + 30 * depth[i])
            dash = (x[0] >= gx - glen / 2) & (x[0] <= gx + glen / 2)
            strength = np.exp(-((gx - sun_x) / spread) ** 2) * (0.9 - 0.4 * depth[i])
            row[dash] = mix(row[dash], np.array([255, 225, 160.0]), strength)
        img[yy] = row
    # shore, reeds and pines in silhouette
    xs0 = x[0]
    shore = (478 - 165 * np.exp(-(xs0 / 190.0) ** 2) - 95 * np.exp(-((xs0 - 640) / 110.0) ** 2)
             + 10 * noise1d(W, 50, 4, rng))
    dark = np.array([8, 4, 14.0])
    img = mix(img, np.broadcast_to(dark, img.shape), smoothstep(shore - 0.7, shore + 0.7, y))
    cv = Canvas(W, H)
    for tx, th in ((38, 150), (76, 118), (112, 90), (585, 120), (618, 165)):
        base = shore[min(tx, W - 1)]
        for k in range(7):
            w = th * (0.32 - 0.035 * k)
            top = base - th + k * th * 0.1
            cv.fill(cv.poly([(tx - w, top + th * 0.28), (tx + w, top + th * 0.28), (tx, top)]), (1, 1, 1))
        cv.fill(cv.rect(tx - 2, base - th * 0.3, tx + 2, base + 4), (1, 1, 1))
    for k in range(40):
        rx = 150 + rng.uniform(0, 420)
        base = shore[int(rx)]
        hgt = rng.uniform(10, 34)
        lean_x = rng.uniform(-5, 5)
        cv.fill(cv.line([(rx, base + 2), (rx + lean_x, base - hgt)], 1.2), (1, 1, 1))
    for bx, by, s in ((250, 120, 6), (270, 110, 5), (232, 104, 4), (290, 130, 4)):
        cv.fill(cv.line([(bx - s, by - s * 0.5), (bx, by), (bx + s, by - s * 0.5)], 1.2), (1, 1, 1))
    sil = cv.rgb[..., 0]
    img = mix(img, np.broadcast_to(dark, img.shape), sil)
    return np.clip(img, 0, 255)


# ------------------------------------------------------------------ planet

def bolygo():
    rng = np.random.default_rng(4242)
    W, H = 640, 480
    y, x = np.mgrid[0:H, 0:W].astype(float) + 0.5
    img = np.zeros((H, W, 3))
    # a faint nebula behind everything
    neb = noise2d(H, W, 160, 5, rng)
    neb2 = noise2d(H, W, 90, 4, rng)
    img += (np.clip(neb, 0, 1) ** 2 * 90)[..., None] * np.array([0.5, 0.25, 0.9])
    img += (np.clip(neb2, 0, 1) ** 2 * 70)[..., None] * np.array([0.2, 0.5, 0.8])
    for _ in range(900):
        sx, sy = rng.integers(0, W), rng.integers(0, H)
        b = rng.uniform(80, 255) * (1 if rng.random() < 0.9 else 1)
        tint = [(1, 1, 1), (1, 0.85, 0.7), (0.75, 0.85, 1)][rng.integers(0, 3)]
        img[sy, sx] = np.maximum(img[sy, sx], np.array(tint) * b)
    for _ in range(14):
        sx, sy = rng.integers(10, W - 10), rng.integers(10, H - 10)
        for k in range(1, 6):
            a = 220 * (1 - k / 6)
            for dx, dy in ((k, 0), (-k, 0), (0, k), (0, -k)):
                img[sy + dy, sx + dx] = np.maximum(img[sy + dy, sx + dx], a)
        img[sy, sx] = 255
    cx, cy, R = 300.0, 250.0, 138.0
    tilt = np.radians(20)
    # planet coordinates: orthographic view, the viewer on -z
    px, py = (x - cx) / R, (y - cy) / R
    r2 = px * px + py * py
    on = r2 < 1
    pz = -np.sqrt(np.clip(1 - r2, 0, 1))
    light = np.array([-0.75, -0.35, -0.55])
    light /= np.linalg.norm(light)
    ndl = np.clip(px * light[0] + py * light[1] + pz * light[2], 0, 1)
    lat = py * np.cos(tilt) - px * np.sin(tilt)
    lon = np.arctan2(px * np.cos(tilt) + py * np.sin(tilt), -pz)
    turb = noise2d(H, W, 60, 4, rng) * 0.018
    bands = gradient_lookup([(0.0, (120, 80, 50)), (0.15, (220, 180, 120)), (0.3, (170, 100, 60)),
                             (0.45, (235, 210, 160)), (0.55, (200, 140, 80)), (0.7, (240, 220, 180)),
                             (0.85, (150, 90, 60)), (1.0, (210, 170, 120))],
                            (lat * 0.5 + 0.5 + turb + 0.006 * np.sin(lon * 5 + lat * 30)) % 1.0)
    # a great storm
    storm = np.exp(-(((lon - 0.5) / 0.18) ** 2 + ((lat - 0.28) / 0.05) ** 2))
    bands = mix(bands, np.broadcast_to(np.array([200, 80, 50.0]), bands.shape), storm * 0.9)
    planet = bands * (0.04 + 1.05 * ndl[..., None] ** 0.8)
    rim = np.clip(1 - (-pz), 0, 1) ** 3 * ndl ** 0.3
    planet += rim[..., None] * np.array([60, 80, 120])
    # the rings: a plane through the centre, tilted towards us
    # seen from 21 degrees above its plane, the ring is an ellipse a third as tall as wide
    ring_n = np.array([-np.sin(tilt), np.cos(tilt), 0.0]) * np.cos(np.radians(21)) + \
        np.array([0, 0, 1.0]) * np.sin(np.radians(21))
    ring_n /= np.linalg.norm(ring_n)
    rz = -(ring_n[0] * px + ring_n[1] * py) / ring_n[2]
    rr = np.sqrt(px * px + py * py + rz * rz)
    dens = gradient_lookup([(0.0, (0, 0, 0)), (0.04, (120, 100, 80)), (0.25, (200, 180, 150)),
                            (0.45, (230, 210, 170)), (0.5, (20, 16, 12)), (0.56, (170, 150, 120)),
                            (0.8, (140, 120, 100)), (0.92, (90, 80, 70)), (1.0, (0, 0, 0))],
                           (rr - 1.35) / 1.0)
    ring_a = ((rr > 1.35) & (rr < 2.35)).astype(float) * (0.75 + 0.25 * np.sin(rr * 140))
    ring_a *= dens.max(axis=-1) / 230.0
    # the planet's shadow falls on the rings behind it
    P = np.stack([px, py, rz], axis=-1)
    along = (P * light).sum(-1)
    perp = np.linalg.norm(P - along[..., None] * light, axis=-1)
    ring_shadow = (along < 0) & (perp < 1.0)
    ring_col = dens * np.where(ring_shadow, 0.12, 1.0)[..., None]
    # the rings' shadow on the planet: follow the light from the surface to the ring plane
    S = np.stack([px, py, pz], axis=-1)
    with np.errstate(divide="ignore", invalid="ignore"):
        tl = -(S * ring_n).sum(-1) / (light * ring_n).sum()
    Q = S + tl[..., None] * light
    qr = np.linalg.norm(Q, axis=-1)
    on_ring = (tl > 0) & (qr > 1.35) & (qr < 2.35)
    planet *= np.where(on & on_ring, 0.45, 1.0)[..., None]
    behind = rz > 0
    img = np.where((behind & (ring_a > 0))[..., None], mix(img, ring_col, ring_a), img)
    edge = 1 - smoothstep(0.985, 1.0, np.sqrt(r2))
    img = mix(img, planet, edge)
    front = (~behind) & (ring_a > 0)
    img = np.where(front[..., None], mix(img, ring_col, ring_a), img)
    # a small cratered moon
    mx, my, mr = 548.0, 92.0, 26.0
    ux, uy = (x - mx) / mr, (y - my) / mr
    mr2 = ux * ux + uy * uy
    uz = -np.sqrt(np.clip(1 - mr2, 0, 1))
    mdl = np.clip(ux * light[0] + uy * light[1] + uz * light[2], 0, 1)
    mtex = 150 + 50 * noise2d(H, W, 8, 3, rng)
    for _ in range(12):
        ccx, ccy, crr = rng.uniform(-0.7, 0.7), rng.uniform(-0.7, 0.7), rng.uniform(0.08, 0.22)
        dd = np.hypot(ux - ccx, uy - ccy) / crr
        mtex -= 40 * (dd < 1) * (1 - dd)
    moon = (mtex * (0.03 + mdl ** 0.9))[..., None] * np.array([1.0, 0.97, 0.92])
    img = mix(img, moon, 1 - smoothstep(0.96, 1.0, np.sqrt(mr2)))
    return np.clip(img, 0, 255)


# ------------------------------------------------------- pixel-art castle

CASTLE_PALETTE = [
    (0, 0, 0),
    (4, 4, 20), (8, 8, 30), (12, 12, 42), (16, 18, 54), (22, 26, 66), (28, 34, 80), (34, 42, 94), (40, 50, 110),
    (255, 250, 220), (230, 220, 170), (190, 180, 140), (140, 130, 110),
    (60, 70, 130), (80, 95, 160),
    (255, 255, 255), (160, 170, 220),
    (20, 24, 60), (28, 34, 76),
    (12, 14, 30), (24, 28, 50), (40, 46, 74), (64, 72, 104), (96, 106, 140),
    (30, 32, 52), (46, 50, 76), (66, 72, 104), (92, 100, 136), (130, 140, 176),
    (40, 20, 40), (70, 30, 60), (110, 50, 80),
    (255, 220, 100), (255, 160, 40), (160, 80, 20), (255, 250, 200),
    (4, 12, 12), (10, 26, 24), (20, 44, 40),
    (14, 30, 30), (24, 48, 44),
    (200, 30, 40), (120, 10, 30),
    (50, 56, 100), (70, 78, 130), (110, 120, 170),
]
BAYER2 = np.array([[0.125, 0.625], [0.875, 0.375]])


def grafika():
    rng = np.random.default_rng(321)
    W, H = 320, 240
    a = np.zeros((H, W), np.uint8)
    y, x = np.mgrid[0:H, 0:W]
    th = np.tile(BAYER2, (H // 2, W // 2))
    # sky: eight bands, dithered into each other
    v = 1 + 7 * np.clip(y / 170.0, 0, 1) ** 0.9
    a[:] = np.clip(np.floor(v + th - 0.5), 1, 8).astype(np.uint8)
    mx, my, mr = 246, 50, 18
    d = np.hypot(x - mx, y - my)
    halo = np.clip(1 - (d - mr) / 40.0, 0, 1)
    a[(halo > th * 0.9 + 0.45)] = 13
    a[(halo > th * 0.5 + 0.75)] = 14
    for _ in range(140):
        sx, sy = rng.integers(0, W), rng.integers(0, 150)
        if a[sy, sx] <= 8:
            a[sy, sx] = 15 if rng.random() < 0.4 else 16
    for sx, sy in ((40, 30), (120, 18), (300, 120), (80, 80)):
        a[sy, sx - 1:sx + 2] = 16
        a[sy - 1:sy + 2, sx] = 16
        a[sy, sx] = 15
    moon = d <= mr
    a[moon] = 10
    a[moon & ((x - mx) + (y - my) < -12)] = 9
    a[moon & ((x - mx) + (y - my) > 14)] = 11
    for ccx, ccy, cr in ((-6, -4, 4), (5, 3, 3), (-2, 8, 2.5), (8, -8, 2)):
        cd = np.hypot(x - mx - ccx, y - my - ccy)
        a[moon & (cd <= cr)] = 12
        a[moon & (cd <= cr) & (x - mx - ccx + y - my - ccy < -cr * 0.6)] = 11
    # a long thin cloud across the moon
    for cy0, cx0, cx1, hgt in ((60, 170, 310, 4), (40, 10, 130, 3)):
        top = cy0 - hgt * (0.5 + 0.5 * noise1d(W, 30, 3, rng))
        for xx in range(cx0, cx1):
            t0 = int(top[xx])
            taper = min(xx - cx0, cx1 - xx) / 20.0
            if taper <= 0:
                continue
            h = max(1, int(min(1.0, taper) * (cy0 + 2 - t0)))
            a[t0:t0 + h, xx] = 44
            a[t0, xx] = 45
            a[t0 + h - 1, xx] = 43
    # far mountains
    ridge = 150 - 30 * (0.5 + 0.5 * noise1d(W, 50, 4, rng))
    far = y > ridge[None, :]
    a[far] = 17
    a[(y > ridge[None, :]) & (y < ridge[None, :] + 2)] = 18
    # the castle's hill
    # a plateau under the castle, falling away to both sides
    hill_top = 157 + np.maximum(0, np.abs(x[0] - 181) - 84) * 0.62 + 3 * noise1d(W, 14, 3, rng)
    hill = y > hill_top[None, :]
    rock = noise2d(H, W, 12, 3, rng)
    a[hill] = 20
    a[hill & (rock < -0.42)] = 19
    a[hill & (rock > 0.30) & (th < 0.5)] = 21
    a[hill & (rock > 0.45)] = 21
    # the moon lights the right flank
    flank = hill & (x > 262) & (y < hill_top[None, :] + 6)
    a[flank & (th < 0.5)] = 22
    edge = hill & ~np.roll(hill, 1, axis=0)
    a[edge] = 22
    a[edge & (x > 240)] = 23
    # the castle itself
    def wall(x0, x1, top, bottom, crenel=True):
        a[top:bottom, x0:x1] = 25
        for yy in range(top, bottom):
            if (yy - top) % 4 == 3:
                a[yy, x0:x1] = 24
            else:
                off = 0 if ((yy - top) // 4) % 2 == 0 else 3
                for xx in range(x0 + off, x1, 6):
                    a[yy, xx] = 24
        a[top:bottom, x1 - 2:x1] = 27
        a[top:bottom, x1 - 1] = 28
        a[top:bottom, x0] = 24
        if crenel:
            for xx in range(x0, x1 - 1, 5):
                a[top - 3:top, xx:xx + 3] = 25
                a[top - 3:top, xx + 2] = 27
                a[top - 3, xx:xx + 3] = 26

    def roof(x0, x1, base):
        cxr = (x0 + x1) / 2
        hgt = int((x1 - x0) * 1.3)
        for k in range(hgt):
            half = (x1 - x0 + 4) / 2 * (1 - k / hgt)
            l, r = int(round(cxr - half)), int(round(cxr + half))
            a[base - k, l:r] = 30
            a[base - k, int(cxr):r] = 31 if k % 3 else 30
            a[base - k, l] = 29
        return int(cxr), base - hgt

    def windows(x0, x1, top, bottom, step_x, step_y, chance):
        for wy in range(top, bottom - 4, step_y):
            for wx in range(x0, x1 - 2, step_x):
                if rng.random() < chance:
                    a[wy:wy + 4, wx:wx + 2] = 33
                    a[wy + 1:wy + 3, wx:wx + 2] = 32
                    a[wy, wx:wx + 2] = 34
                else:
                    a[wy:wy + 4, wx:wx + 2] = 19

    wall(112, 252, 128, 158)
    windows(118, 248, 136, 152, 12, 10, 0.5)
    for x0, x1, top in ((100, 118, 100), (244, 262, 104)):
        wall(x0, x1, top, 158)
        windows(x0 + 5, x1 - 4, top + 8, 150, 7, 12, 0.6)
        roof(x0, x1, top - 1)
    wall(156, 204, 74, 130)
    windows(162, 200, 82, 124, 9, 12, 0.55)
    tip = roof(156, 204, 73)
    wall(208, 220, 58, 130, crenel=False)
    windows(212, 218, 64, 124, 6, 12, 0.7)
    tip2 = roof(208, 220, 57)
    for tx, ty in (tip, tip2):
        a[ty - 8:ty, tx] = 26
        a[ty - 8:ty - 5, tx + 1:tx + 6] = 41
        a[ty - 6:ty - 5, tx + 1:tx + 6] = 42
    # the gate with torchlight inside, and torches beside it
    gx0, gx1 = 176, 190
    for yy in range(140, 158):
        if yy < 144:
            inset = [4, 2, 1, 0][yy - 140]
        else:
            inset = 0
        a[yy, gx0 + inset:gx1 - inset] = 34 if yy > 146 else 0
    for xx in range(gx0 + 1, gx1 - 1, 3):
        a[142:152, xx] = 26
    for tx in (172, 193):
        a[144:148, tx] = 34
        a[142:144, tx] = 33
        a[141, tx] = 35
    # the path from the gate down the hill
    px = 183.0
    for yy in range(158, 226):
        px += np.sin(yy / 9.0) * 1.4
        w = 3 + (yy - 158) // 10
        a[yy, int(px - w):int(px + w)] = np.where(th[yy, int(px - w):int(px + w)] < 0.5, 22, 21)
    # pines in front of the hill, moonlit on their right
    for tx, tb, ht in ((20, 232, 60), (46, 236, 44), (70, 234, 52), (280, 232, 58), (304, 236, 40),
                       (258, 234, 36), (120, 236, 30), (228, 236, 26)):
        for k in range(ht):
            half = int((k / ht) * ht * 0.28) + (k % 6 == 5)
            yy = tb - ht + k
            a[yy, tx - half:tx + half + 1] = 36
            a[yy, tx + half] = 38 if k % 6 > 1 else 37
            a[yy, tx + max(0, half - 2):tx + half] = 37
        a[tb - 2:tb + 4, tx - 1:tx + 2] = 19
    # grass
    gy = 226
    a[gy:, :] = 39
    for xx in range(0, W, 2):
        hgt = rng.integers(1, 4)
        a[gy - hgt:gy, xx] = 40 if rng.random() < 0.5 else 39
    a[gy + 2::3, ::4] = 40
    # bats against the moon
    for bx, by in ((222, 38), (236, 66), (262, 30)):
        a[by, bx - 3:bx + 4] = 0
        a[by - 1, bx - 3] = 0
        a[by - 1, bx + 3] = 0
        a[by + 1, bx] = 0
    sig = pixfont.render("VMX97")[pixfont.CAP_TOP:]
    a[230:237, 286:286 + sig.shape[1]][sig] = 26
    big = np.kron(a, np.ones((2, 2), np.uint8))
    pal = np.zeros((256, 3), np.uint8)
    pal[:len(CASTLE_PALETTE)] = snap6(CASTLE_PALETTE)
    return big, pal


# ------------------------------------------------------------- tunnel

def alagut():
    W, H = 320, 200
    y, x = np.mgrid[0:H, 0:W].astype(float) + 0.5
    cx, cy = 178.0, 92.0
    dx, dy = x - cx, y - cy
    dist = np.hypot(dx * 0.9, dy)
    ang = np.arctan2(dy, dx)
    v = 5200.0 / np.maximum(dist, 1) + 20
    # a slow twist along the tunnel
    u = (ang / (2 * np.pi) + 0.5) * 256 + v * 0.18
    iu, iv = np.floor(u).astype(int), np.floor(v).astype(int)
    tile = ((iu // 16) + (iv // 16)) % 2
    c = np.where(tile == 0, 0, 2)
    c = c + ((iv % 16) < 5)                              # lit upper part of each panel
    border = ((iu % 16) < 1) | ((iv % 16) < 1)
    c = np.where(border, 4, c)
    rivet = ((iu % 16) >= 3) & ((iu % 16) < 5) & ((iv % 16) >= 2) & ((iv % 16) < 3)
    c = np.where(rivet, 5, c)
    ring = (iv % 64) < 2
    c = np.where(ring, 6, c)
    level = np.clip(np.floor(dist / 140.0 * 16), 0, 15).astype(int)
    idx = (15 - level) * 8 + c
    idx = np.where(level == 0, 255, idx).astype(np.uint8)
    base = np.array([(60, 100, 200), (110, 160, 240), (190, 90, 30), (240, 160, 70),
                     (26, 26, 36), (230, 230, 240), (140, 255, 255), (0, 0, 0)], float)
    pal = np.zeros((256, 3))
    for lv in range(16):
        b = (lv / 15.0) ** 1.2
        fog = np.array([10, 20, 60.0]) * (1 - b) * (lv > 0)
        pal[(15 - lv) * 8:(15 - lv) * 8 + 8] = base * b + fog
    pal[255] = (0, 0, 0)
    return idx, snap6(pal)


# -------------------------------------------------------------- plasma

def plazma():
    W, H = 320, 200
    y, x = np.mgrid[0:H, 0:W].astype(float)
    v = (np.sin(x / 37.0) + np.sin(y / 23.0 + 1.0) + np.sin((x + y) / 51.0 + 2.0)
         + np.sin(np.hypot(x - 200, y - 60) / 29.0))
    v = (v + 4) / 8
    idx = (np.floor(v * 192 * 2) % 192).astype(np.uint8)
    i = np.arange(192) / 192.0
    pal = np.zeros((256, 3))
    pal[:192, 0] = 128 + 127 * np.sin(2 * np.pi * i)
    pal[:192, 1] = 128 + 127 * np.sin(2 * np.pi * i + 2.1)
    pal[:192, 2] = 128 + 127 * np.sin(2 * np.pi * (2 * i) + 4.2)
    # a scroller at the bottom, on a black band
    band = slice(168, 194)
    idx[band] = 192
    pal[192] = (0, 0, 0)
    pal[193:209] = [(255, 150 + 6 * k, 40 + 13 * k) for k in range(16)]
    m = pixfont.render("VELMORAX 97/1", bold=True)[pixfont.CAP_TOP:]
    m = np.kron(m, np.ones((3, 2), bool)).astype(bool)
    h, w = m.shape
    x0 = (W - w) // 2
    for r in range(h):
        row = m[r]
        idx[172 + r, x0:x0 + w][row] = 193 + min(15, r * 16 // h)
    idx[168] = 200
    idx[193] = 200
    return idx, snap6(pal)


RENDERED = (("orbface", "orbface"), ("partyter", "partyter"), ("naplemen", "naplemen"),
            ("bolygo", "bolygo"))
INDEXED = (("grafika", "grafika"), ("alagut", "alagut"), ("plazma", "plazma"))


def build_all(names=None):
    """Rendered pictures get a median-cut palette of their own; the pixel
    art and the two effects are drawn straight in their designed palettes."""
    out = {}
    for name, fn in RENDERED:
        if names is None or name in names:
            out[name] = adaptive_palette(globals()[fn]())
    for name, fn in INDEXED:
        if names is None or name in names:
            out[name] = globals()[fn]()
    return out
