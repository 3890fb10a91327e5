"""The places of the reader's screen that the pictures are drawn around: the
buttons' looks and click areas, the exit box and its answers, the header's
cells and the page body. They are the reader's own tables, which the build
writes out as generated/screen_places.json (velmorax-screen-places); the
pictures are cut to fit them, so they are read here, never retyped."""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT = os.path.join(ROOT, "build", "generated", "screen_places.json")

_places = None


def load(path=DEFAULT):
    global _places
    try:
        with open(path, encoding="utf-8") as f:
            _places = json.load(f)
    except FileNotFoundError:
        raise SystemExit(f"{path}: no screen places; build the reader first (make build), "
                         "or give the build folder's generated/screen_places.json with --places")
    return _places


def get():
    return _places if _places is not None else load()
