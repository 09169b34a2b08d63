#!/bin/sh
# wine-test-world.sh --prefix WINEPREFIX PROGRAM.exe [ARGS...]: runs one
# Windows test program under Wine in a world of its own, as test-world.sh does
# on Linux.
#
# - The Wine prefix is the build's own, made on first use (quietly: no Mono or
#   Gecko prompts) and shared by the tests of a run. `make test-windows` keeps
#   one wineserver alive for the run; without it each program starts one.
# - Its own folders: the known folders (SHGetKnownFolderPath: local and
#   roaming application data, documents, downloads, desktop) and the temporary
#   folder (GetTempPathW) lead into a fresh folder, and HOME and XDG_* for Wine
#   itself too. The folder is removed when the test ends. The profile folder
#   itself and the USERPROFILE/APPDATA/LOCALAPPDATA variables stay the
#   prefix's own (Wine sets them from its registry).
set -u

if [ "${1:-}" != --prefix ] || [ $# -lt 3 ]; then
  echo "usage: $0 --prefix WINEPREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
WINEPREFIX=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" "$WINEPREFIX" || { echo "$0: could not make $WINEPREFIX" >&2; exit 1; }
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

world=$(mktemp -d "${TMPDIR:-/tmp}/orlu-wine-world-XXXXXX") || exit 1
trap 'rm -rf "$world"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$world/profile/AppData/Roaming" "$world/profile/AppData/Local/Temp" \
  "$world/profile/AppData/LocalLow" "$world/profile/Desktop" "$world/profile/Documents" \
  "$world/profile/Downloads" "$world/home/.config" "$world/home/.cache" "$world/home/.local/share" || exit 1

# A Unix path as Wine's Z: drive sees it.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

export HOME="$world/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
# The prefix's user folders and TEMP lead below it (wine-prefix.sh).
ORLU_WINE_PROFILE=$(windows_path "$world/profile")
export ORLU_WINE_PROFILE
export ORLU_TEST_WORLD="$world"

"${ORLU_WINE:-wine}" "$@"
status=$?
exit $status
