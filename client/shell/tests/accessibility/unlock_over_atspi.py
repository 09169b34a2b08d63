#!/usr/bin/env python3
"""The client as an assistive technology sees it: on a private accessibility
bus (run this under dbus-run-session), against the emulated drive, on an X
server of its own. It reads the unlock page's tree, types the password and
presses Unlock through AT-SPI, sees the home page, and meets a pop-up as an
alert with its text. Along the way it listens as a screen reader does: typing
is echoed by the password's marks only, a wrong password's error line is read
out each time, and the page after the unlock is announced and takes the focus.

usage: unlock_over_atspi.py BIN_DIR XVFB
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PASSWORD = "abcd1234"
WRONG = "wrong999"

# What the client sent, in order: (type, control id, text or None).
events = []


def on_event(event):
    try:
        source = control_id(event.source)
    except Exception:  # the object went meanwhile
        source = ""
    data = event.any_data if isinstance(event.any_data, str) else None
    if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
        return
    events.append((event.type, source, data))


def pump(seconds):
    # Events arrive through glib's main context; nothing else runs it here.
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, condition, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # the tree changes while it is read
            value = None
        if value:
            return value
        pump(0.1)
    raise AssertionError("timed out waiting for " + what)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def control_id(accessible):
    for attribute in accessible.getAttributes() or []:
        if attribute.startswith("id:"):
            return attribute[3:]
    return ""


def walk(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name):
    # Read anew: the test looks at a window that changes.
    root.clear_cache()
    for accessible in walk(root):
        if control_id(accessible) == name:
            return accessible
    return None


def states(accessible):
    return accessible.getState()


def showing(accessible):
    return accessible is not None and states(accessible).contains(pyatspi.STATE_SHOWING)


def start_x_server(xvfb, work):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise AssertionError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def main():
    bin_dir, xvfb = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="orlu-atspi-")
    env = dict(os.environ)
    env.update({"DRIVESIM_DIR": work + "/drivesim", "XDG_RUNTIME_DIR": work})
    drivesim = os.path.join(bin_dir, "drivesim")
    server, display = start_x_server(xvfb, work)
    client = None
    try:
        subprocess.run([drivesim, "attach", "--password", PASSWORD, "--letter", "E"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        language = os.path.join(work, "language")
        subprocess.run(["cp", "-r", os.path.join(bin_dir, "language"), language], check=True)
        env.update({"DISPLAY": display, "ORLUSSD_BACKEND": "sdl", "ORLUSSD_LANG": "English.ini",
                    "ORLUSSD_LANGUAGE_DIR": language})
        log = open(os.path.join(work, "client.log"), "w")
        client = subprocess.Popen([os.path.join(bin_dir, "ORLUSSD")], env=env, stdout=log,
                                  stderr=subprocess.STDOUT)

        desktop = pyatspi.Registry.getDesktop(0)
        pyatspi.Registry.registerEventListener(
            on_event, "object:text-changed:insert", "object:announcement",
            "object:state-changed:focused")

        def application():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "ORLUSSD":
                    return app
            return None

        app = wait_for("the client on the accessibility bus", application)
        frame = wait_for("the main window", lambda: app.getChildAtIndex(0))
        check(frame.getRole() == pyatspi.ROLE_FRAME, "the main window is a frame")

        edit = wait_for("the unlock page", lambda: showing(find(frame, "login_edit"))
                        and find(frame, "login_edit"))
        check(edit.getRole() == pyatspi.ROLE_PASSWORD_TEXT, "the password edit's role")
        for state in (pyatspi.STATE_EDITABLE, pyatspi.STATE_FOCUSABLE, pyatspi.STATE_ENABLED,
                      pyatspi.STATE_SENSITIVE, pyatspi.STATE_VISIBLE):
            check(states(edit).contains(state), "the password edit is %s" % state)
        unlock = find(frame, "login_btn")
        check(unlock.getRole() == pyatspi.ROLE_PUSH_BUTTON, "Unlock is a push button")
        check(unlock.name == "Unlock", "Unlock's name: %r" % unlock.name)
        check(not states(unlock).contains(pyatspi.STATE_SENSITIVE), "Unlock waits for a password")
        check(unlock.queryAction().getName(0) == "click", "Unlock's action")
        # Icon-only controls are named from the language file.
        show = find(frame, "btn_showpasswd")
        check(show.getRole() == pyatspi.ROLE_CHECK_BOX, "show password is a check box")
        check(show.name == "Show password", "show password's name: %r" % show.name)
        check(not states(show).contains(pyatspi.STATE_CHECKED), "show password starts unchecked")
        for name, expected in (("closebtn", "Close"), ("minbtn", "Minimize")):
            control = find(frame, name)
            check(control is not None and control.name == expected,
                  "%s is named %r" % (name, control.name if control else None))

        # A wrong password, twice: the error line is read out each time, with
        # its text, as a live region.
        def inserted(name, after):
            return [text for kind, source, text in events[after:]
                    if kind.startswith("object:text-changed:insert") and source == name]

        for attempt in range(2):
            before = len(events)
            edit.queryEditableText().insertText(0, WRONG, len(WRONG))
            wait_for("Unlock enabled", lambda: states(unlock).contains(pyatspi.STATE_SENSITIVE))
            typed = wait_for("typing echoed", lambda: inserted("login_edit", before))
            check(all(set(t) == {"\u2022"} for t in typed),
                  "typing is echoed by marks only: %r" % typed)
            unlock.queryAction().doAction(0)
            said = wait_for("the error line read out", lambda: inserted("login_tip1", before))
            error_line = find(frame, "login_tip1")
            shown = error_line.queryText().getText(0, -1)
            check(said[-1] == shown and "password" in shown,
                  "attempt %d: the error line said %r, shows %r" % (attempt + 1, said, shown))
        check("container-live:assertive" in error_line.getAttributes(),
              "the error line is a live region: %r" % error_line.getAttributes())

        # Typing through the bus; what was typed never comes back.
        wait_for("the password edit emptied", lambda: edit.queryText().characterCount == 0)
        before_unlock = len(events)
        edit.queryEditableText().insertText(0, PASSWORD, len(PASSWORD))
        text = edit.queryText()
        wait_for("the typed password", lambda: text.characterCount == len(PASSWORD))
        check(PASSWORD not in text.getText(0, -1), "the password edit gives its marks only")
        check(edit.name != PASSWORD, "the password edit is not named by its text")
        wait_for("Unlock enabled", lambda: states(unlock).contains(pyatspi.STATE_SENSITIVE))
        unlock.queryAction().doAction(0)

        home = wait_for("the home page", lambda: showing(find(frame, "Btn_Encrypt"))
                        and find(frame, "Btn_Encrypt"))
        check(home.name == "Security settings", "the home page's button: %r" % home.name)
        check(not showing(find(frame, "login_edit")), "the unlock page has gone")
        # The new page is said by its first text (the drive's name) and the
        # focus, gone with the unlock page, is on its first control.
        device = find(frame, "DeviceName").name

        def announced():
            return [text for kind, _, text in events[before_unlock:]
                    if kind.startswith("object:announcement")]

        wait_for("the home page announced as %r (said: %r)" % (device, announced()),
                 lambda: device in announced())
        wait_for("the focus on the home page",
                 lambda: any(kind.startswith("object:state-changed:focused") and
                             source == "Btn_Encrypt" for kind, source, _ in
                             events[before_unlock:]))
        check(states(home).contains(pyatspi.STATE_FOCUSED), "Security settings has the focus")
        print("pages announced: %r" % announced())

        # A pop-up is an alert that carries its text.
        find(frame, "safeRemove").queryAction().doAction(0)

        def alert():
            app.clear_cache()
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                    return window
            return None

        popup = wait_for("the pop-up as an alert", alert)
        check("safely remove" in popup.name, "the alert's name: %r" % popup.name)
        texts = [a.name for a in walk(popup) if a.getRole() == pyatspi.ROLE_LABEL]
        check(any("safely remove" in t for t in texts), "the alert's text: %r" % texts)
        ok = wait_for("the alert's button",
                      lambda: next((a for a in walk(popup) if a.getRole() ==
                                    pyatspi.ROLE_PUSH_BUTTON and showing(a)), None))
        ok.queryAction().doAction(0)
        wait_for("the alert gone", lambda: alert() is None)
        print("accessibility bus test passed")
        return 0
    finally:
        if client is not None:
            client.terminate()
            try:
                client.wait(10)
            except subprocess.TimeoutExpired:
                client.kill()
            if client.returncode not in (0, -15):
                print(open(os.path.join(work, "client.log")).read(), file=sys.stderr)
        subprocess.run([drivesim, "stop"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)
