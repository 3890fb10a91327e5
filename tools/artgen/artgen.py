#!/usr/bin/python3
"""Makes every picture of the sample issue as an indexed PNG, and the small
picture set of the KEPEK.ZIP attachment.

    python3 tools/artgen/artgen.py [--preview DIR] [--only NAME,...] [--places FILE]

Rewrites issue/pictures/*.png and issue/attachments/kepek/, prints each
picture's PCX size against its limit and fails when one is over it or when
the background, its buttons and the exit box break the rules the reader
draws them by. With --preview, also writes a 2x RGB preview of each picture
and the button overlay check into DIR."""

import argparse
import os
import sys

# a content tool run by hand: leave no bytecode caches in the source tree
sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import checks  # noqa: E402
import menupal as mp  # noqa: E402
import places  # noqa: E402
from common import pcx_size, save_png, to_rgb  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PICTURES = os.path.join(ROOT, "issue", "pictures")
KEPEK = os.path.join(ROOT, "issue", "attachments", "kepek")
MANIFEST = os.path.join(ROOT, "issue", "manifest.txt")

# Budgets of our own for the pictures whose size the manifest leaves open
# (the two that end at a fixed archive offset, and any inline picture);
# they keep a margin, as the room they have is only estimated.
BUDGETS = {"naplemen": 230000, "grafika": 230000}
INLINE_BUDGET = 40000
INLINE_SIZES = {
    "logo": (240, 48), "floppy": (63, 64), "joystick": (80, 80), "hangkart": (160, 64),
    "portre": (96, 112), "jatek": (160, 96), "chip": (80, 80), "szamgep": (128, 96),
}
MARGIN = 0.98


def manifest_sizes(path=MANIFEST):
    """The exact stored size (size=N) the manifest gives each picture, by name."""
    sizes = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 3 or fields[1] != "picture":
                continue
            name = os.path.splitext(os.path.basename(fields[2]))[0]
            for option in fields[3:]:
                if option.startswith("size="):
                    sizes[name] = int(option[len("size="):])
    return sizes


def limit_of(name, sizes):
    """The largest PCX the picture may become, and whether that is exact: the
    builder pads a picture to its manifest size and refuses one over it."""
    if name in sizes:
        return sizes[name], True
    if name in BUDGETS:
        return BUDGETS[name], False
    if name in INLINE_SIZES:
        return INLINE_BUDGET, False
    return None, False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--preview", help="directory for RGB previews (outside the repository)")
    ap.add_argument("--only", help="comma-separated picture groups: menu,inline,gallery,kepek")
    ap.add_argument("--gallery", help="comma-separated gallery pictures to remake (default: all)")
    ap.add_argument("--places", default=places.DEFAULT,
                    help="the screen places a build wrote (default: build/generated/screen_places.json)")
    args = ap.parse_args()
    places.load(args.places)
    groups = set((args.only or "menu,inline,gallery,kepek").split(","))

    import menu
    results = {}   # name -> (indexes, palette)
    if "menu" in groups:
        menukep = menu.build_menukep()
    if "menu" in groups:
        results["menukep"] = (menukep, mp.PALETTE)
        for name, pic in menu.pictures_of_buttons(menukep).items():
            results[name] = (pic, mp.PALETTE)
        results["kilep"] = (menu.build_exit_box(), mp.PALETTE)
    if "inline" in groups:
        import inline
        for name, pic in inline.build_all().items():
            results[name] = (pic, mp.PALETTE)
    if "gallery" in groups:
        import gallery
        names = set(args.gallery.split(",")) if args.gallery else None
        for name, (pic, pal) in gallery.build_all(names).items():
            results[name] = (pic, pal)

    failures = []
    sizes = manifest_sizes()
    print(f"{'picture':12} {'size':>9} {'PCX bytes':>10} {'limit':>8}")
    for name, (pic, pal) in results.items():
        size = pcx_size(pic)
        lim, exact = limit_of(name, sizes)
        mark = ""
        if lim is not None and size > (lim if exact else lim * MARGIN):
            mark = "  OVER (with margin)"
            failures.append(f"{name}: {size} bytes, limit {lim}")
        print(f"{name:12} {pic.shape[1]:>4}x{pic.shape[0]:<4} {size:>10} {lim or '':>8}{mark}")
        save_png(os.path.join(PICTURES, name + ".png"), pic, pal)

    if "menu" in groups:
        failures += checks.menu_rules(results, menu)
    if "inline" in groups:
        failures += checks.inline_rules(results, INLINE_SIZES)
    failures += checks.odd_width_rule(results)
    if "kepek" in groups:
        import kepek
        kepek.build(KEPEK)

    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        from PIL import Image
        for name, (pic, pal) in results.items():
            rgb = to_rgb(pic, pal)
            img = Image.fromarray(rgb, "RGB")
            scale = 1 if pic.shape[1] >= 320 else 2
            img = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
            img.save(os.path.join(args.preview, name + ".png"))
        if "menu" in groups:
            checks.write_overlay_preview(results, menu, args.preview)

    if failures:
        print("FAILED:")
        for f in failures:
            print("  " + f)
        return 1
    print("all pictures within their limits and rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
