"""A small vectorised ray tracer for render-look pictures: spheres, boxes and
planes, grouped under bounding boxes; point lights with shadows; one
mirror bounce; emissive surfaces with procedural textures."""

import numpy as np

EPS = 1e-4


class Material:
    def __init__(self, colour=(200, 200, 200), emit=None, refl=0.0, specular=0.0, shine=30,
                 ambient=0.08):
        # colour and emit: (r, g, b) or a function (points, normals, obj_ids) -> (N, 3)
        self.colour, self.emit = colour, emit
        self.refl, self.specular, self.shine, self.ambient = refl, specular, shine, ambient


class Scene:
    def __init__(self):
        self.objects = []      # (kind, params, material index)
        self.materials = []
        self.top = []          # ids or groups: ("group", lo, hi, [children])
        self.lights = []       # (position, rgb, range)

    def material(self, m):
        self.materials.append(m)
        return len(self.materials) - 1

    def _add(self, kind, params, mat):
        self.objects.append((kind, params, mat))
        return len(self.objects) - 1

    def sphere(self, c, r, mat):
        return self._add("sphere", (np.array(c, float), float(r)), mat)

    def box(self, lo, hi, mat):
        return self._add("box", (np.array(lo, float), np.array(hi, float)), mat)

    def plane(self, axis, value, mat):
        """An infinite plane where coordinate axis equals value."""
        return self._add("plane", (int(axis), float(value)), mat)

    def group(self, members):
        """A bounding box around objects (by id) and smaller groups, so that
        rays that miss it skip all of them."""
        lo = np.full(3, np.inf)
        hi = np.full(3, -np.inf)
        for i in members:
            if isinstance(i, tuple):
                lo = np.minimum(lo, i[1])
                hi = np.maximum(hi, i[2])
                continue
            kind, p, _ = self.objects[i]
            if kind == "sphere":
                lo = np.minimum(lo, p[0] - p[1])
                hi = np.maximum(hi, p[0] + p[1])
            elif kind == "box":
                lo = np.minimum(lo, p[0])
                hi = np.maximum(hi, p[1])
            else:
                raise ValueError("planes cannot be grouped")
        return ("group", lo - EPS, hi + EPS, list(members))

    def light(self, pos, rgb, reach=None):
        self.lights.append((np.array(pos, float), np.array(rgb, float), reach))


# ------------------------------------------------------------ intersections

def _hit_sphere(o, d, c, r):
    oc = o - c
    b = (oc * d).sum(1)
    cc = (oc * oc).sum(1) - r * r
    disc = b * b - cc
    ok = disc > 0
    sq = np.sqrt(np.where(ok, disc, 0))
    t0 = -b - sq
    t1 = -b + sq
    t = np.where(t0 > EPS, t0, t1)
    t = np.where(ok & (t > EPS), t, np.inf)
    return t


def _slab(o, d, lo, hi):
    with np.errstate(divide="ignore", invalid="ignore"):
        inv = 1.0 / np.where(np.abs(d) < 1e-12, 1e-12, d)
        ta = (lo - o) * inv
        tb = (hi - o) * inv
    tmin = np.minimum(ta, tb).max(1)
    tmax = np.maximum(ta, tb).min(1)
    return tmin, tmax


def _hit_box(o, d, lo, hi):
    tmin, tmax = _slab(o, d, lo, hi)
    t = np.where(tmin > EPS, tmin, tmax)
    return np.where((tmax >= tmin) & (t > EPS), t, np.inf)


def _box_normal(p, lo, hi):
    c = (lo + hi) / 2
    half = (hi - lo) / 2
    q = (p - c) / half
    axis = np.argmax(np.abs(q), axis=1)
    n = np.zeros_like(p)
    n[np.arange(len(p)), axis] = np.sign(q[np.arange(len(p)), axis])
    return n


def intersect(scene, o, d, nodes=None):
    """Nearest hit: (t, object id) for each ray; id -1 where nothing is hit."""
    n = len(o)
    t = np.full(n, np.inf)
    ids = np.full(n, -1, np.int32)
    for node in (scene.top if nodes is None else nodes):
        if isinstance(node, tuple) and node[0] == "group":
            _, lo, hi, children = node
            tmin, tmax = _slab(o, d, lo, hi)
            sel = np.flatnonzero((tmax >= np.maximum(tmin, 0)) & (np.maximum(tmin, 0) < t))
            if sel.size == 0:
                continue
            ts, ids_s = intersect(scene, o[sel], d[sel], children)
            better = ts < t[sel]
            t[sel[better]] = ts[better]
            ids[sel[better]] = ids_s[better]
            continue
        kind, p, _ = scene.objects[node]
        if kind == "sphere":
            tt = _hit_sphere(o, d, *p)
        elif kind == "box":
            tt = _hit_box(o, d, *p)
        else:
            axis, value = p
            with np.errstate(divide="ignore", invalid="ignore"):
                tt = (value - o[:, axis]) / d[:, axis]
            tt = np.where(np.isfinite(tt) & (tt > EPS), tt, np.inf)
        better = tt < t
        t[better] = tt[better]
        ids[better] = node
    return t, ids


def normals(scene, p, ids, d):
    nrm = np.zeros_like(p)
    for oid in np.unique(ids):
        if oid < 0:
            continue
        m = ids == oid
        kind, prm, _ = scene.objects[oid]
        if kind == "sphere":
            nrm[m] = (p[m] - prm[0]) / prm[1]
        elif kind == "box":
            nrm[m] = _box_normal(p[m], *prm)
        else:
            nn = np.zeros(3)
            nn[prm[0]] = 1.0
            nrm[m] = nn
    # face the ray
    flip = (nrm * d).sum(1) > 0
    nrm[flip] *= -1
    return nrm


def _eval(field, p, n, ids):
    if field is None:
        return np.zeros((len(p), 3))
    if callable(field):
        return np.asarray(field(p, n, ids), float)
    return np.broadcast_to(np.asarray(field, float), (len(p), 3))


def shade(scene, o, d, depth=1, background=(0, 0, 0)):
    """background: a colour, or a function of the ray directions."""
    t, ids = intersect(scene, o, d)
    out = np.zeros((len(o), 3))
    out[:] = background(d) if callable(background) else background
    hit = ids >= 0
    if not hit.any():
        return out
    hi = np.flatnonzero(hit)
    p = o[hi] + d[hi] * t[hi, None]
    hid = ids[hi]
    n = normals(scene, p, hid, d[hi])
    mat_of = np.array([scene.objects[i][2] for i in range(len(scene.objects))])
    mids = mat_of[hid]
    col = np.zeros((len(hi), 3))
    for mi in np.unique(mids):
        m = mids == mi
        mat = scene.materials[mi]
        base = _eval(mat.colour, p[m], n[m], hid[m])
        acc = base * mat.ambient
        for lpos, lrgb, reach in scene.lights:
            L = lpos - p[m]
            dist = np.linalg.norm(L, axis=1)
            L = L / dist[:, None]
            ndl = np.clip((n[m] * L).sum(1), 0, 1)
            lit = ndl > 0
            if lit.any():
                so = p[m][lit] + n[m][lit] * 1e-3
                st, _ = intersect(scene, so, L[lit])
                shadow = np.ones(len(L))
                shadow[np.flatnonzero(lit)] = (st >= dist[lit]).astype(float)
            else:
                shadow = np.zeros(len(L))
            att = 1.0 if reach is None else 1.0 / (1.0 + (dist / reach) ** 2)
            att = np.broadcast_to(att, dist.shape)
            acc = acc + base * (ndl * shadow * att)[:, None] * lrgb / 255.0
            if mat.specular:
                hv = L - d[hi][m]
                hv /= np.linalg.norm(hv, axis=1, keepdims=True)
                s = np.clip((n[m] * hv).sum(1), 0, 1) ** mat.shine
                acc = acc + (s * shadow * att * mat.specular)[:, None] * lrgb
        if mat.refl and depth > 0:
            dm = d[hi][m]
            r = dm - 2 * (dm * n[m]).sum(1, keepdims=True) * n[m]
            rc = shade(scene, p[m] + n[m] * 1e-3, r, depth - 1, background)
            k = mat.refl(p[m], n[m], hid[m]) if callable(mat.refl) else mat.refl
            k = np.broadcast_to(np.asarray(k, float), (len(rc),))[:, None]
            acc = acc * (1 - k) + rc * k
        # light of its own is not dimmed by the mirror
        acc = acc + _eval(mat.emit, p[m], n[m], hid[m])
        col[m] = acc
    out[hi] = col
    return out


def render(scene, w, h, eye, look, up=(0, 1, 0), fov=60.0, ss=2, depth=1, background=(0, 0, 0)):
    """Picture of the scene as (h, w, 3) float RGB, ss x ss samples a pixel.
    Screen y grows downwards; the world's y is up."""
    eye, look, up = (np.array(v, float) for v in (eye, look, up))
    fwd = look - eye
    fwd /= np.linalg.norm(fwd)
    right = np.cross(up, fwd)
    right /= np.linalg.norm(right)
    upv = np.cross(fwd, right)
    aspect = w / h
    half = np.tan(np.radians(fov) / 2)
    xs = ((np.arange(w * ss) + 0.5) / (w * ss) * 2 - 1) * half * aspect
    ys = (1 - (np.arange(h * ss) + 0.5) / (h * ss) * 2) * half
    gx, gy = np.meshgrid(xs, ys)
    dirs = fwd + gx[..., None] * right + gy[..., None] * upv
    dirs /= np.linalg.norm(dirs, axis=-1, keepdims=True)
    dirs = dirs.reshape(-1, 3)
    out = np.zeros((dirs.shape[0], 3))
    step = 120000
    for s in range(0, dirs.shape[0], step):
        dd = dirs[s:s + step]
        oo = np.broadcast_to(eye, dd.shape).copy()
        out[s:s + step] = shade(scene, oo, dd, depth, background)
    img = out.reshape(h * ss, w * ss, 3)
    return img.reshape(h, ss, w, ss, 3).mean(axis=(1, 3))
