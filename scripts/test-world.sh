#!/bin/sh
# test-world.sh PROGRAM [ARGS...]: runs one test in a world of its own, so
# that it neither depends on nor changes the machine of whoever runs it.
#
# - Its own home: HOME and every XDG_* base folder point into a fresh folder
#   (a mode file, font cache or dconf database of the person's stays unread
#   and untouched), and no session bus of the person's is inherited.
# - Its own processes where the system allows it: a PID namespace with its
#   own /proc, so a client the person (or a second test run) has open is not
#   counted as one of the test's, and everything the test started ends with
#   it. Root gets one directly; others through a user namespace that maps
#   them to themselves; where neither is possible the test runs without.
#
# The folder is removed only after every process of the test has ended, also
# when the run is interrupted.
set -u

world=$(mktemp -d "${TMPDIR:-/tmp}/orlu-world-XXXXXX") || exit 1
mkdir -p "$world/home/.config" "$world/home/.cache" "$world/home/.local/share" \
  "$world/home/.local/state" "$world/runtime" || exit 1
chmod 700 "$world/home" "$world/runtime"
# Also when the run is interrupted: a signal is taken once the test has ended.
trap 'rm -rf "$world"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export HOME="$world/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$world/runtime"
# The person's session and accessibility buses would start their services
# (dconf, the accessibility bus) in the person's home; a test that needs a
# bus starts one of its own.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
export ORLU_TEST_WORLD="$world"

# Runs the test in new namespaces (`unshare` options before the test). A
# shell is the namespace's first process, not the test: an init ignores
# signals it has no handler for and inherits every orphan. When the shell
# ends, the kernel ends whatever is left and waits for it.
in_namespace() {
  options=$1
  shift
  # shellcheck disable=SC2086  # options are words
  unshare $options --pid --fork --mount-proc --kill-child -- sh -c '"$@"; exit $?' test-world "$@"
}

if [ "$(id -u)" = 0 ] && in_namespace "" true >/dev/null 2>&1; then
  in_namespace "" "$@"
elif in_namespace --map-current-user true >/dev/null 2>&1; then
  in_namespace --map-current-user "$@"
else
  "$@"
fi
status=$?
exit $status
