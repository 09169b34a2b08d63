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
import sys

from source_tree import includes, is_test_code, source_files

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


def top_of(path):
    return path.split("/", 1)[0]


def edges(root):
    found = collections.Counter()
    for rel in source_files(root):
        if top_of(rel) not in LAYERS or is_test_code(rel):
            continue
        for _, target, quoted in includes(root, rel):
            if quoted and top_of(target) in LAYERS and top_of(target) != top_of(rel):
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
