"""The full-screen pictures with palettes of their own: the title picture
and the gallery."""

import numpy as np

import pixfont
import raytrace as rt
from canvas import Canvas
from common import adaptive_palette, blur, mix, smoothstep, snap6, text_mask
from shade import (CHROME_SKY, GOLD_SKY, chrome_text, composite, copper_bar,
                   gradient_lookup, sphere)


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


def pixel_text_rgb(cv_rgb, text, x, y, rgb, scale=1, shadow=(0, 0, 0)):
    m = pixfont.render(text, bold=True)
    if not pixfont.has_accent(text):
        m = m[pixfont.CAP_TOP:]
    m = np.kron(m, np.ones((scale, scale), bool)).astype(bool)
    h, w = m.shape
    if shadow is not None:
        reg = cv_rgb[y + scale:y + scale + h, x + scale:x + scale + w]
        reg[m[:reg.shape[0], :reg.shape[1]]] = shadow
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

    banner = text_mask("VELMORAX PARTY 1997", "DejaVuSans-Bold.ttf", 40)
    banner = np.pad(banner, ((8, 8), (20, 20)))

    def wall_tex(p, n, ids):
        base = np.array([34, 36, 60.0])
        out = np.broadcast_to(base, p.shape).copy()
        # a banner along the right wall
        u = (38.0 - p[:, 2]) / 30.0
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

    m_floor = sc.material(rt.Material(floor_tex, refl=0.28, spec=0.2, shine=40, ambient=0.10))
    m_wall = sc.material(rt.Material(wall_tex, ambient=0.14))
    m_ceil = sc.material(rt.Material((24, 24, 30), ambient=0.1))
    m_screen = sc.material(rt.Material((0, 0, 0), emit=big_screen, ambient=0))
    m_stage = sc.material(rt.Material((70, 40, 40), spec=0.3, ambient=0.12))
    m_speaker = sc.material(rt.Material((22, 22, 26), spec=0.4, ambient=0.1))
    m_table = sc.material(rt.Material((220, 220, 214), spec=0.2, ambient=0.16))
    m_case = sc.material(rt.Material((200, 194, 170), spec=0.3, shine=20, ambient=0.14))
    m_crt = sc.material(rt.Material((0, 0, 0), emit=monitor_screen, spec=0.6, ambient=0))
    m_person = [sc.material(rt.Material(c, spec=0.1, ambient=0.12)) for c in
                ((40, 40, 50), (90, 30, 30), (30, 50, 90), (60, 60, 40), (120, 110, 100))]
    m_head = sc.material(rt.Material((150, 100, 70), spec=0.2, ambient=0.14))
    m_lamp = sc.material(rt.Material((0, 0, 0), emit=(255, 240, 200), ambient=0))
    m_truss = sc.material(rt.Material((150, 150, 160), spec=0.5, ambient=0.1))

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


def build_all():
    out = {}
    for name, fn in (("orbface", orbface), ("partyter", partyter)):
        rgb = fn()
        idx, pal = adaptive_palette(rgb)
        out[name] = (idx, pal)
    return out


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
    centre = np.array([0.0, 2.1, 10.0])
    radius = 2.0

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
        fog = smoothstep(25, 90, p[:, 2] - centre[2] + 10)
        return mix(col, np.array([120, 80, 140.0]), fog)

    m_orb = sc.material(rt.Material((20, 24, 40), emit=orb_emit, refl=orb_refl, spec=1.0, shine=80,
                                    ambient=0.2))
    m_floor = sc.material(rt.Material(checker, refl=0.12, spec=0.2, ambient=0.25))
    sc.top.append(sc.sphere(centre, radius, m_orb))
    sc.top.append(sc.plane(1, 0.0, m_floor))
    sc.light((-8, 14, -4), (255, 245, 230))
    sky = _sky([(0.0, (255, 150, 90)), (0.08, (200, 80, 140)), (0.3, (60, 20, 110)),
                (0.6, (10, 6, 50)), (1.0, (0, 0, 12))], star_density=0.004, seed=3)
    img = rt.render(sc, 640, 480, eye=(0, 3.2, -3.5), look=(0, 2.3, 10), fov=52, ss=2,
                    depth=1, background=sky)
    glow = blur(np.clip(img - 180, 0, None), 5)
    img = np.clip(img + glow * 1.2, 0, 255)

    m = lean(text_mask("VELMORAX", "DejaVuSans-Bold.ttf", 92, spacing=3))
    c_rgb, c_a = chrome_text(m, CHROME_SKY, bevel=4, outline=3, shadow=(5, 5))
    composite(img, c_rgb, c_a, (640 - c_a.shape[1]) // 2, 14)
    n = text_mask("1997/1", "DejaVuSans-Bold.ttf", 44, spacing=2)
    g_rgb, g_a = chrome_text(n, GOLD_SKY, bevel=3, outline=2, shadow=(3, 3))
    composite(img, g_rgb, g_a, 628 - g_a.shape[1], 468 - g_a.shape[0])
    pixel_text_rgb(img, "PC LEMEZMAGAZIN", 14, 450, (230, 230, 255), scale=2)
    return img
