"""The pictures drawn inside article pages, in the page background's
palette, over the page's own background colour."""

import numpy as np

import menupal as mp
import pixfont
from canvas import Canvas, ball, cylinder_x, hgrad, lin, vgrad
from common import text_mask
from shade import CHROME_SKY, GOLD_SKY, chrome_text, sphere

BG = tuple(int(v) for v in mp.PALETTE[mp.TEXT_BG])


def finish(cv, dither=10.0):
    """Map to the shared palette; the untouched background stays exactly the
    page's text background, the rest gets a light ordered dither against
    banding."""
    m = mp.mapper()
    idx = m.dithered(cv.rgb, dither) if dither else m.nearest(cv.rgb)
    flat = np.all(np.abs(cv.rgb - np.array(BG, float)) < 0.5, axis=-1)
    idx[flat] = mp.TEXT_BG
    return idx


def text_on(cv, text, x, y, rgb, shadow=(0, 0, 0), bold=False, scale=1):
    m = pixfont.render(text, bold=bold)
    if not pixfont.has_accent(text):
        m = m[pixfont.CAP_TOP:]
    if scale > 1:
        m = np.kron(m, np.ones((scale, scale), bool)).astype(bool)
    h, w = m.shape
    for dx, dy, col in ((1, 1, shadow), (0, 0, rgb)):
        if col is None:
            continue
        full = np.zeros((cv.h, cv.w))
        ys, xs = np.nonzero(m)
        ys, xs = ys + y + dy, xs + x + dx
        ok = (ys >= 0) & (ys < cv.h) & (xs >= 0) & (xs < cv.w)
        full[ys[ok], xs[ok]] = 1
        cv.fill(full, col)
    return w


# ----------------------------------------------------------------- logo

def logo():
    cv = Canvas(240, 48, BG)
    s_rgb, s_a = sphere(19, base_rgb=(20, 30, 90), floor_c1=(240, 240, 240), floor_c2=(200, 20, 40))
    cv.paste(s_rgb, s_a, 2, 4)
    m = text_mask("VELMORAX", "DejaVuSans-Bold.ttf", 29, spacing=1)
    lean = np.zeros((m.shape[0], m.shape[1] + m.shape[0] // 4))
    for r in range(m.shape[0]):
        s = (m.shape[0] - 1 - r) // 4
        lean[r, s:s + m.shape[1]] = m[r]
    c_rgb, c_a = chrome_text(lean, CHROME_SKY, bevel=2, outline=1, shadow=(2, 2))
    cv.paste(c_rgb, c_a, 44, 0)
    text_on(cv, "LEMEZMAGAZIN", 48, 38, (170, 180, 210))
    n = text_mask("1997/1", "DejaVuSans-Bold.ttf", 11)
    g_rgb, g_a = chrome_text(n, GOLD_SKY, bevel=1, outline=1, shadow=(1, 1))
    cv.paste(g_rgb, g_a, 236 - g_a.shape[1], 34)
    return finish(cv, dither=0)


# --------------------------------------------------------------- floppy

def floppy():
    cv = Canvas(63, 64, BG)
    body = cv.poly([(0, 1), (1, 0), (57, 0), (63, 6), (63, 63), (1, 64), (0, 63)])
    cv.fill(body, lin((40, 50, 110), (14, 18, 48), (0, 0), (63, 64)))
    # moulded recess around the label and the shutter track
    cv.fill(cv.rect(5, 29, 58, 64), (22, 28, 66))
    cv.fill(cv.rect(12, 0, 51, 24), (18, 22, 54))
    # the sliding metal shutter
    cv.fill(cv.rect(15, 0, 47, 22), vgrad((230, 232, 240), (120, 124, 140), 0, 22))
    cv.fill(cv.rect(16, 0, 17, 22), (250, 250, 255))
    cv.fill(cv.rect(34, 3, 42, 19), vgrad((20, 20, 30), (60, 60, 80), 3, 19))
    cv.fill(cv.rect(46, 0, 47, 22), (80, 80, 96))
    # paper label
    cv.fill(cv.rect(7, 31, 56, 64), vgrad((250, 250, 244), (214, 214, 206), 31, 64))
    for y in (46, 51, 56):
        cv.fill(cv.rect(10, y, 53, y + 1), (150, 170, 220))
    text_on(cv, "VMX 97/1", 10, 35, (200, 30, 40), shadow=None)
    # write-protect window and the index hole
    cv.fill(cv.rect(2, 56, 6, 61), (4, 4, 10))
    cv.fill(cv.rect(58, 56, 61, 61), (10, 12, 30))
    # highlight along the top and left edges of the case
    cv.fill(cv.rect(1, 1, 12, 2), (90, 100, 170))
    cv.fill(cv.rect(1, 1, 2, 28), (90, 100, 170))
    return finish(cv)


# -------------------------------------------------------------- joystick

def joystick():
    cv = Canvas(80, 80, BG)
    cv.fill(cv.ellipse(6, 66, 76, 79), (0, 0, 8), 0.8)                     # shadow
    front = cv.rrect(8, 56, 72, 75, 5)
    cv.fill(front, vgrad((60, 60, 70), (20, 20, 26), 56, 75))
    top = cv.poly([(14, 50), (66, 50), (72, 60), (8, 60)])
    cv.fill(top, vgrad((110, 110, 124), (70, 70, 84), 50, 60))
    cv.fill(cv.rect(10, 60, 70, 61), (140, 140, 150))
    # fire buttons
    for x0 in (13, 58):
        cv.fill(cv.ellipse(x0, 52, x0 + 9, 57), (60, 0, 0))
        cv.fill(cv.ellipse(x0, 51, x0 + 9, 56), ball((220, 20, 30), x0 + 4.5, 53.5, 5))
    # rubber boot and the stick
    cv.fill(cv.ellipse(31, 51, 49, 59), ball((40, 40, 46), 40, 54, 9, specular=0.3))
    cv.fill(cv.rrect(36.5, 20, 43.5, 55, 2), cylinder_x((90, 90, 100), 36.5, 43.5))
    # the knob
    cv.fill(cv.ellipse(27, 4, 53, 30), ball((230, 20, 30), 40, 17, 13))
    cv.fill(cv.ellipse(33, 26, 47, 32), cylinder_x((150, 10, 20), 33, 47, specular=0.3))
    # brand on the front
    text_on(cv, "VMX", 30, 65, (230, 180, 60))
    return finish(cv)


# ------------------------------------------------------------ sound card

def hangkart():
    cv = Canvas(160, 64, BG)
    green, dark = (20, 110, 40), (8, 60, 20)
    board = cv.poly([(16, 3), (156, 3), (158, 5), (158, 50), (16, 50)])
    cv.fill(board, lin(green, dark, (16, 3), (158, 50)))
    # copper traces
    for y in range(8, 48, 6):
        cv.fill(cv.rect(20, y, 150, y + 1), (40, 150, 70), 0.35)
    for x in range(24, 150, 9):
        cv.fill(cv.rect(x, 6, x + 1, 48), (40, 150, 70), 0.25)
    # gold edge connector, two segments as on a 16-bit slot
    cv.fill(cv.rect(40, 50, 108, 60), (30, 90, 30))
    cv.fill(cv.rect(112, 50, 146, 60), (30, 90, 30))
    for x in list(range(41, 107, 3)) + list(range(113, 145, 3)):
        cv.fill(cv.rect(x, 51, x + 2, 60), vgrad((255, 230, 120), (190, 130, 30), 51, 60))
    # metal bracket with its jacks and the game port
    cv.fill(cv.rect(2, 0, 16, 64), hgrad((220, 224, 232), (110, 114, 128), 2, 16))
    cv.fill(cv.rect(3, 0, 15, 2), (250, 250, 255))
    for y, ring in ((6, (60, 200, 60)), (15, (240, 120, 170)), (24, (80, 140, 240))):
        cv.fill(cv.ellipse(4, y, 13, y + 8), ring)
        cv.fill(cv.ellipse(6, y + 2, 11, y + 6), (10, 10, 14))
    port = cv.poly([(4, 35), (14, 37), (14, 58), (4, 60)])
    cv.fill(port, hgrad((60, 60, 70), (30, 30, 36), 4, 14))
    for y in range(39, 57, 3):
        cv.fill(cv.rect(7, y, 9, y + 1), (220, 200, 120))
        cv.fill(cv.rect(10, y + 1, 12, y + 2), (220, 200, 120))
    # the sound processor
    cv.fill(cv.rect(64, 10, 96, 42), (120, 120, 120))
    for i in range(8):
        cv.fill(cv.rect(66 + i * 4, 8, 68 + i * 4, 10), (200, 200, 210))
        cv.fill(cv.rect(66 + i * 4, 42, 68 + i * 4, 44), (200, 200, 210))
        cv.fill(cv.rect(62, 12 + i * 4, 64, 14 + i * 4), (200, 200, 210))
        cv.fill(cv.rect(96, 12 + i * 4, 98, 14 + i * 4), (200, 200, 210))
    cv.fill(cv.rect(65, 11, 95, 41), lin((50, 50, 56), (16, 16, 20), (65, 11), (95, 41)))
    text_on(cv, "VMX", 72, 17, (220, 220, 230), shadow=None)
    text_on(cv, "DSP16", 66, 27, (160, 160, 170), shadow=None)
    # two memory / synthesis chips with legs
    for y in (9, 29):
        for i in range(9):
            cv.fill(cv.rect(106 + i * 5, y - 2, 108 + i * 5, y), (200, 200, 210))
            cv.fill(cv.rect(106 + i * 5, y + 10, 108 + i * 5, y + 12), (200, 200, 210))
        cv.fill(cv.rect(104, y, 150, y + 10), vgrad((40, 40, 46), (14, 14, 18), y, y + 10))
        cv.fill(cv.ellipse(105, y + 3, 109, y + 7), (70, 70, 80))
    text_on(cv, "OPL", 114, 11, (200, 200, 210), shadow=None)
    # capacitors and a crystal
    for x, y in ((24, 8), (34, 8), (24, 18), (44, 30), (52, 30)):
        cv.fill(cv.ellipse(x, y, x + 8, y + 8), ball((40, 60, 160), x + 4, y + 4, 4))
        cv.fill(cv.rect(x + 3, y + 1, x + 5, y + 7), (200, 200, 220), 0.5)
    cv.fill(cv.rrect(22, 30, 40, 36, 3), cylinder_x((200, 200, 210), 22, 40))
    text_on(cv, "VELMOSOUND 16", 20, 41, (230, 240, 230), shadow=None)
    return finish(cv)


# -------------------------------------------------------------- portrait

def portre():
    cv = Canvas(96, 112, BG)
    cv.fill(np.ones((112, 96)), vgrad((120, 30, 150), (10, 10, 60), 0, 112))
    # glow behind the head
    glow = np.clip(1 - np.hypot(cv.x - 48, cv.y - 46) / 46, 0, 1) ** 1.5
    cv.fill(glow, (255, 140, 220), 0.6)
    for y in range(6, 112, 8):
        cv.fill(cv.rect(0, y, 96, y + 1), (255, 200, 255), 0.12)
    # shoulders and shirt
    cv.fill(cv.poly([(6, 112), (12, 94), (30, 84), (66, 84), (84, 94), (90, 112)]),
            lin((40, 40, 50), (10, 10, 14), (20, 84), (80, 112)))
    cv.fill(cv.poly([(38, 84), (58, 84), (48, 96)]), (180, 120, 84))
    text_on(cv, "VMX", 40, 100, (255, 200, 60), shadow=None)
    # neck
    cv.fill(cv.rect(40, 70, 56, 88), cylinder_x((200, 140, 100), 40, 56, specular=0.1))
    # head
    cv.fill(cv.ellipse(28, 22, 68, 80), ball((240, 180, 136), 44, 44, 30, specular=0.2,
                                             specular_power=10, ambient=0.6))
    # ears, half hidden by the headphones
    for x0 in (25, 63):
        cv.fill(cv.ellipse(x0, 46, x0 + 8, 60), (210, 150, 110))
    # spiky hair, bleached at the tips
    hair = cv.poly([(28, 46), (22, 34), (26, 28), (18, 18), (30, 18), (28, 6), (40, 12),
                    (46, 0), (52, 11), (62, 3), (64, 16), (76, 14), (70, 27), (76, 34),
                    (68, 46), (66, 36), (58, 30), (46, 32), (34, 30), (30, 36)])
    cv.fill(hair, vgrad((255, 240, 120), (150, 70, 20), 0, 42))
    for tip in ((30, 18), (40, 12), (52, 11), (64, 16)):
        cv.fill(cv.line([tip, (tip[0] + 2, tip[1] + 10)], 1), (120, 50, 10), 0.6)
    # sunglasses with the sky in them
    for x0 in (31, 50):
        lens = cv.rrect(x0, 42, x0 + 16, 53, 4)
        cv.fill(lens, (6, 6, 16))
        cv.fill(cv.rrect(x0 + 1, 43, x0 + 15, 52, 3), vgrad((60, 110, 220), (240, 150, 60), 43, 52))
        cv.fill(cv.line([(x0 + 3, 50), (x0 + 9, 44)], 1.2), (255, 255, 255), 0.8)
    cv.fill(cv.rect(46, 45, 51, 47), (6, 6, 16))
    # nose shadow and mouth
    cv.fill(cv.line([(48, 54), (51, 62), (47, 63)], 1.2), (170, 100, 70), 0.8)
    cv.fill(cv.line([(40, 69), (48, 71), (56, 68)], 1.6), (150, 40, 40))
    # headphones: band over the hair, cups over the ears
    band = [(25, 48), (24, 34), (30, 22), (40, 16), (48, 15), (56, 16), (66, 22), (72, 34), (71, 48)]
    cv.fill(cv.line(band, 4), (30, 30, 38))
    cv.fill(cv.line(band[1:5], 1), (150, 150, 170))
    for x0 in (18, 64):
        cv.fill(cv.rrect(x0, 42, x0 + 14, 66, 5), ball((60, 60, 72), x0 + 7, 50, 12, specular=0.5))
        cv.fill(cv.rrect(x0 + 3, 47, x0 + 11, 61, 3), (200, 40, 60))
    cv.fill(cv.line([(24, 66), (22, 80), (28, 96), (24, 112)], 1.2), (30, 30, 30))
    return finish(cv)


# --------------------------------------------------------- game screenshot

def jatek():
    """The second level of the shooter, seen from above as the game shows it:
    the rocket at the bottom fires up at a balloon fleet that drifts over the
    clouds of the cloud city."""
    cv = Canvas(160, 96, BG)

    def solid(mask, colour):
        # hard edges only: flat runs keep the picture inside its stored size
        cv.fill(np.asarray(mask) > 0.5, colour)

    def blob(parts, dx=0, dy=0):
        m = np.zeros((cv.h, cv.w))
        for x0, y0, x1, y1 in parts:
            m = np.maximum(m, cv.ellipse(x0 + dx, y0 + dy, x1 + dx, y1 + dy))
        return m

    sky, cloud, cloud_shade, shadow = (40, 80, 170), (250, 250, 250), (150, 162, 196), (24, 50, 120)
    cv.rgb[11:] = sky
    # cloud banks far below, lit from the upper left
    clouds = (
        [(-12, 14, 30, 40), (10, 22, 44, 44), (-6, 34, 26, 58)],
        [(118, 12, 172, 38), (104, 24, 140, 46), (130, 32, 170, 60)],
        [(-10, 70, 40, 100), (24, 78, 64, 104)],
        [(96, 66, 150, 100), (126, 58, 176, 92)],
        [(52, 40, 90, 58), (66, 46, 100, 64)],
    )
    for parts in clouds:
        solid(blob(parts, 3, 3), cloud_shade)
    for parts in clouds:
        solid(blob(parts), cloud)
    # the balloon fleet in its V, the front balloon just hit; each casts its
    # shadow on whatever lies below, cloud or sky
    red = ((210, 20, 30), (255, 120, 120), (130, 0, 10))
    yellow = ((250, 215, 120), (255, 248, 210), (160, 96, 30))
    green = ((90, 190, 70), (190, 250, 150), (30, 120, 40))
    purple = ((190, 90, 210), (250, 190, 255), (110, 30, 150))
    fleet = [(62, 35, yellow), (98, 35, yellow), (44, 28, green), (116, 28, green), (26, 21, red), (134, 21, red),
             (80, 24, purple), (62, 17, red), (98, 17, red)]
    under = np.zeros((cv.h, cv.w))
    for x, y, _ in fleet + [(80, 42, None)]:
        under = np.maximum(under, cv.ellipse(x - 1, y + 3, x + 10, y + 14))
    on_cloud = np.all(np.abs(cv.rgb - np.array(cloud, float)) < 1, axis=-1)
    solid(under * on_cloud, cloud_shade)
    solid(under * ~on_cloud, shadow)
    for x, y, (body, light, dark) in fleet:
        solid(cv.ellipse(x - 5, y - 5, x + 6, y + 6), dark)
        solid(cv.ellipse(x - 5, y - 5, x + 5, y + 5), body)
        solid(cv.ellipse(x - 3, y - 3, x, y), light)
        # the knot and a bit of string: balloons, not balls
        cv.rgb[y + 6, x - 1:x + 2] = dark
        cv.rgb[y + 7:y + 10, x] = (200, 200, 204)
    # one balloon bursts where a shot met it
    bx, by = 80, 42
    for ang in range(0, 360, 45):
        r = np.radians(ang)
        ex, ey = bx + 8 * np.cos(r), by + 8 * np.sin(r)
        solid(cv.line([(bx, by), (ex, ey)], 1.6), (255, 180, 40))
    solid(cv.ellipse(bx - 4, by - 4, bx + 4, by + 4), (255, 240, 150))
    solid(cv.ellipse(bx - 2, by - 2, bx + 2, by + 2), (255, 255, 255))
    for fx, fy in ((-9, -3), (8, -5), (-6, 7), (7, 6)):
        cv.rgb[by + fy:by + fy + 2, bx + fx:bx + fx + 2] = (210, 20, 30)
    text_on(cv, "100", bx + 10, by + 3, (255, 220, 60), shadow=(24, 50, 120))
    # the shots on their way up
    for y in (52, 62):
        cv.rgb[y:y + 5, 79:81] = (255, 240, 150)
        cv.rgb[y + 1:y + 4, 79:81] = (255, 255, 255)
    # the rocket's shadow, then the rocket: red nose, white body, glass dome, fins, flame
    rx, ry = 80, 70
    solid(cv.poly([(rx + 4, ry + 3), (rx + 8, ry + 11), (rx + 8, ry + 25), (rx + 14, ry + 29),
                   (rx - 6, ry + 29), (rx, ry + 25), (rx, ry + 11)]), shadow)
    solid(cv.poly([(rx - 8, ry + 14), (rx - 3, ry + 10), (rx + 3, ry + 10), (rx + 8, ry + 14),
                   (rx + 8, ry + 20), (rx - 8, ry + 20)]), (210, 20, 30))
    solid(cv.rect(rx - 4, ry + 6, rx + 4, ry + 22), (230, 230, 236))
    cv.rgb[ry + 6:ry + 22, rx + 2:rx + 4] = (160, 160, 168)
    solid(cv.poly([(rx - 4, ry + 7), (rx, ry - 2), (rx + 4, ry + 7)]), (210, 20, 30))
    solid(cv.ellipse(rx - 3, ry + 8, rx + 3, ry + 14), (40, 80, 170))
    cv.rgb[ry + 9:ry + 11, rx - 2:rx] = (190, 225, 255)
    solid(cv.poly([(rx - 4, ry + 22), (rx + 4, ry + 22), (rx + 2, ry + 26), (rx, ry + 30),
                   (rx - 2, ry + 26)]), (240, 110, 10))
    solid(cv.poly([(rx - 2, ry + 22), (rx + 2, ry + 22), (rx, ry + 27)]), (255, 240, 150))
    # status line
    cv.rgb[0:11] = (0, 0, 0)
    text_on(cv, "PONT 004200", 3, 2, (255, 255, 255), shadow=None)
    text_on(cv, "ÉLET 3", 122, 0, (255, 220, 60), shadow=None)
    return finish(cv, dither=0)


# ------------------------------------------------------------------- CPU

def chip():
    cv = Canvas(80, 80, BG)
    # legs on all four sides
    for i in range(14):
        p = 13 + i * 4
        for rect in ((p, 2, p + 2, 12), (p, 68, p + 2, 78), (2, p, 12, p + 2), (68, p, 78, p + 2)):
            cv.fill(cv.rect(*rect), lin((240, 240, 248), (120, 120, 136), rect[:2], rect[2:]))
    # ceramic body with a chamfered first-pin corner
    body = cv.poly([(14, 10), (70, 10), (70, 70), (10, 70), (10, 14)])
    cv.fill(body, lin((214, 210, 198), (150, 146, 136), (10, 10), (70, 70)))
    cv.fill(cv.poly([(14, 10), (70, 10), (70, 11), (14, 11), (10, 15), (10, 14)]), (250, 250, 240))
    # the gold lid with its marking
    cv.fill(cv.rect(20, 20, 60, 60), lin((255, 236, 150), (170, 110, 30), (20, 20), (60, 60)))
    cv.fill(cv.rect(20, 20, 60, 21), (255, 250, 210))
    cv.fill(cv.rect(20, 20, 21, 60), (255, 250, 210))
    cv.fill(cv.rect(20, 59, 60, 60), (120, 70, 10))
    cv.fill(cv.rect(59, 20, 60, 60), (120, 70, 10))
    text_on(cv, "VMX", 31, 27, (90, 50, 6), shadow=None)
    text_on(cv, "586", 31, 37, (90, 50, 6), shadow=None)
    text_on(cv, "133", 31, 47, (90, 50, 6), shadow=None)
    cv.fill(cv.ellipse(13, 13, 17, 17), (100, 96, 90))
    return finish(cv)


# -------------------------------------------------------------------- PC

def szamgep():
    cv = Canvas(128, 96, BG)
    beige, shade = (222, 214, 186), (150, 142, 118)
    # desktop case
    cv.fill(cv.poly([(10, 60), (118, 60), (122, 56), (14, 56)]), (240, 234, 210))
    cv.fill(cv.rect(10, 60, 118, 80), vgrad(beige, shade, 60, 80))
    cv.fill(cv.poly([(118, 60), (122, 56), (122, 76), (118, 80)]), (130, 122, 100))
    cv.fill(cv.rect(16, 63, 52, 68), (70, 66, 56))
    cv.fill(cv.rect(17, 65, 51, 66), (20, 20, 20))
    cv.fill(cv.rect(16, 71, 40, 75), (70, 66, 56))
    cv.fill(cv.rect(30, 72, 38, 73), (20, 20, 20))
    cv.fill(cv.rect(98, 64, 112, 70), (120, 112, 92))
    cv.fill(cv.rect(100, 73, 103, 75), (40, 240, 40))
    cv.fill(cv.rect(106, 73, 109, 75), (250, 180, 0))
    text_on(cv, "586", 60, 70, (120, 112, 92), shadow=None)
    # the monitor's foot and the monitor
    cv.fill(cv.poly([(50, 56), (78, 56), (74, 51), (54, 51)]), vgrad(beige, shade, 51, 56))
    cv.fill(cv.rrect(22, 2, 106, 53, 6), lin((236, 230, 206), (140, 132, 108), (22, 2), (106, 53)))
    cv.fill(cv.rrect(29, 7, 99, 47, 5), (40, 40, 44))
    screen = cv.rrect(31, 9, 97, 45, 4)
    cv.fill(screen, (0, 0, 40))
    # the magazine on its screen: title band, text lines, a link
    cv.fill(cv.rect(33, 11, 95, 15), vgrad((120, 170, 255), (30, 60, 160), 11, 15))
    cv.fill(cv.rect(33, 16, 95, 17), (220, 170, 60))
    for i, y in enumerate(range(20, 42, 3)):
        x1 = 94 - (i * 11) % 23
        cv.fill(cv.rect(35, y, x1, y + 1), (180, 180, 180) if i != 3 else (90, 180, 200))
    cv.fill(screen * np.clip(1 - np.hypot(cv.x - 44, cv.y - 14) / 26, 0, 1), (255, 255, 255), 0.35)
    cv.fill(cv.rect(88, 48, 92, 50), (40, 240, 40))
    text_on(cv, "VMX", 30, 47, (150, 140, 110), shadow=None)
    # keyboard
    cv.fill(cv.poly([(14, 84), (114, 84), (120, 95), (8, 95)]), vgrad((230, 222, 196), (170, 162, 136), 84, 95))
    for r, y in enumerate((86, 89, 92)):
        x0 = 13 - r * 2
        for k in range(17 + r):
            kx = x0 + k * 6 + r
            if kx + 4 < 118 - (2 - r) * 2:
                cv.fill(cv.rect(kx, y, kx + 4, y + 2), (120, 114, 96))
    return finish(cv)


def build_all():
    pics = {"logo": logo(), "floppy": floppy(), "joystick": joystick(), "hangkart": hangkart(),
            "portre": portre(), "jatek": jatek(), "chip": chip(), "szamgep": szamgep()}
    for name, pic in pics.items():
        if pic.shape[1] % 2:
            # the last column of an odd-width picture must not be colour 0 (see
            # checks.odd_width_rule): use the darkest navy of the steel ramp,
            # which looks the same on the page
            col = pic[:, -1]
            col[col == mp.TEXT_BG] = mp.idx("steel", 0.0)
    return pics
