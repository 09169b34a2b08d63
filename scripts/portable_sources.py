#!/usr/bin/env python3
"""Lists the source files that must compile for Windows as they are: every
.cc file the OS header check holds to be free of the OS (not in platform/,
the emulator, tests, fuzz targets or benchmarks, nor a backend of the
toolkit), one path relative to ROOT per line.

    portable_sources.py ROOT
"""

import os
import sys

from os_header_check import LINUX_LIBRARIES, in_backend, is_exempt
from source_tree import source_files


def is_backend(relative):
    return any(in_backend(relative, files) for _, files in LINUX_LIBRARIES.values())


def portable_sources(root):
    return [relative for relative in source_files(root)
            if relative.endswith(".cc") and not is_exempt(relative) and not is_backend(relative)]


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    for relative in portable_sources(root):
        print(relative)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
