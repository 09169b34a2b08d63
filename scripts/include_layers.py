#!/usr/bin/env python3
"""Counts the project's own include edges between top-level folders and fails
when one runs upwards or sideways: a folder may include only from its own
layer's folders below it, never from one of the same layer or above.

    include_layers.py [--root DIR] [--report]

Product code only: tests/, testing/ and the fuzz and bench folders are the
programs' users and may include what they test; they are not checked.
"""
import argparse
import collections
import os
import re
import sys

# Lower number, lower layer. A folder may include from a lower layer and from
# itself. common/ is counted per child (common/bridge, common/install).
LAYERS = {
    "platform": 0,
    "toolkit": 1,
    "common": 1,
    "emulator": 2,
    "client": 3,
    "service": 3,
    "cli": 3,
    "tools": 4,
}
SUPPORT_DIRS = {"tests", "testing"}
SKIPPED_TOP = {"bench", "fuzz", "build", "scripts", "cmake", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def top_of(path):
    return path.split("/", 1)[0]


def is_support(path):
    return any(part in SUPPORT_DIRS for part in path.split("/")[:-1])


def edges(root):
    found = collections.Counter()
    for directory, subdirs, files in os.walk(root):
        rel_dir = os.path.relpath(directory, root)
        subdirs[:] = sorted(d for d in subdirs
                            if not (rel_dir == "." and (d in SKIPPED_TOP or d.startswith("build"))))
        for name in files:
            if not name.endswith((".cc", ".h")):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if top_of(rel) not in LAYERS or is_support(rel):
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if top_of(target) in LAYERS and top_of(target) != top_of(rel):
                        found[(top_of(rel), top_of(target))] += 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--report", action="store_true", help="print every edge with its count")
    args = parser.parse_args()
    found = edges(os.path.abspath(args.root))
    wrong = {edge: n for edge, n in found.items() if LAYERS[edge[1]] >= LAYERS[edge[0]]}
    if args.report:
        for (source, target), n in sorted(found.items()):
            print(f"{source} -> {target}: {n}")
    print(f"{sum(found.values())} include lines over {len(found)} folder pairs; "
          f"{len(wrong)} pairs run upwards or sideways")
    for (source, target), n in sorted(wrong.items()):
        print(f"  {source} -> {target}: {n} (layer {LAYERS[source]} -> {LAYERS[target]})")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
