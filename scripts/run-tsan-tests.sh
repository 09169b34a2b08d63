#!/usr/bin/env bash
# run-tsan-tests.sh [BUILD]: the threaded tests, the replay tests and the real
# programs (label e2e) under ThreadSanitizer. Every process of the run, the
# programs a test starts among them, writes its reports into one folder, and
# the run fails when any report is there, whether or not the test that started
# the program noticed.
set -uo pipefail
build=${1:-build-tsan}
here=$(cd "$(dirname "$0")" && pwd)
reports=$build/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
reports=$(cd "$reports" && pwd)
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tsan.supp:log_path=$reports/report"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" \
  -L 'threaded|replay|e2e'
status=$?
shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -gt 0 ]; then
  echo "ThreadSanitizer reports from ${#found[@]} process(es):"
  for report in "${found[@]}"; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
exit $status
