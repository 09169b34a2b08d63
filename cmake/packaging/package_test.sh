#!/usr/bin/env bash
# Builds the Debian packages from the install rules and checks them: the file
# list, the maintainer scripts, lintian, and the programs run from a temporary
# root into which the packages are unpacked, against the emulated drive.
# usage: package_test.sh BUILD_DIR INSTALL_ROOT SYSTEMD_UNIT_DIR UDEV_DIR
set -euo pipefail
BUILD=$1 ROOT=$2 UNIT_DIR=$3 UDEV_DIR=$4

work=$(mktemp -d /tmp/orlu-package-XXXXXX)
service_pid=""
drivesim=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  # The client saves its display mode into its folder as it ends: the folder
  # goes only once no client of it runs any more.
  for pid in $(client_pids); do kill "$pid" 2>/dev/null || true; done
  if ! wait_for no_client; then
    for pid in $(client_pids); do kill -KILL "$pid" 2>/dev/null || true; done
    wait_for no_client || true
  fi
  [ -n "$drivesim" ] && "$drivesim" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Processes running the unpacked client (found by their program file).
client_pids() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ "$exe" = "$work/root$ROOT/app/ORLUSSD" ] && echo "${p#/proc/}"
  done
  return 0
}
no_client() { [ -z "$(client_pids)" ]; }

# Polls (at most 30 s) until the command succeeds.
wait_for() {
  local i
  for i in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

echo "== packages"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
main=$(ls "$work"/out/orlussd_*.deb)
emulator=$(ls "$work"/out/orlussd-emulator_*.deb)

echo "== file lists"
dpkg-deb --fsys-tarfile "$main" | tar -t >"$work/main.list"
dpkg-deb --fsys-tarfile "$emulator" | tar -t >"$work/emulator.list"
expect_in() {
  grep -qxF -- "$2" "$1" || fail "$(basename "$1" .list) lacks $2"
}
for f in app/ORLUSSD app/orlussd-cli service/ORLUSSDServer \
         app/language/English.ini app/language/Chinese.ini app/language/Japan.ini \
         app/language/Deusce.ini app/language/France.ini app/language/Spain.ini \
         app/language/Italy.ini app/language/ModeConfig.ini; do
  expect_in "$work/main.list" ".$ROOT/$f"
done
for f in "$UNIT_DIR/ORLUSSDServer.service" "$UDEV_DIR/rules.d/70-orlussd.rules" \
         /usr/share/polkit-1/actions/org.orlussd.service.policy \
         /usr/share/applications/orlussd.desktop \
         /usr/share/icons/hicolor/scalable/apps/orlussd.svg \
         /usr/share/doc/orlussd/copyright; do
  expect_in "$work/main.list" ".$f"
done
for size in 16 24 32 48 64 128 256; do
  expect_in "$work/main.list" "./usr/share/icons/hicolor/${size}x${size}/apps/orlussd.png"
done
if grep -qE 'libJMUsbDll|drivesim' "$work/main.list"; then
  fail "the main package carries the emulator"
fi
expect_in "$work/emulator.list" ".$ROOT/lib/libJMUsbDll.so"
expect_in "$work/emulator.list" ".$ROOT/emulator/drivesim"

echo "== control"
dpkg-deb -e "$main" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script does not parse"
done
grep -q '^Depends:.*libc6' "$work/control/control" || fail "no computed dependencies"
grep -q '^Depends:.*libsdl2-2.0-0' "$work/control/control" || fail "SDL 2, loaded at run time, not named"
grep -q "^Recommends: pkexec, udisks2, exfatprogs$" "$work/control/control" ||
  fail "pkexec, the disk service and its exFAT tools not recommended"

echo "== udev rule"
# The seat user reaches the bridge chip (USB device, SCSI generic node) and
# never the drive's disk: a raw write of the disk goes through the disk
# service and its authorisation.
rule="$work/rule"
dpkg-deb --fsys-tarfile "$main" | tar -xO ".$UDEV_DIR/rules.d/70-orlussd.rules" >"$rule"
uaccess_on() { grep -v '^#' "$rule" | grep 'TAG+="uaccess"' | grep -q "SUBSYSTEM==\"$1\""; }
uaccess_on usb || fail "the rule gives no access to the drive's USB device"
uaccess_on scsi_generic || fail "the rule gives no access to the drive's SCSI generic node"
if grep -v '^#' "$rule" | grep 'uaccess' | grep -vqE 'SUBSYSTEM=="(usb|scsi_generic)"'; then
  fail "the rule gives the seat user access to something else: $(grep uaccess "$rule")"
fi

echo "== unpacked and run"
dpkg-deb -x "$main" "$work/root"
dpkg-deb -x "$emulator" "$work/root"
R="$work/root$ROOT"
grep -qxF "ExecStart=\"$ROOT/service/ORLUSSDServer\"" "$work/root$UNIT_DIR/ORLUSSDServer.service" ||
  fail "the unit starts something else"
grep -qxF "KillMode=process" "$work/root$UNIT_DIR/ORLUSSDServer.service" ||
  fail "stopping the unit would end the user's client too"
# The client hands pkexec the installed service program: the policy's action
# must name that path, or pkexec falls back to its generic action.
grep -qF "<annotate key=\"org.freedesktop.policykit.exec.path\">$ROOT/service/ORLUSSDServer</annotate>" \
  "$work/root/usr/share/polkit-1/actions/org.orlussd.service.policy" ||
  fail "the polkit action does not name the installed service program"
unset LD_LIBRARY_PATH ORLUSSD_LANGUAGE_DIR ORLUSSD_LANG
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" DRIVESIM_DIR="$work/sim" ORLU_LETTER_MAP="$work/sim/letters"
export ORLUSSD_BACKEND=headless ORLUSSD_TRACE="$work/trace" ORLUSSD_INSTALL_ROOT="$R"
drivesim="$R/emulator/drivesim"
"$drivesim" start >/dev/null
other=$("$drivesim" attach --product "Other Disk")

# The service from the unpacked root: once it has seen a tick without a drive
# of the product, a locked drive makes it start the unpacked client, which
# finds its bridge library and its language folder beside itself.
"$R/service/ORLUSSDServer" --foreground 2>"$work/service.log" &
service_pid=$!
ticked() { "$drivesim" status --json | grep -qE '"AP_GetProductInfo" : [1-9]'; }
wait_for ticked || fail "the service never listed the drives"
"$drivesim" attach --password abcd1234 >/dev/null
unlock_page() { grep -qx 'page 5' "$work/trace" 2>/dev/null; }
wait_for unlock_page || { cat "$work/service.log" >&2; fail "the client did not show the unlock page"; }
[ -n "$(client_pids)" ] || fail "the client that showed the page is not the unpacked one"

"$R/app/orlussd-cli" list >"$work/cli.txt" || fail "orlussd-cli list"
grep -q 'ORLU' "$work/cli.txt" || fail "orlussd-cli lists no drive: $(cat "$work/cli.txt")"
"$R/app/orlussd-cli" status >>"$work/cli.txt" || fail "orlussd-cli status"

kill "$service_pid"
wait "$service_pid" || fail "the service did not end cleanly on SIGTERM"
service_pid=""

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$main" "$emulator" || fail "lintian"
echo "package test passed"
