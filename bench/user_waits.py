#!/usr/bin/env python3
"""What the user waits for and what the client weighs, on the real programs.

Runs the client (ORLUSSD), the watch service (ORLUSSDServer --foreground) and
the drive emulator of a build on a private Xvfb, and prints:

  plug-in -> unlock page   a locked drive plugged in while the service runs,
                           until the client shows its unlock page on screen
  password -> home page    Enter on the right password, until the home page
  first frame (window)     the client's start until its first frame is on the
                           screen of a real SDL window (a locked drive waits)
  start-up (headless)      the client's start until its first page, headless
  resident on home page    Rss and Pss from /proc/PID/smaps_rollup, with the
                           largest mappings
  soak                     unplug, plug in, unlock, over and over for a bounded
                           time; the resident size at each round

Each timing is the median of several runs with its spread (min..max and the
quartiles). Benchmarks print figures; they never fail a build.

  bench/user_waits.py [--build build] [--runs 9] [--reenumerate-ms 300]
                      [--soak-seconds 120] [--only plug,first,headless,soak]
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PAGE_HOME = 1
PAGE_UNLOCK_PWD = 5
PAGE_DISCONNECTED = 0
PASSWORD = "bench1234"


def now():
    return time.monotonic()


def wait_until(condition, limit=20.0, step=0.002):
    deadline = now() + limit
    while now() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


class XServer:
    """A private Xvfb with a black root, and a look at its screen's pixels."""

    def __init__(self, width=1024, height=768):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-br", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height
        self._open_pixels()

    def _open_pixels(self):
        self.xlib = None
        name = ctypes.util.find_library("X11")
        if not name:
            return
        x = ctypes.CDLL(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(self.display.encode())
        if not self.dpy:
            return
        self.root = x.XDefaultRootWindow(self.dpy)
        self.xlib = x

    def pixel(self, px, py):
        """The screen's pixel at (px, py) as 0xRRGGBB, or None without Xlib."""
        if not self.xlib:
            return None
        image = self.xlib.XGetImage(self.dpy, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        # XImage: int width, height, xoffset, format; char* data.
        data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_uint32))[0] & 0xFFFFFF
        self.xlib.XFree(data)
        self.xlib.XFree(image)
        return value

    def drawn_at_centre(self):
        """True once the screen's centre shows something other than the black root."""
        value = self.pixel(self.width // 2, self.height // 2)
        return value is None or value != 0

    def close(self):
        if self.xlib and self.dpy:
            self.xlib.XCloseDisplay(self.dpy)
        self.proc.terminate()
        self.proc.wait()


class Session:
    """The folder of one run: the emulator's state, the client's runtime
    folder (its one-per-session lock), its dump, trace and language folder."""

    def __init__(self, build, xserver, reenumerate_ms):
        self.build = build
        self.bin = os.path.join(build, "bin")
        self.xserver = xserver
        self.dir = tempfile.mkdtemp(prefix="orlu-bench-waits-")
        self.sim_dir = os.path.join(self.dir, "sim")
        os.makedirs(self.sim_dir)
        lang = os.path.join(self.dir, "language")
        os.makedirs(lang)
        installed = os.path.join(self.bin, "language")
        for name in os.listdir(installed):
            if name.endswith(".ini") and name != "ModeConfig.ini":
                shutil.copy(os.path.join(installed, name), lang)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": xserver.display,
            "ORLUSSD_BACKEND": "sdl",
            "ORLUSSD_LANG": "English.ini",
            "ORLUSSD_LANGUAGE_DIR": lang,
            "ORLUSSD_UI_DUMP": os.path.join(self.dir, "tree.json"),
            "ORLUSSD_TRACE": os.path.join(self.dir, "trace.txt"),
            "XDG_RUNTIME_DIR": self.dir,
            "DRIVESIM_DIR": self.sim_dir,
        })
        self.env.pop("ORLU_LETTER_MAP", None)
        self.env.pop("ORLUSSD_SNAPSHOT_DIR", None)
        self.service = None
        self.client = None
        self.sim("start")
        self.sim("reenumerate-delay", str(reenumerate_ms))

    def sim(self, *args):
        result = subprocess.run([os.path.join(self.bin, "drivesim"), *args], env=self.env,
                                capture_output=True, text=True, check=True)
        return result.stdout.strip()

    def start_service(self):
        log = open(os.path.join(self.dir, "service.log"), "ab")
        self.service = subprocess.Popen([os.path.join(self.bin, "ORLUSSDServer"), "--foreground"],
                                        env=self.env, stdout=log, stderr=log)

    def start_client(self, backend="sdl", instrumented=True):
        env = dict(self.env, ORLUSSD_BACKEND=backend)
        if not instrumented:
            env.pop("ORLUSSD_UI_DUMP")
            env.pop("ORLUSSD_TRACE")
        log = open(os.path.join(self.dir, "client.log"), "ab")
        self.client = subprocess.Popen([os.path.join(self.bin, "ORLUSSD")], env=env, stdout=log,
                                       stderr=log)
        return self.client

    def client_pid(self):
        """The client holding this session's lock (one the service started, say)."""
        try:
            with open(os.path.join(self.dir, "ORLUSSD.lock")) as f:
                pid = int(f.read().strip() or 0)
        except (OSError, ValueError):
            return None
        if pid <= 1 or not os.path.exists(f"/proc/{pid}"):
            return None
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return None
        except OSError:
            return None
        return pid

    def dump(self):
        try:
            with open(self.env["ORLUSSD_UI_DUMP"]) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def shown_page(self):
        tree = self.dump()
        if not tree or tree.get("window") != "ORLUSSD":
            return None
        for root in tree.get("controls", []):
            tab = find_control(root, "TabMain")
            if tab:
                return tab.get("current")
        return None

    def window_shown(self):
        """What the dump shows on top, for a message when a page does not come."""
        tree = self.dump()
        if not tree:
            return "no dump"
        return f"window {tree.get('window')}, page {self.shown_page()}"

    def control_centre(self, name):
        tree = self.dump()
        for root in (tree or {}).get("controls", []):
            control = find_control(root, name)
            if control and control.get("visible"):
                r = control["rect"]
                return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2
        return None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={"DISPLAY": self.xserver.display}, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def type_password(self):
        centre = wait_until(lambda: self.control_centre("login_edit"), 10)
        if not centre:
            raise RuntimeError("no password field")
        self.xdotool("mousemove", str(centre[0]), str(centre[1]), "click", "1")
        self.xdotool("type", "--delay", "5", PASSWORD)

    def end_client(self):
        pid = self.client_pid()
        if self.client:
            self.client.terminate()
            try:
                self.client.wait(5)
            except subprocess.TimeoutExpired:
                self.client.kill()
                self.client.wait()
            self.client = None
        elif pid:
            os.kill(pid, signal.SIGTERM)
            if not wait_until(lambda: self.client_pid() is None, 5, 0.01):
                os.kill(pid, signal.SIGKILL)
        try:
            os.unlink(self.env["ORLUSSD_UI_DUMP"])
        except OSError:
            pass

    def close(self):
        self.end_client()
        if self.service:
            self.service.terminate()
            self.service.wait()
        subprocess.run([os.path.join(self.bin, "drivesim"), "stop"], env=self.env,
                       capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def find_control(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        found = find_control(child, name)
        if found:
            return found
    return None


def memory(pid):
    """Rss and Pss in kB from smaps_rollup, and the largest mappings by Rss."""
    rollup = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[-1] == "kB":
                rollup[parts[0].rstrip(":")] = int(parts[1])
    by_mapping = {}
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if "-" in head[0] and not head[0].endswith(":"):
                current = os.path.basename(head[5]) if len(head) >= 6 else "[anon]"
            elif head[0] == "Rss:":
                by_mapping[current] = by_mapping.get(current, 0) + int(head[1])
    largest = sorted(by_mapping.items(), key=lambda kv: -kv[1])[:8]
    return rollup.get("Rss", 0), rollup.get("Pss", 0), largest


def spread(values, unit="ms"):
    if not values:
        return "no runs"
    values = sorted(values)
    q = (statistics.quantiles(values, n=4, method="inclusive") if len(values) >= 2
         else [values[0]] * 3)
    return (f"median {statistics.median(values):.0f} {unit} (n={len(values)}, "
            f"min {values[0]:.0f}, q1 {q[0]:.0f}, q3 {q[2]:.0f}, max {values[-1]:.0f})")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def bench_plug_in(args, xserver, results):
    """The service runs; a locked drive is plugged in; the client comes up on
    the unlock page; Enter on the right password; the home page."""
    plug, launched, password, rss, pss = [], [], [], [], []
    largest = None
    session = Session(args.build, xserver, args.reenumerate_ms)
    try:
        session.start_service()
        drive = None
        for run in range(args.runs):
            # The service counts a drive only after a tick without one; the
            # pause also spreads the plug-in over the phase of its tick.
            time.sleep(1.2 + random.random())
            start = now()
            if drive is None:
                drive = session.sim("attach", "--password", PASSWORD, "--letter", "E")
            else:
                session.sim("attach", drive)
            # The client's lock names it as soon as its start-up takes the
            # session: the service's share of the wait ends there.
            started = []

            def unlock_page_on_screen():
                if not started and session.client_pid():
                    started.append(now())
                return session.shown_page() == PAGE_UNLOCK_PWD and xserver.drawn_at_centre()

            if not wait_until(unlock_page_on_screen, 20):
                print(f"  run {run}: the unlock page did not come ({session.window_shown()})",
                      file=sys.stderr)
                break
            plug.append((now() - start) * 1000)
            if started:
                launched.append((started[0] - start) * 1000)

            session.type_password()
            start = now()
            session.xdotool("key", "Return")
            if not wait_until(lambda: session.shown_page() == PAGE_HOME, 20):
                print(f"  run {run}: the home page did not come ({session.window_shown()})",
                      file=sys.stderr)
                break
            password.append((now() - start) * 1000)

            time.sleep(1.0)  # the capacity refresh and the first idle rounds
            pid = session.client_pid()
            if pid:
                r, p, largest = memory(pid)
                rss.append(r / 1024)
                pss.append(p / 1024)
            session.end_client()
            session.sim("detach")
    finally:
        session.close()
    results["plug-in -> unlock page"] = spread(plug)
    results["  of which plug-in -> client started by the service"] = spread(launched)
    results["password -> home page"] = spread(password)
    results["resident on home page (Rss)"] = spread(rss, "MB")
    results["resident on home page (Pss)"] = spread(pss, "MB")
    if largest:
        results["largest mappings (kB Rss, last run)"] = ", ".join(
            f"{name} {kb}" for name, kb in largest)


def bench_first_frame(args, xserver, results):
    """The client started by hand with a locked drive attached: its start until
    the first frame of a real window is on the screen. The frame is timed on a
    client as a user runs it (no control tree dump, no trace: they are this
    benchmark's instruments); the unlock page, which only the dump can tell,
    on a second start right after."""
    frames, pages = [], []
    session = Session(args.build, xserver, args.reenumerate_ms)
    try:
        session.sim("attach", "--password", PASSWORD, "--letter", "E")
        for run in range(args.runs + 2):
            time.sleep(0.3)
            start = now()
            session.start_client("sdl", instrumented=False)
            drawn = wait_until(xserver.drawn_at_centre, 20, 0.001)
            frame = now() - start
            session.end_client()
            time.sleep(0.3)
            start = now()
            session.start_client("sdl")
            page = wait_until(lambda: session.shown_page() == PAGE_UNLOCK_PWD, 20, 0.001)
            page_time = now() - start
            session.end_client()
            if not drawn or not page:
                print(f"  run {run}: no frame", file=sys.stderr)
                continue
            if run >= 2:  # two warm-up runs fill the page cache
                frames.append(frame * 1000)
                pages.append(page_time * 1000)
    finally:
        session.close()
    results["start -> first frame on screen (SDL window)"] = spread(frames)
    results["start -> unlock page in the dump (SDL window)"] = spread(pages)


def bench_headless(args, results):
    """The client's start until its first page, headless (client_first_page)."""
    program = os.path.join(args.build, "bin", "client_first_page")
    if not os.access(program, os.X_OK):
        results["start-up (headless)"] = "client_first_page not built"
        return
    sim_dir = tempfile.mkdtemp(prefix="orlu-bench-sim-")
    env = dict(os.environ, DRIVESIM_DIR=sim_dir)
    env.pop("DISPLAY", None)
    drivesim = os.path.join(args.build, "bin", "drivesim")
    subprocess.run([drivesim, "attach", "--password", PASSWORD], env=env, check=True,
                   capture_output=True)
    times = []
    try:
        for run in range(args.runs * 3 + 3):
            out = subprocess.run([program, "--print"], env=env, capture_output=True, text=True)
            if out.returncode == 0 and run >= 3:
                times.append(float(out.stdout.split()[0]))
    finally:
        subprocess.run([drivesim, "stop"], env=env, capture_output=True)
        shutil.rmtree(sim_dir, ignore_errors=True)
    results["start-up to first page (headless)"] = spread(times)


# Stalled rounds a soak tolerates (each counted, its window dump kept).
MAX_SOAK_STALLS = 5


def bench_soak(args, xserver, results):
    """Unplug, plug in, unlock, for a bounded time, in one client; the client's
    resident size after each unlock."""
    session = Session(args.build, xserver, args.reenumerate_ms)
    samples = []
    began = now()
    try:
        drive = session.sim("attach", "--password", PASSWORD, "--letter", "E")
        session.start_client("sdl")
        deadline = now() + args.soak_seconds
        rounds = 0
        stalls = 0
        while now() < deadline:
            if not wait_until(lambda: session.shown_page() == PAGE_UNLOCK_PWD, 20):
                print(f"  soak: the unlock page did not come ({session.window_shown()})",
                      file=sys.stderr)
                break
            session.type_password()
            session.xdotool("key", "Return")
            if not wait_until(lambda: session.shown_page() == PAGE_HOME, 20):
                # Counted and kept for a look, and the round starts again with
                # a new plug-in, so one stall does not end an hour's run.
                stalls += 1
                kept = f"/tmp/soak-stall-{stalls}.json"
                shutil.copyfile(session.env["ORLUSSD_UI_DUMP"], kept)
                print(f"  soak: round {rounds + 1}: the home page did not come "
                      f"({session.window_shown()}); window dump kept in {kept}", file=sys.stderr)
                if stalls >= MAX_SOAK_STALLS:
                    break
                session.sim("detach")
                wait_until(lambda: session.shown_page() == PAGE_DISCONNECTED, 20)
                session.sim("attach", drive)
                continue
            rounds += 1
            samples.append(memory(session.client.pid)[0] / 1024)
            session.sim("detach")
            if not wait_until(lambda: session.shown_page() == PAGE_DISCONNECTED, 20):
                print(f"  soak: the no-drive page did not come ({session.window_shown()})",
                      file=sys.stderr)
                break
            session.sim("attach", drive)
    finally:
        session.close()
    if len(samples) < 4:
        results["soak"] = f"too few rounds ({len(samples)})"
        return
    # The first rounds fill caches; growth counts from the third.
    base = samples[2]
    results["soak"] = (f"{len(samples)} rounds in {now() - began:.0f} s (3 page changes and "
                       f"a plug-in each): Rss {samples[0]:.1f} MB at round 1, {base:.1f} MB at "
                       f"round 3, {samples[-1]:.1f} MB at the end, max {max(samples):.1f} MB; "
                       f"growth after round 3: {samples[-1] - base:+.1f} MB; rounds where the "
                       f"home page did not come: {stalls}")


def isolate():
    """Runs this driver again in a process namespace of its own where it can:
    the service counts every client process of the user, and a client that
    someone else runs on the machine would keep it from starting ours."""
    if os.environ.get("ORLU_BENCH_ISOLATED") or os.geteuid() != 0 or not shutil.which("unshare"):
        return
    env = dict(os.environ, ORLU_BENCH_ISOLATED="1")
    probe = subprocess.run(["unshare", "-pf", "--mount-proc", "true"], capture_output=True)
    if probe.returncode != 0:
        return
    os.execvpe("unshare", ["unshare", "-pf", "--mount-proc", sys.executable, *sys.argv], env)


def main():
    isolate()
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--reenumerate-ms", type=int, default=300)
    parser.add_argument("--soak-seconds", type=float, default=120)
    parser.add_argument("--only", default="plug,first,headless,soak")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    only = set(args.only.split(","))

    results = {}
    print(f"== what the user waits for (re-enumeration {args.reenumerate_ms} ms, {args.runs} runs; "
          f"{os.cpu_count()} cores, load {load()}"
          f"{'; own process namespace' if os.environ.get('ORLU_BENCH_ISOLATED') else ''})")
    if "headless" in only:
        bench_headless(args, results)
    xserver = XServer() if only & {"plug", "first", "soak"} else None
    try:
        if "first" in only:
            bench_first_frame(args, xserver, results)
        if "plug" in only:
            bench_plug_in(args, xserver, results)
        if "soak" in only:
            bench_soak(args, xserver, results)
    finally:
        if xserver:
            xserver.close()
    for name, figure in results.items():
        print(f"{name}: {figure}")
    print(f"load at the end: {load()}")


if __name__ == "__main__":
    main()
