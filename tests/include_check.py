#!/usr/bin/env python3
"""The reader's folders include one another downwards only.

A file may include its own folder and the folders of the layers below its
own, never one above; and no chain of includes leads from a folder back to
itself, however deep the folders lie (platform/sdl and platform are two).
The files that put the platform's backends together are the one place where
a folder reaches into the folders built on it: they count as a folder of
their own, above the backends. Tools and tests are outside the reader and
are not checked.

    include_check.py SOURCE_TREE   the tree's own includes
    include_check.py --self-test   the check finds what it is for
"""

import pathlib
import re
import sys
import tempfile

# Top first; folders on one line may include each other's files, as long
# as no chain of includes comes back.
LAYERS = [
    ["driver"],
    ["viewer"],
    ["graphics", "archive", "music", "pretend_dos"],
    ["platform", "common"],
]
# The backend factory and the two ways it reaches the window's backend.
ASSEMBLERS = {
    "platform/make_backend.cpp": "platform (backends' factory)",
    "platform/sdl_linked.cpp": "platform (backends' factory)",
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LAYER_OF = {folder: depth for depth, line in enumerate(LAYERS) for folder in line}


def folder_of(path):
    return str(pathlib.PurePosixPath(path).parent)


def includes(tree):
    """(file, its node, the node it includes, the included file) for every include of the reader's files."""
    for top in LAYER_OF:
        for source in sorted((tree / top).rglob("*")):
            if source.suffix not in (".h", ".cpp") or not source.is_file():
                continue
            name = source.relative_to(tree).as_posix()
            node = ASSEMBLERS.get(name, folder_of(name))
            for included in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
                if included.split("/")[0] in LAYER_OF:
                    yield name, node, folder_of(included), included


def cycle_from(start, edges):
    """A chain of folders from start back to start, or None."""
    path, seen = [start], set()

    def walk(node):
        for next_node in sorted(edges.get(node, ())):
            if next_node == start:
                return True
            if next_node not in seen:
                seen.add(next_node)
                path.append(next_node)
                if walk(next_node):
                    return True
                path.pop()
        return False

    return path + [start] if walk(start) else None


def problems(tree):
    found, edges, why = [], {}, {}
    for name, node, target, included in includes(tree):
        own, other = name.split("/")[0], included.split("/")[0]
        if LAYER_OF[other] < LAYER_OF[own]:
            found.append(f"{name}: includes {included}, from {other}/, which stands above {own}/")
        if target != node:
            edges.setdefault(node, set()).add(target)
            why.setdefault((node, target), f"{name} includes {included}")
    reported = set()
    for start in sorted(edges):
        chain = cycle_from(start, edges)
        if chain and frozenset(chain) not in reported:
            reported.add(frozenset(chain))
            steps = "; ".join(why[(a, b)] for a, b in zip(chain, chain[1:]))
            found.append(f"{' -> '.join(chain)}: the folders include each other ({steps})")
    return found


def self_test():
    cases = [
        ("a file that includes a folder above its own",
         {"platform/memory.h": '#include "viewer/page.h"\n', "viewer/page.h": ""}, "stands above"),
        ("two folders of one layer that include each other",
         {"music/tune.h": '#include "graphics/screen.h"\n', "graphics/screen.h": '#include "music/tune.h"\n'},
         "include each other"),
        ("a folder and its own subfolder that include each other",
         {"platform/platform.h": '#include "platform/sound/sink.h"\n',
          "platform/sound/kit.h": '#include "platform/platform.h"\n', "platform/sound/sink.h": ""},
         "include each other"),
        ("includes that point downwards only",
         {"viewer/page.h": '#include "platform/platform.h"\n', "platform/platform.h": "",
          "platform/make_backend.cpp": '#include "platform/sdl/backend.h"\n',
          "platform/sdl/backend.h": '#include "platform/platform.h"\n'}, None),
    ]
    failed = 0
    for what, files, expected in cases:
        with tempfile.TemporaryDirectory() as folder:
            tree = pathlib.Path(folder)
            for name, text in files.items():
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                (tree / name).write_text(text)
            found = problems(tree)
        if expected is None and found or expected is not None and not any(expected in f for f in found):
            print(f"self-test: {what}: found {found or 'nothing'}")
            failed += 1
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(pathlib.Path(argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
