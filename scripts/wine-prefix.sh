#!/bin/sh
# wine-prefix.sh WINEPREFIX: makes the Wine prefix the Windows tests run in,
# once; callers at the same time wait for the one making it.
#
# Wine sets USERPROFILE, APPDATA and LOCALAPPDATA from its registry whatever a
# program's environment says, and SHGetKnownFolderPath reads the registry's
# user shell folders. So in this prefix the user's folders and TEMP/TMP lead
# below %ORLU_WINE_PROFILE%, which wine-test-world.sh sets to a fresh folder
# per test: each test gets folders of its own while the prefix is shared.
set -eu
prefix=$(realpath -m "$1")  # Wine takes absolute prefixes only
export WINEPREFIX="$prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono, no Gecko, no menu entries or file associations in the person's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=${ORLU_WINE:-wine}
# Raise when the settings below change: an older prefix is made again.
RECIPE=2

ready() { [ "$(cat "$prefix/.orlu-ready" 2>/dev/null)" = "$RECIPE" ]; }
ready && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
ready && exit 0

rm -rf "$prefix"
"$wine" wineboot -i >/dev/null 2>&1

set_value() {  # key name value [type]
  "$wine" reg add "$1" /v "$2" /t "${4:-REG_EXPAND_SZ}" /d "$3" /f >/dev/null 2>&1
}
folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
profile='%ORLU_WINE_PROFILE%'
set_value "$folders" AppData "$profile\\AppData\\Roaming"
set_value "$folders" "Local AppData" "$profile\\AppData\\Local"
set_value "$folders" "{A520A1A4-1780-4FF6-BD18-167343C5AF16}" "$profile\\AppData\\LocalLow"
set_value "$folders" Cache "$profile\\AppData\\Local\\Microsoft\\Windows\\INetCache"
set_value "$folders" Desktop "$profile\\Desktop"
set_value "$folders" Personal "$profile\\Documents"
set_value "$folders" "{374DE290-123F-4565-9164-39C4925E467B}" "$profile\\Downloads"
set_value 'HKCU\Environment' TEMP "$profile\\AppData\\Local\\Temp"
set_value 'HKCU\Environment' TMP "$profile\\AppData\\Local\\Temp"
# Windows without an X server: hidden windows (the device-event watchers)
# need a graphics driver, and Wine's null driver serves them.
set_value 'HKCU\Software\Wine\Drivers' Graphics null REG_SZ
# The settings take effect with the next wineserver.
wineserver -k 2>/dev/null || true
echo "$RECIPE" > "$prefix/.orlu-ready"
