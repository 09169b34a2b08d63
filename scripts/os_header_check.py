#!/usr/bin/env python3
"""Reports every operating-system header included above the platform layer.

Only platform/, the toolkit's window-system backends, the drive emulator, the
fuzz targets, the benchmarks and test code may include one: everything else
reaches the operating system through platform/. Each offending include is
printed as file:line; the exit status is 1 when there is any.

    os_header_check.py [ROOT]
"""

import os
import sys

from source_tree import includes, is_test_code, source_files

# Folders (relative to the root) whose files may include OS headers.
ALLOWED_FOLDERS = ("platform", "emulator", "fuzz", "bench")
# The toolkit's backends: the SDL window, the X11 details beneath it and the
# GLib main context pumped from the toolkit's loop.
ALLOWED_FILES = {
    "toolkit/sdl_backend.cc",
    "toolkit/sdl_library.cc",
    "toolkit/sdl_library.h",
    "toolkit/x11_support.cc",
    "toolkit/x11_support.h",
    "toolkit/glib_pump.cc",
    "toolkit/glib_pump.h",
}

# POSIX, Linux, glibc and window-system headers. The C and C++ standard
# libraries and the libraries the code builds on (OpenSSL, cairo, pango, ...)
# are not among them.
OS_HEADER_PREFIXES = (
    "sys/", "arpa/", "net/", "netinet/", "linux/", "asm/", "bits/", "gnu/",
    "systemd/", "X11/", "xcb/", "wayland-",
)
OS_HEADERS = {
    "aio.h", "cpio.h", "dirent.h", "dlfcn.h", "elf.h", "endian.h", "err.h",
    "execinfo.h", "fcntl.h", "fnmatch.h", "ftw.h", "getopt.h", "glob.h", "grp.h",
    "ifaddrs.h", "langinfo.h", "libgen.h", "libudev.h", "link.h", "malloc.h",
    "mntent.h", "mqueue.h", "netdb.h", "paths.h", "poll.h", "pthread.h", "pty.h",
    "pwd.h", "regex.h", "sched.h", "search.h", "semaphore.h", "shadow.h",
    "signal.h", "spawn.h", "strings.h", "syslog.h", "tar.h", "termios.h",
    "ucontext.h", "ulimit.h", "unistd.h", "utime.h", "utmp.h", "utmpx.h",
    "wordexp.h",
    # Windows
    "windows.h", "winsock2.h", "ws2tcpip.h", "shlobj.h", "shellapi.h",
    "tchar.h", "io.h", "direct.h", "winbase.h", "winuser.h", "dbt.h",
    "setupapi.h", "tlhelp32.h", "wtsapi32.h", "userenv.h",
}

def is_os_header(name):
    if name.lower() in OS_HEADERS:
        return True
    return name.startswith(OS_HEADER_PREFIXES)


def is_exempt(relative):
    if relative.split("/")[0] in ALLOWED_FOLDERS or is_test_code(relative):
        return True
    return relative in ALLOWED_FILES


def offenders(root):
    """(relative path, line number, header) of each include outside the allowed places."""
    found = []
    for relative in source_files(root):
        if is_exempt(relative):
            continue
        for number, header, _ in includes(root, relative):
            if is_os_header(header):
                found.append((relative, number, header))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    if not os.path.isdir(root):
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    found = offenders(root)
    for relative, number, header in found:
        print(f"{relative}:{number}: <{header}> is an OS header; use platform/ instead")
    if found:
        print(f"{len(found)} OS header include(s) outside platform/", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
