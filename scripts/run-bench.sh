#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
found=0
for b in "$build"/bin/*_bench; do
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
[ $found -eq 1 ] || echo "no benchmark programs in $build/bin"

# The client's start-up to its first page (the unlock page of a locked drive),
# headless, as a whole program, beside the toolkit alone loading the client's
# layout. The emulator runs in a folder of its own.
if [ -x "$build/bin/client_first_page" ]; then
  sim_dir=$(mktemp -d /tmp/orlu-bench-sim-XXXXXX)
  DRIVESIM_DIR="$sim_dir" "$build/bin/drivesim" attach --password demo1234 >/dev/null
  echo "== client start-up to its first page (headless, whole program)"
  DRIVESIM_DIR="$sim_dir" hyperfine -N --warmup 3 --runs 30 "$build/bin/client_first_page"
  # The accessibility bridge starts only where a bus answers: the same start-up
  # on a private session bus (its accessibility bus started on demand), with
  # the bridge kept off and with it on.
  if command -v dbus-run-session >/dev/null; then
    echo "== client start-up to its first page on an accessibility bus: bridge off, on"
    DRIVESIM_DIR="$sim_dir" dbus-run-session -- hyperfine -N --warmup 3 --runs 30 \
      -n "bridge off" "env ORLUSSD_ACCESSIBILITY=0 $build/bin/client_first_page" \
      -n "bridge on" "$build/bin/client_first_page"
  fi
  DRIVESIM_DIR="$sim_dir" "$build/bin/drivesim" stop
  rm -rf "$sim_dir"
  if [ -x "$build/bin/toolkit_skin_bench" ]; then
    echo "== the toolkit alone loading the client's layout"
    "$build/bin/toolkit_skin_bench" --benchmark_filter=BM_LoadMainDeviceLayout --benchmark_min_time=0.2
  fi
fi

# What the user waits for and what the client weighs, on the real programs:
# the service in the foreground, the client in a real window on a private
# Xvfb, the emulated drive re-enumerating after BENCH_REENUMERATE_MS. Medians
# of BENCH_RUNS runs, then a soak of BENCH_SOAK_SECONDS (bench/user_waits.py).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x "$build/bin/ORLUSSDServer" ]; then
  python3 "$(dirname "$0")/../bench/user_waits.py" --build "$build" \
    --runs "${BENCH_RUNS:-9}" --reenumerate-ms "${BENCH_REENUMERATE_MS:-300}" \
    --soak-seconds "${BENCH_SOAK_SECONDS:-120}"
fi
