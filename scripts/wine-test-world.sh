#!/bin/sh
# wine-test-world.sh --prefix WINEPREFIX PROGRAM.exe [ARGS...]: runs one
# Windows test program under Wine in a world of its own, as test-world.sh does
# on Linux.
#
# - The Wine prefix is the build's own, made on first use (quietly: no Mono or
#   Gecko prompts) and shared by the tests of a run. `make test-windows` keeps
#   one wineserver alive for the run; without it each program starts one.
# - Its own folders: USERPROFILE, APPDATA, LOCALAPPDATA, TEMP and TMP point
#   into a fresh folder (as Windows paths), and so do HOME and XDG_* for Wine
#   itself. The folder is removed when the test ends.
set -u

if [ "${1:-}" != --prefix ] || [ $# -lt 3 ]; then
  echo "usage: $0 --prefix WINEPREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
WINEPREFIX=$2
shift 2
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono, no Gecko, no menu entries or file associations in the person's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=${ORLU_WINE:-wine}

# The prefix, made once: concurrent first tests wait for the one making it.
if [ ! -f "$WINEPREFIX/.orlu-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.orlu-ready" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 && touch "$WINEPREFIX/.orlu-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
  [ -f "$WINEPREFIX/.orlu-ready" ] || { echo "$0: could not make $WINEPREFIX" >&2; exit 1; }
fi

world=$(mktemp -d "${TMPDIR:-/tmp}/orlu-wine-world-XXXXXX") || exit 1
trap 'rm -rf "$world"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$world/profile/AppData/Roaming" "$world/profile/AppData/Local/Temp" \
  "$world/home/.config" "$world/home/.cache" "$world/home/.local/share" || exit 1

# A Unix path as Wine's Z: drive sees it.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

export HOME="$world/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export USERPROFILE="$(windows_path "$world/profile")"
export APPDATA="$(windows_path "$world/profile/AppData/Roaming")"
export LOCALAPPDATA="$(windows_path "$world/profile/AppData/Local")"
export TEMP="$(windows_path "$world/profile/AppData/Local/Temp")"
export TMP="$TEMP"
export ORLU_TEST_WORLD="$world"

"$wine" "$@"
status=$?
exit $status
