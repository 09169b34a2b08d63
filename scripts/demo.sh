#!/usr/bin/env bash
# The demo: the drive emulator with one locked demo drive, and the client
# against it. Where there is a display the client opens its window in the
# foreground until you close it; elsewhere it runs headless while this script
# plugs the drive out and in once, then ends it. Either way the client draws
# its window to a PNG file after every page change, into the folder named at
# the end.
# usage: scripts/demo.sh BUILD_DIR
set -euo pipefail

BUILD_DIR=${1:?usage: scripts/demo.sh BUILD_DIR}
BIN="$(cd "$BUILD_DIR/bin" 2>/dev/null && pwd)" || { echo "no $BUILD_DIR/bin: build the tree first" >&2; exit 1; }
DRIVESIM="$BIN/drivesim"
CLIENT="$BIN/ORLUSSD"
for program in "$DRIVESIM" "$CLIENT"; do
  [ -x "$program" ] || { echo "no $program: build the tree first" >&2; exit 1; }
done

"$DRIVESIM" start
# Every run plugs in a drive of its own; the drives of earlier runs stay unplugged.
"$DRIVESIM" detach
DRIVE=$("$DRIVESIM" attach --password demo1234)
"$DRIVESIM" status
echo

PAGES_DIR="$(cd "$BUILD_DIR" && pwd)/demo-pages"
mkdir -p "$PAGES_DIR"
rm -f "$PAGES_DIR"/*-page-*.png "$PAGES_DIR"/client.log
export ORLUSSD_SNAPSHOT_DIR="$PAGES_DIR"

has_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1
}

show_watcher_steps() {
  echo
  echo "To have the client open by itself when a locked drive is attached, run the"
  echo "service's watcher in another terminal:"
  echo "  $BIN/ORLUSSDServer --foreground"
  echo "then plug the demo drive out and in again:"
  echo "  $DRIVESIM detach && $DRIVESIM attach $DRIVE"
}

if has_display; then
  cat <<EOF
The client opens in a window. The demo drive (drive $DRIVE) is locked; its
password is demo1234. Play with the drive from another terminal:
  $DRIVESIM detach                 # unplug it: the client shows that no drive is connected
  $DRIVESIM attach $DRIVE               # plug it back in, locked again
  $DRIVESIM finger down            # a finger on the drive's sensor (finger up, finger match ID)
  $DRIVESIM fail AP_Login --times 1   # the next unlock fails on the drive's side
Close the window (or press Ctrl-C here) to end the demo.
EOF
  set +e
  "$CLIENT"
  code=$?
  set -e
  echo
  echo "The client ended with exit code $code."
  echo "A picture of each page it showed is in $PAGES_DIR"
  show_watcher_steps
  exit 0
fi

# No display: the client runs headless and the script plays the user.
export ORLUSSD_BACKEND=headless
"$CLIENT" >"$PAGES_DIR/client.log" 2>&1 &
CLIENT_PID=$!
trap 'kill -TERM "$CLIENT_PID" 2>/dev/null || true' EXIT

pictures_of() { find "$PAGES_DIR" -name "*-page-$1.png" | wc -l; }

# Waits until the client has drawn page $1 once more than `$2` times; prints the newest picture.
wait_for_page() {
  local page=$1 before=$2
  for _ in $(seq 300); do
    if [ "$(pictures_of "$page")" -gt "$before" ]; then
      find "$PAGES_DIR" -name "*-page-$page.png" | sort | tail -1
      return 0
    fi
    if ! kill -0 "$CLIENT_PID" 2>/dev/null; then
      echo "the client ended before it showed page $page (is another client running in this session?)" >&2
      cat "$PAGES_DIR/client.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "the client did not show page $page within 30 seconds" >&2
  return 1
}

echo "No display: the client runs headless (process $CLIENT_PID)."
shown=$(wait_for_page 05 0)
echo "It shows the unlock page for the locked drive: $shown"
before=$(pictures_of 00)
"$DRIVESIM" detach "$DRIVE"
shown=$(wait_for_page 00 "$before")
echo "Drive $DRIVE unplugged, no drive connected:       $shown"
before=$(pictures_of 05)
"$DRIVESIM" attach "$DRIVE" >/dev/null
shown=$(wait_for_page 05 "$before")
echo "Drive $DRIVE plugged in again, locked:            $shown"

# The end of a session closes the client as its close button does.
kill -TERM "$CLIENT_PID"
set +e
wait "$CLIENT_PID"
code=$?
set -e
trap - EXIT
echo "The client closed on SIGTERM with exit code $code."
echo
echo "A picture of each page it showed is in $PAGES_DIR:"
ls "$PAGES_DIR" | grep -- '-page-' | sed 's/^/  /'
echo
echo "The demo drive is still attached and locked; its password is demo1234."
echo "Unlock it with: $BIN/orlussd-cli unlock"
echo "Where there is a display, make demo opens the client's window instead (README.md)."
show_watcher_steps
