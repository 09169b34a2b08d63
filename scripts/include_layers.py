#!/usr/bin/env python3
"""Counts the project's own include edges between folders and fails when one
leads where README.md's map of the folders does not allow: each folder may
include only from itself and from the folders of its "may use" column. The
map reaches below the top level where the README's rules do (the client's
folders, the parts of common/).

    include_layers.py [--root DIR] [--report]

Product code only: tests/, testing/ and the fuzz and bench folders are the
programs' users and may include what they test; they are not checked.
"""
import argparse
import collections
import os
import sys

from source_tree import includes, is_test_code, source_files

# The client's topic folders: the window's spine and the folders that add
# their members to it use each other and everything below them.
CLIENT_TOPIC = ("client", "common", "toolkit", "platform")

# Folder -> the folders it may include from, besides itself. A file belongs to
# the longest folder named here that holds it; naming a folder allows every
# folder below it.
MAY_USE = {
    "platform": (),
    "toolkit": ("platform",),
    "common/bridge": ("platform",),
    "common/install": ("platform",),
    "common/passwords": (),
    "emulator": ("common/bridge", "platform"),
    "client/shell": CLIENT_TOPIC,
    "client/drive": CLIENT_TOPIC,
    "client/security": CLIENT_TOPIC,
    "client/fingerprint": CLIENT_TOPIC,
    "client/popups": CLIENT_TOPIC,
    "client/update": CLIENT_TOPIC,
    "client/presentation": ("toolkit", "platform"),
    "client/resources": ("toolkit", "platform"),
    "service": ("common", "platform"),
    "cli": ("common", "platform"),
    "tools": ("client", "toolkit", "platform"),
}

TOPS = {folder.split("/", 1)[0] for folder in MAY_USE}


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def folder_of(path):
    """The mapped folder that holds `path`; for a path the map does not reach,
    its folder (the top level with the next part, when there is one)."""
    named = [folder for folder in MAY_USE if under(path, folder)]
    if named:
        return max(named, key=len)
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def allowed(source, target):
    return target == source or any(under(target, folder) for folder in MAY_USE[source])


def scan(root):
    """(edges between folders with their counts, product files in no mapped folder)."""
    found = collections.Counter()
    unmapped = []
    for rel in source_files(root):
        if rel.split("/", 1)[0] not in TOPS or is_test_code(rel):
            continue
        source = folder_of(rel)
        if source not in MAY_USE:
            unmapped.append(rel)
            continue
        for _, target, quoted in includes(root, rel):
            if not quoted or target.split("/", 1)[0] not in TOPS:
                continue
            to = folder_of(target)
            if to != source:
                found[(source, to)] += 1
    return found, unmapped


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--report", action="store_true", help="print every edge with its count")
    args = parser.parse_args()
    found, unmapped = scan(os.path.abspath(args.root))
    wrong = {edge: n for edge, n in found.items() if not allowed(*edge)}
    if args.report:
        for (source, target), n in sorted(found.items()):
            print(f"{source} -> {target}: {n}")
    print(f"{sum(found.values())} include lines over {len(found)} folder pairs; "
          f"{len(wrong)} pairs lead where the map does not allow")
    for (source, target), n in sorted(wrong.items()):
        uses = ", ".join(MAY_USE[source]) or "nothing"
        print(f"  {source} -> {target}: {n} ({source} may use {uses})")
    for rel in unmapped:
        print(f"  {rel}: its folder is not in the map (MAY_USE)")
    return 1 if wrong or unmapped else 0


if __name__ == "__main__":
    sys.exit(main())
