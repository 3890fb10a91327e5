"""The small picture set of the KEPEK.ZIP attachment: a few little pictures
as PCX and BMP files, as a reader of 1997 would unpack them, and a short
read-me in Hungarian."""

import os

import numpy as np
from PIL import Image

import gallery
import raytrace as rt
from common import adaptive_palette, mix

README = """VELMORAX 1997/1 - KEPEK.ZIP
===========================

Kis kepgyujtemeny a lemezujsag mellekletekent. Minden kep 256 szinu,
barmelyik kepnezegeto programmal megnezheto.

  GOLYO.PCX     96x96   krom golyo sakktabla felett (sugarkovetes)
  KASTELY.PCX  160x120  reszlet a grafikai verseny gyoztes kepebol
  BOLYGO.BMP   120x90   gyurus bolygo a csillagok kozott
  NAPLEMEN.PCX 128x96   naplemente a to partjan
  PLAZMA.BMP   128x80   egy kocka a plazma effektusbol

A kepeket a szerkesztoseg keszitette, szabadon terjesztheto, de csak
valtozatlan formaban. Ha te is rajzoltal valamit, kuldd be: a legjobbak
bekerulnek a kovetkezo szamba!

Jo nezegetest!
   a VELMORAX szerkesztosege
"""


def golyo():
    sc = rt.Scene()

    def checker(p, n, ids):
        chk = ((np.floor(p[:, 0]) + np.floor(p[:, 2])) % 2).astype(float)
        return mix(np.array([200, 20, 30.0]), np.array([240, 240, 240.0]), chk)

    def sky(d):
        t = np.clip(d[:, 1], 0, 1)[:, None]
        return np.array([200, 220, 255.0]) * (1 - t) + np.array([20, 40, 140.0]) * t

    m_ball = sc.material(rt.Material((30, 30, 50), refl=0.8, specular=1.0, shine=60))
    m_floor = sc.material(rt.Material(checker, ambient=0.3))
    sc.top.append(sc.sphere((0, 1.0, 5), 1.0, m_ball))
    sc.top.append(sc.plane(1, 0.0, m_floor))
    sc.light((-4, 6, 0), (255, 255, 240))
    img = rt.render(sc, 96, 96, eye=(0, 1.8, 0.0), look=(0, 0.9, 5), fov=46, ss=3, background=sky)
    return adaptive_palette(img)


def shrink(rgb, w, h):
    img = Image.fromarray(np.clip(np.rint(rgb), 0, 255).astype(np.uint8), "RGB")
    return np.asarray(img.resize((w, h), Image.LANCZOS), dtype=np.float64)


def kastely():
    big, pal = gallery.grafika()
    small = big[::2, ::2]
    return small[44:164, 98:258].copy(), pal


def plazma():
    idx, pal = gallery.plazma()
    img = Image.fromarray(idx, "P").resize((128, 80), Image.NEAREST)
    return np.asarray(img), pal


def write(path, idx, pal):
    img = Image.fromarray(np.asarray(idx, np.uint8), "P")
    img.putpalette(np.asarray(pal, np.uint8).reshape(-1).tolist())
    img.save(path)


def build(directory):
    os.makedirs(directory, exist_ok=True)
    pictures = {
        "GOLYO.PCX": golyo(),
        "KASTELY.PCX": kastely(),
        "BOLYGO.BMP": adaptive_palette(shrink(gallery.bolygo(), 120, 90)),
        "NAPLEMEN.PCX": adaptive_palette(shrink(gallery.naplemen(), 128, 96)),
        "PLAZMA.BMP": plazma(),
    }
    for name, (idx, pal) in pictures.items():
        write(os.path.join(directory, name), idx, pal)
        print(f"{'kepek/' + name:24} {idx.shape[1]:>4}x{idx.shape[0]:<4} "
              f"{os.path.getsize(os.path.join(directory, name)):>8} bytes")
    with open(os.path.join(directory, "OLVASSEL.TXT"), "wb") as f:
        f.write(README.replace("\n", "\r\n").encode("ascii"))
    return pictures
