#!/usr/bin/env bash
# run_fuzzer.sh [--fresh] BINARY NAME WORKDIR [libFuzzer options...]
# Runs one fuzz target on its committed seeds and crash inputs. New inputs go
# to WORKDIR/corpus/NAME (never into the committed folders), crash inputs to
# WORKDIR/artifacts/NAME/. With --fresh the inputs an earlier run found are
# dropped first, so that a run with a fixed seed sees the same corpus each time.
set -euo pipefail
fresh=0
if [ "${1:-}" = --fresh ]; then fresh=1; shift; fi
bin=$1 name=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
# fontconfig and pango keep their caches to the end of the process, by design.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../scripts/lsan.supp}
# A smaller quarantine of freed memory keeps long runs of the JSON targets
# under libFuzzer's 2 GB limit (their memory stays flat without AddressSanitizer).
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
[ $fresh -eq 1 ] && rm -rf "$work/corpus/$name"
mkdir -p "$work/corpus/$name" "$work/artifacts/$name"
work=$(cd "$work" && pwd)
dirs=("$work/corpus/$name" "$here/corpus/$name")
[ -d "$here/regressions/$name" ] && dirs+=("$here/regressions/$name")
exec "$bin" -artifact_prefix="$work/artifacts/$name/" -print_final_stats=1 -close_fd_mask=1 "$@" "${dirs[@]}"
