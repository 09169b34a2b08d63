#!/usr/bin/env python3
"""The OS header check on a small tree: where an OS header may be included and
where it is reported."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "os_header_check.py")

# path -> text; the offenders are the ones listed in EXPECTED.
FIXTURE = {
    "platform/socket.cc": "#include <sys/socket.h>\n#include <unistd.h>\n",
    "toolkit/x11_support.cc": "#include <X11/Xlib.h>\n",
    "emulator/daemon.cc": "#include <poll.h>\n",
    "client/update/tests/server.cc": "#include <netinet/in.h>\n",
    "service/testing/fake.h": "#include <pwd.h>\n",
    "build/CMakeCache.txt": "",
    "build/generated.cc": "#include <unistd.h>\n",
    "client/update/net.cc": (
        "// #include <unistd.h> in a comment names no header\n"
        "#include <cstdio>\n"
        "#include <sys/socket.h>\n"
        "#include <openssl/ssl.h>\n"
        "  #  include <Windows.h>\n"
        "#include \"platform/process.h\"\n"
    ),
    "toolkit/window.cc": "#include <cairo.h>\n#include <poll.h>\n",
    "service/session.h": "#pragma once\n#include <signal.h>\n#include <csignal>\n",
    # Windows: its headers in the Win32 files only, <windows.h> only through
    # the one private header, and that header only in Win32 files.
    "platform/win/windows_api.h": "#include <windows.h>\n#include <winsock2.h>\n",
    "platform/process_win.cc": (
        '#include "platform/win/windows_api.h"\n#include <tlhelp32.h>\n#include <Windows.h>\n'
    ),
    "platform/process.cc": "#include <unistd.h>\n#include <shlobj.h>\n",
    "toolkit/win/direct2d_backend.cc": '#include "platform/win/windows_api.h"\n#include <d2d1.h>\n',
    "common/bridge/drive.cc": '#include "platform/win/windows_api.h"\n',
    # The Linux-only libraries in their own backends only.
    "toolkit/fonts.cc": "#include <fontconfig/fontconfig.h>\n#include <pango/pangofc-fontmap.h>\n",
    "toolkit/paint_context.cc": (
        "#include <pango/pangocairo.h>\n#include <pango/pangofc-fontmap.h>\n#include <glib.h>\n"
    ),
    "toolkit/glib_pump.cc": "#include <glib.h>\n#include <SDL.h>\n",
    "platform/service_manager_win.cc": "#include <systemd/sd-daemon.h>\n",
    "platform/systemd_service_manager.cc": "#include <systemd/sd-daemon.h>\n",
    "client/resources/fonts/tests/fonts_test.cc": "#include <fontconfig/fontconfig.h>\n",
}

EXPECTED = [
    "client/update/net.cc:3: <sys/socket.h>",
    "client/update/net.cc:5: <Windows.h>",
    "common/bridge/drive.cc:1: <platform/win/windows_api.h>",
    "platform/process.cc:2: <shlobj.h>",
    "platform/process_win.cc:3: <Windows.h>",
    "platform/service_manager_win.cc:1: <systemd/sd-daemon.h>",
    "service/session.h:2: <signal.h>",
    "toolkit/glib_pump.cc:2: <SDL.h>",
    "toolkit/paint_context.cc:2: <pango/pangofc-fontmap.h>",
    "toolkit/paint_context.cc:3: <glib.h>",
    "toolkit/window.cc:2: <poll.h>",
]


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class OsHeaderCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        for relative, text in FIXTURE.items():
            path = os.path.join(self.root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)

    def tearDown(self):
        self.folder.cleanup()

    def test_reports_each_include_outside_the_allowed_places(self):
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        reported = [line.split(">")[0] + ">" for line in result.stdout.splitlines()]
        self.assertEqual(reported, EXPECTED)

    def test_passes_once_the_offenders_are_gone(self):
        for relative in ("client/update/net.cc", "toolkit/window.cc", "service/session.h",
                         "common/bridge/drive.cc", "platform/process.cc",
                         "platform/process_win.cc", "platform/service_manager_win.cc",
                         "toolkit/glib_pump.cc", "toolkit/paint_context.cc"):
            os.remove(os.path.join(self.root, relative))
        result = run_check(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
