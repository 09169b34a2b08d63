#!/usr/bin/env python3
"""Runs some of the suite's program tests as a person would who uses the
client: a home whose mode file says dark mode, and a client of theirs open
(a stand-in process with the client's name). The tests must pass as they do
on a bare machine, the stand-in must still run, and the home and runtime
folder must be as they were: nothing read from them changes a result and
nothing is left in them.

usage: test_world_check.py CTEST BUILD_DIR TEST_REGEX

The tests run with the commands and properties ctest has for them (through
the same wrapper), not through a second ctest in the same build folder,
whose logs the outer run writes.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

CLIENT_NAME = "ORLUSSD"
DARK_MODE = "[Fields]\nmode=1\n"


def snapshot(root):
    """Every entry below root: its kind, permissions, size, time and content."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            seen[os.path.relpath(path, root)] = (info.st_mode, info.st_size, info.st_mtime_ns,
                                                 digest)
    info = os.lstat(root)
    seen["."] = (info.st_mode, info.st_mtime_ns)
    return seen


def differences(before, after):
    lines = []
    for path in sorted(set(before) | set(after)):
        if path not in before:
            lines.append("  added:   " + path)
        elif path not in after:
            lines.append("  removed: " + path)
        elif before[path] != after[path]:
            lines.append("  changed: " + path)
    return lines


def registered_tests(ctest, build, regex):
    listing = subprocess.run([ctest, "--test-dir", build, "-R", regex, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True)
    return json.loads(listing.stdout)["tests"]


def run_test(test, env):
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    test_env = dict(env)
    for entry in properties.get("ENVIRONMENT", []):
        name, _, value = entry.partition("=")
        test_env[name] = value
    try:
        result = subprocess.run(test["command"], env=test_env,
                                cwd=properties.get("WORKING_DIRECTORY"),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=float(properties.get("TIMEOUT", 300)))
    except subprocess.TimeoutExpired as timeout:
        return False, "timed out\n" + (timeout.output or "")
    return result.returncode == 0, result.stdout


def main():
    ctest, build, regex = sys.argv[1:4]
    tests = registered_tests(ctest, build, regex)
    if not tests:
        print("no test matches " + regex)
        return 1

    person = tempfile.mkdtemp(prefix="orlu-person-")
    home = os.path.join(person, "home")
    runtime = os.path.join(person, "run")
    os.makedirs(os.path.join(home, ".config", CLIENT_NAME))
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, ".config", CLIENT_NAME, "ModeConfig.ini"), "w") as f:
        f.write(DARK_MODE)
    stand_in = os.path.join(person, "bin", CLIENT_NAME)
    os.makedirs(os.path.dirname(stand_in))
    shutil.copy(shutil.which("sleep"), stand_in)
    client = subprocess.Popen([stand_in, "infinity"])

    # The person's session: their home and runtime folder, the XDG folders
    # left to their defaults below the home.
    env = {k: v for k, v in os.environ.items()
           if k not in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")}
    env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime})
    before = {"home": snapshot(home), "runtime": snapshot(runtime)}

    failed = []
    try:
        for test in tests:
            passed, output = run_test(test, env)
            print(("passed: " if passed else "FAILED: ") + test["name"])
            if not passed:
                failed.append(test["name"])
                print(output)
        if client.poll() is not None:
            failed.append("the person's client was ended by the tests")
        for name, root in (("home", home), ("runtime", runtime)):
            changed = differences(before[name], snapshot(root))
            if changed:
                failed.append("the person's %s changed:\n%s" % (name, "\n".join(changed)))
    finally:
        client.kill()
        client.wait()
        shutil.rmtree(person, ignore_errors=True)

    for failure in failed:
        print("FAIL: " + failure)
    print("%d of %d program tests passed beside a dark-mode home and a running client"
          % (len(tests) - sum(1 for t in tests if t["name"] in failed), len(tests)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
