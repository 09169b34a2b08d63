#!/usr/bin/env bash
# The installed package under a real systemd: a minimal Debian 12 tree
# (debootstrap, kept in BUILD_DIR/systemd-test/tree so that a second run is
# quick) gets the packages of BUILD_DIR/packages (`make package`), then
# systemd boots in it as the first process of private PID, mount, cgroup, UTS
# and IPC namespaces. The machine's own root and its /tmp are never touched by
# that systemd.
#
# Checks: the unit starts, runs as root (with its runtime folder when the unit
# declares one), survives a stop and a start, and `systemd-analyze verify`
# accepts it. Needs root and the network (the tree and the packages' own
# dependencies come from the Debian mirror apt already uses). Where the
# machine cannot do this the test says why and ends with status 0.
#
# usage: systemd_test.sh BUILD_DIR
set -euo pipefail
BUILD=$(realpath "${1:-build}")
SUITE=bookworm
UNIT=ORLUSSDServer.service
CACHE="$BUILD/systemd-test"
TREE="$CACHE/tree"

skip() { echo "SKIP: $*"; exit 0; }
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
started=$(date +%s)

[ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap, chroot, namespaces)"
for tool in unshare nsenter chroot mount; do
  command -v "$tool" >/dev/null || skip "no $tool on this machine"
done
if ! command -v debootstrap >/dev/null; then
  command -v apt-get >/dev/null || skip "no debootstrap and no apt-get to install it"
  echo "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
    skip "debootstrap could not be installed (no network?)"
fi
unshare --pid --fork --mount --cgroup --uts --ipc true 2>/dev/null ||
  skip "this machine does not allow private PID, mount and cgroup namespaces"
# systemd needs a cgroup v2 hierarchy of its own: a child of the machine's.
CGROUP_ROOT=""
for candidate in /sys/fs/cgroup /sys/fs/cgroup/unified; do
  if [ "$(stat -f -c %T "$candidate" 2>/dev/null)" = cgroup2fs ]; then CGROUP_ROOT=$candidate; break; fi
done
[ -n "$CGROUP_ROOT" ] || skip "no cgroup v2 hierarchy mounted"

# The first mirror apt uses (deb822 sources or a classic list).
mirror() {
  local uri
  uri=$(grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -1)
  [ -n "$uri" ] || uri=$(grep -hsE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
    awk '{for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; exit}}' | grep -v security | head -1)
  echo "${uri:-http://deb.debian.org/debian}"
}

work=$(mktemp -d "$CACHE.run-XXXXXX")
cgroup=""
init_pid=""
stop_init() {
  [ -n "$init_pid" ] || return 0
  if kill -0 "$init_pid" 2>/dev/null; then
    inside systemctl poweroff --no-block >/dev/null 2>&1 || true
    for _ in $(seq 100); do kill -0 "$init_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$init_pid" 2>/dev/null || true
  fi
  for _ in $(seq 100); do kill -0 "$init_pid" 2>/dev/null || break; sleep 0.1; done
  init_pid=""
}
cleanup() {
  stop_init
  if [ -n "$cgroup" ] && [ -d "$cgroup" ]; then
    find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The tree, made once ---
if [ ! -x "$TREE/lib/systemd/systemd" ]; then
  step "debootstrap $SUITE from $(mirror) (once; kept in $TREE)"
  rm -rf "$TREE.partial"
  mkdir -p "$CACHE"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus,ca-certificates \
    "$SUITE" "$TREE.partial" "$(mirror)" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -20 "$CACHE/debootstrap.log" >&2; fail "debootstrap (see $CACHE/debootstrap.log)"; }
  base=$(mirror)
  {
    echo "deb $base $SUITE main"
    echo "deb $base $SUITE-updates main"
    echo "deb ${base%/debian}/debian-security $SUITE-security main"
  } >"$TREE.partial/etc/apt/sources.list"
  mv "$TREE.partial" "$TREE"
fi

# Runs a command in the tree, outside the booted system (package installs).
in_tree() {
  unshare --mount --fork -- sh -c '
    tree=$1; shift
    mount -t proc proc "$tree/proc"
    mount --bind /dev "$tree/dev"
    cp -L /etc/resolv.conf "$tree/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  ' sh "$TREE" "$@"
}

# --- The packages of this build, installed afresh every run ---
step "packages"
debs=()
for name in orlussd orlussd-emulator; do
  deb=$(ls -t "$BUILD"/packages/${name}_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "no $name package in $BUILD/packages: make package first"
  debs+=("$deb")
done
rm -rf "$TREE/var/tmp/orlu-debs"
mkdir -p "$TREE/var/tmp/orlu-debs"
cp "${debs[@]}" "$TREE/var/tmp/orlu-debs/"
in_tree dpkg --purge orlussd-emulator orlussd >/dev/null 2>&1 || true
in_tree apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update in the tree"; }
in_tree sh -c 'apt-get install -y -qq --no-install-recommends /var/tmp/orlu-debs/*.deb' \
  >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "the packages do not install"; }
unit_file=$(in_tree sh -c "dpkg -L orlussd | grep '/$UNIT\$' | head -1")
[ -n "$unit_file" ] || fail "the package installs no $UNIT"
[ -L "$TREE/etc/systemd/system/multi-user.target.wants/$UNIT" ] ||
  fail "installing the package did not enable $UNIT"
install_done=$(date +%s)

# --- Boot ---
step "boot systemd in the tree"
# Its console is a file here; nobody logs in on it.
: >"$work/console"
ln -sf /dev/null "$TREE/etc/systemd/system/console-getty.service"
cgroup="$CGROUP_ROOT/orlu-systemd-test-$$"
mkdir "$cgroup"
# The namespaces' first process joins the cgroup, then becomes systemd.
unshare --pid --fork --mount --uts --ipc --propagation private -- sh -c '
  tree=$1 cgroup=$2 console=$3
  echo $$ >"$cgroup/cgroup.procs"
  exec unshare --cgroup -- sh -c "
    mount --bind \"$tree\" \"$tree\"
    mount -t proc proc \"$tree/proc\"
    mount -t sysfs -o ro sysfs \"$tree/sys\"
    mount -t cgroup2 cgroup2 \"$tree/sys/fs/cgroup\"
    mount -t tmpfs -o mode=755 tmpfs \"$tree/dev\"
    for node in null zero full random urandom tty; do
      touch \"$tree/dev/\$node\"; mount --bind /dev/\$node \"$tree/dev/\$node\"
    done
    touch \"$tree/dev/console\"; mount --bind \"$console\" \"$tree/dev/console\"
    mkdir -p \"$tree/dev/pts\" \"$tree/dev/shm\"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts \"$tree/dev/pts\"
    ln -s pts/ptmx \"$tree/dev/ptmx\"
    mount -t tmpfs tmpfs \"$tree/dev/shm\"
    mount -t tmpfs -o mode=755 tmpfs \"$tree/run\"
    mount -t tmpfs tmpfs \"$tree/tmp\"
    hostname orlu-systemd-test
    exec chroot \"$tree\" /usr/bin/env -i container=orlu-test PATH=/usr/sbin:/usr/bin:/sbin:/bin /lib/systemd/systemd --log-target=console
  "
' sh "$TREE" "$cgroup" "$work/console" </dev/null >"$work/boot.log" 2>&1 &
unshare_pid=$!

# The namespaces' PID 1, seen from here: the unshare's child.
for _ in $(seq 100); do
  init_pid=$(pgrep -P "$unshare_pid" | head -1 || true)
  [ -n "$init_pid" ] && break
  sleep 0.1
done
[ -n "$init_pid" ] || fail "the namespaces did not start"

# Runs a command in the booted system.
inside() { nsenter --target "$init_pid" --mount --pid --uts --ipc --cgroup --root --wd -- "$@"; }

for _ in $(seq 600); do
  state=$(inside systemctl is-system-running 2>/dev/null || true)
  case "$state" in running|degraded) break ;; esac
  kill -0 "$init_pid" 2>/dev/null || { cat "$work/boot.log" "$work/console" >&2; fail "systemd ended while booting"; }
  sleep 0.1
done
case "$state" in
  running|degraded) ;;
  *) tail -40 "$work/boot.log" "$work/console" >&2; fail "systemd did not finish booting (state: ${state:-none})" ;;
esac
[ "$state" = degraded ] && echo "note: the tree boots degraded: $(inside systemctl --failed --no-legend --plain | awk '{print $1}' | xargs)"
booted=$(date +%s)

# --- The unit ---
wait_active() {
  local s=""
  for _ in $(seq 300); do
    s=$(inside systemctl is-active "$UNIT" 2>/dev/null || true)
    [ "$s" = active ] && return 0
    [ "$s" = failed ] && break
    sleep 0.1
  done
  inside systemctl status --no-pager "$UNIT" >&2 || true
  inside journalctl --no-pager -u "$UNIT" >&2 || true
  fail "$UNIT is ${s:-unknown}, not active"
}
main_pid() { inside systemctl show -p MainPID --value "$UNIT"; }

# The folder the unit asks systemd for, and what it looks like while the
# service runs: root's, and no one else may write there.
runtime_dir=$(inside systemctl show -p RuntimeDirectory --value "$UNIT")
check_runtime_dir() {
  [ -n "$runtime_dir" ] || return 0
  local dir
  for dir in $runtime_dir; do
    local seen
    seen=$(inside stat -c '%U:%G %a %F' "/run/$dir" 2>/dev/null) || fail "no /run/$dir while $UNIT runs"
    case "$seen" in
      "root:root "[0-7][0145][0145]" directory") echo "runtime folder /run/$dir: $seen" ;;
      *) fail "/run/$dir is $seen, not a folder of root's that only root may write" ;;
    esac
  done
}
check_root() {
  local pid=$1 uid
  uid=$(inside awk '/^Uid:/ {print $2 ":" $3}' "/proc/$pid/status")
  [ "$uid" = "0:0" ] || fail "$UNIT runs as uid $uid, not as root"
}

step "$UNIT after boot"
wait_active
first=$(main_pid)
[ "$first" -gt 0 ] || fail "$UNIT has no main process"
check_root "$first"
[ -n "$runtime_dir" ] || echo "note: the unit declares no RuntimeDirectory"
check_runtime_dir

step "stop and start"
inside systemctl stop "$UNIT" || fail "systemctl stop"
s=$(inside systemctl is-active "$UNIT" 2>/dev/null || true)
[ "$s" = inactive ] || fail "$UNIT is $s after a stop, not inactive"
inside systemctl show -p Result --value "$UNIT" | grep -qx success || fail "$UNIT did not end cleanly on stop"
[ "$(inside cat "/proc/$first/comm" 2>/dev/null)" = ORLUSSDServer ] &&
  fail "the stopped service's process still runs"
inside systemctl start "$UNIT" || fail "systemctl start"
wait_active
second=$(main_pid)
[ "$second" -gt 0 ] && [ "$second" != "$first" ] || fail "$UNIT did not start a new process"
check_root "$second"
check_runtime_dir

step "systemd-analyze verify"
inside systemd-analyze verify --man=no "$unit_file" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log" >&2; fail "systemd-analyze verify refuses $unit_file"; }
[ -s "$work/verify.log" ] && { echo "systemd-analyze says:"; sed 's/^/  /' "$work/verify.log"; }

stop_init
ended=$(date +%s)
echo "times: tree and packages $((install_done - started)) s, boot $((booted - install_done)) s, checks $((ended - booted)) s"
echo "systemd test passed"
