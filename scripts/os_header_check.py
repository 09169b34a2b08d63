#!/usr/bin/env python3
"""Reports every operating-system header included where it does not belong.

- OS headers (POSIX, Linux, window-system, Windows): only in platform/, the
  toolkit's window-system backends, the drive emulator, the fuzz targets, the
  benchmarks and test code; everything else reaches the operating system
  through platform/.
- Windows headers, also there: only in the Win32 files (a `win/` folder, or a
  name ending in `_win`) of platform/ and the toolkit, and <windows.h> (with
  Winsock, which brings it) only through platform/win/windows_api.h, the one
  header that tames its macros; that header itself only in Win32 files.
- The Linux-only libraries (fontconfig, gdk-pixbuf, ATK, GLib, SDL, X11,
  systemd): only in the backend files that wrap each of them, so that the rest
  builds for Windows.

Each offending include is printed as file:line; the exit status is 1 when
there is any.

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
POSIX_HEADERS = {
    "aio.h", "cpio.h", "dirent.h", "dlfcn.h", "elf.h", "endian.h", "err.h",
    "execinfo.h", "fcntl.h", "fnmatch.h", "ftw.h", "getopt.h", "glob.h", "grp.h",
    "ifaddrs.h", "langinfo.h", "libgen.h", "libudev.h", "link.h", "malloc.h",
    "mntent.h", "mqueue.h", "netdb.h", "paths.h", "poll.h", "pthread.h", "pty.h",
    "pwd.h", "regex.h", "sched.h", "search.h", "semaphore.h", "shadow.h",
    "signal.h", "spawn.h", "strings.h", "syslog.h", "tar.h", "termios.h",
    "ucontext.h", "ulimit.h", "unistd.h", "utime.h", "utmp.h", "utmpx.h",
    "wordexp.h",
}
# Headers that bring in <windows.h> itself.
WINDOWS_ROOT_HEADERS = {"windows.h", "winsock2.h", "ws2tcpip.h"}
WINDOWS_HEADERS = WINDOWS_ROOT_HEADERS | {
    "accctrl.h", "aclapi.h", "bcrypt.h", "combaseapi.h", "commctrl.h", "d2d1.h",
    "d2d1_1.h", "dbt.h", "dbghelp.h", "direct.h", "dwrite.h", "fileapi.h",
    "handleapi.h", "initguid.h", "io.h", "knownfolders.h", "lmcons.h", "ntstatus.h",
    "objbase.h", "processthreadsapi.h", "psapi.h", "sddl.h", "securitybaseapi.h",
    "setupapi.h", "shellapi.h", "shlobj.h", "shlwapi.h", "synchapi.h", "tchar.h",
    "tlhelp32.h", "userenv.h", "versionhelpers.h", "winbase.h", "wincodec.h",
    "wincrypt.h", "winerror.h", "winhttp.h", "winioctl.h", "winnls.h", "winsvc.h",
    "winternl.h", "winuser.h", "wtsapi32.h", "wtypes.h",
}
OS_HEADERS = POSIX_HEADERS | WINDOWS_HEADERS

# The one header through which <windows.h> comes in.
WINDOWS_API_HEADER = "platform/win/windows_api.h"
# Folders whose Win32 files may include Windows headers.
WIN32_FOLDERS = ("platform", "toolkit")

# Each Linux-only library: how its headers are named, and the files that wrap
# it (a folder name ending in "/" stands for the files below it). Test code
# and the folders above may use them too.
LINUX_LIBRARIES = {
    "fontconfig": (("fontconfig/", "pango/pangofc"), {"toolkit/fonts.cc"}),
    "gdk-pixbuf": (("gdk-pixbuf/",), {"toolkit/resources.cc"}),
    "ATK": (("atk/", "atk-bridge.h"),
            {"toolkit/accessibility.cc", "toolkit/accessible_object.cc",
             "toolkit/accessible_object.h"}),
    "GLib": (("glib.h", "glib/", "glib-object.h", "gobject/", "gio/"),
             {"toolkit/glib_pump.cc", "toolkit/glib_pump.h"}),
    "SDL": (("SDL.h", "SDL_", "SDL2/"),
            {"toolkit/sdl_backend.cc", "toolkit/sdl_library.cc", "toolkit/sdl_library.h"}),
    "X11": (("X11/",), {"toolkit/x11_support.cc", "toolkit/x11_support.h"}),
    "systemd": (("systemd/",), {"platform/"}),
}


def is_os_header(name):
    if name.lower() in OS_HEADERS:
        return True
    return name.startswith(OS_HEADER_PREFIXES)


def is_windows_header(name):
    return name.lower() in WINDOWS_HEADERS


def linux_library(name):
    for library, (prefixes, _) in LINUX_LIBRARIES.items():
        if name.startswith(prefixes):
            return library
    return None


def is_exempt(relative):
    if relative.split("/")[0] in ALLOWED_FOLDERS or is_test_code(relative):
        return True
    # The toolkit's Win32 backends are its backends too.
    return relative in ALLOWED_FILES or is_win32_file(relative)


def is_win32_file(relative):
    parts = relative.split("/")
    if parts[0] not in WIN32_FOLDERS:
        return False
    stem = os.path.splitext(parts[-1])[0]
    return "win" in parts[1:-1] or stem.endswith("_win")


def in_backend(relative, files):
    return any(relative == f or (f.endswith("/") and relative.startswith(f)) for f in files)


def is_exempt_from_win32_rules(relative):
    # Test code, the emulator (the bridge library's stand-in) and the fuzz
    # targets and benchmarks are not part of the system's layers.
    return relative.split("/")[0] in ("emulator", "fuzz", "bench") or is_test_code(relative)


def problem(relative, header, quoted):
    """Why including `header` in `relative` is wrong, or None."""
    if quoted:
        if header == WINDOWS_API_HEADER and not (
                is_win32_file(relative) or is_exempt_from_win32_rules(relative)):
            return "is the Win32 files' own header; use platform/ instead"
        return None
    library = linux_library(header)
    if library and not is_exempt_from_win32_rules(relative):
        if not in_backend(relative, LINUX_LIBRARIES[library][1]) or is_win32_file(relative):
            return f"is a {library} header; only its backend may include it"
    if not is_os_header(header):
        return None
    if not is_exempt(relative):
        return "is an OS header; use platform/ instead"
    if is_windows_header(header) and not is_exempt_from_win32_rules(relative):
        if not is_win32_file(relative):
            return "is a Windows header; only the Win32 files of platform/ may include it"
        if header.lower() in WINDOWS_ROOT_HEADERS and relative != WINDOWS_API_HEADER:
            return f"comes in only through \"{WINDOWS_API_HEADER}\""
    return None


def offenders(root):
    """(relative path, line number, header, why) of each include that is out of place."""
    found = []
    for relative in source_files(root):
        for number, header, quoted in includes(root, relative):
            why = problem(relative, header, quoted)
            if why:
                found.append((relative, number, header, why))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    if not os.path.isdir(root):
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    found = offenders(root)
    for relative, number, header, why in found:
        print(f"{relative}:{number}: <{header}> {why}")
    if found:
        print(f"{len(found)} include(s) out of place", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
