"""The project's own source files and the includes they make, for the checks
of the source tree (os_header_check.py, include_layers.py)."""

import os
import re

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp")
# Folders of this name at any depth hold test code.
TEST_FOLDER_NAMES = {"tests", "testing"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_build_or_hidden(folder, name):
    if name.startswith("."):
        return True
    return os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))


def is_test_code(relative):
    return any(part in TEST_FOLDER_NAMES for part in relative.split("/")[:-1])


def source_files(root):
    """Each source file below `root` as a '/'-separated path relative to it, in
    a stable order, past hidden folders and build trees."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not is_build_or_hidden(folder, d))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes(root, relative):
    """(line number, header, whether it was named in quotes) of each include
    line of the file."""
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(2), match.group(1) == '"'
