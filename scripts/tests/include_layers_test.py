#!/usr/bin/env python3
"""The include check on a small tree: which includes between folders the map
allows, below the top level too, and which it reports."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include_layers.py")

ALLOWED = {
    "toolkit/window.cc": '#include "platform/message_loop.h"\n',
    # The client's topic folders use each other.
    "client/drive/list.cc": '#include "client/shell/main_window.h"\n',
    "client/shell/main_window.cc": '#include "client/drive/list.h"\n#include "common/bridge/api.h"\n',
    "client/presentation/dresser.cc": '#include "toolkit/control.h"\n',
    "service/watch.cc": '#include "common/install/paths.h"\n',
    # Test code and libraries named in quotes are not counted.
    "client/presentation/tests/dresser_test.cc": '#include "client/shell/main_window.h"\n',
    "toolkit/png.cc": '#include "png.h"\n',
}

WRONG = {
    "client/presentation/text.cc": '#include "client/shell/main_window.h"\n',
    "client/resources/skin.cc": '#include "common/bridge/api.h"\n',
    "common/passwords/rule.cc": '#include "platform/text.h"\n',
    "service/tray.cc": '#include "toolkit/window.h"\n',
    "platform/loop.cc": '#include "toolkit/window.h"\n',
}


def write_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)


class IncludeLayersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def test_the_maps_edges_pass(self):
        write_tree(self.root, ALLOWED)
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_edge_the_map_does_not_allow_is_reported(self):
        write_tree(self.root, {**ALLOWED, **WRONG})
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        reported = sorted(line.split(":")[0].strip() for line in result.stdout.splitlines()
                          if line.startswith("  "))
        self.assertEqual(reported, [
            "client/presentation -> client/shell",
            "client/resources -> common/bridge",
            "common/passwords -> platform",
            "platform -> toolkit",
            "service -> toolkit",
        ])

    def test_a_product_folder_outside_the_map_fails(self):
        write_tree(self.root, {"client/widgets/dial.cc": '#include "toolkit/control.h"\n'})
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("client/widgets/dial.cc: its folder is not in the map", result.stdout)


if __name__ == "__main__":
    unittest.main()
