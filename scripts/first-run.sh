#!/bin/sh
# The README's two commands on a machine with only what a minimal Debian
# installs (no make): brings make, then runs `make demo` or `make test`,
# which install everything else they need.
# usage: sh scripts/first-run.sh demo|test
set -e
case "${1:-}" in
  demo | test) ;;
  *)
    echo "usage: sh scripts/first-run.sh demo|test" >&2
    exit 2
    ;;
esac
if ! command -v make >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends make
fi
cd "$(dirname "$0")/.."
exec make "$1"
