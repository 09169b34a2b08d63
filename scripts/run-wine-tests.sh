#!/bin/sh
# run-wine-tests.sh BUILD_DIR [CTEST_ARGS...]: the Windows build's tests under
# Wine, with one wineserver kept alive for the whole run (a wineserver per
# program costs seconds each) and ended with it.
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
prefix="$build/wine-prefix"

"$here/wine-prefix.sh" "$prefix"
export WINEPREFIX="$prefix"
# A wineserver still up (the prefix's making, ending seconds after its last
# program) is waited for; one kept alive by another run of this build is
# shared, and left to that run to end.
own_server=false
for _ in 1 2 3 4 5 6 7 8 9 10; do
  if wineserver -p 2>/dev/null; then
    own_server=true
    break
  fi
  sleep 1
done
if $own_server; then
  trap 'wineserver -k 2>/dev/null || true; wineserver -w' EXIT
fi
# Wine's own background programs (services, the device manager) start with
# the session's first program and keep its standard streams open: started
# here with none, so ctest does not wait on them after each test.
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  wine wineboot </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
