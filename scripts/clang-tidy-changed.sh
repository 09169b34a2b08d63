#!/usr/bin/env bash
# clang-tidy-changed.sh [BUILD] [BASE]: runs clang-tidy (the checks of
# .clang-tidy) on the C++ files changed since BASE, with BUILD's
# compile_commands.json (default: build). Fails when it finds anything.
#
# BASE, when not given (nor in ORLU_TIDY_BASE): where this branch left main,
# the branch CI builds (the merge-base of HEAD with main, or origin/main) -
# so a branch is checked on everything it changes, committed or not. On main
# itself (or a checkout without it) that is HEAD, and the last commit is
# checked instead (HEAD^), with what is not yet committed. A changed header
# is checked through the source file of the same name beside it.
set -euo pipefail
build=${1:-build}
base=${2:-${ORLU_TIDY_BASE:-}}
cd "$(dirname "$0")/.."

if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy-changed: no $build/compile_commands.json; configure $build first" >&2
  exit 2
fi

if [ -z "$base" ]; then
  head=$(git rev-parse HEAD)
  for branch in main origin/main; do
    if fork=$(git merge-base HEAD "$branch" 2>/dev/null) && [ "$fork" != "$head" ]; then
      base=$fork
      break
    fi
  done
  if [ -z "$base" ]; then
    base=$(git rev-parse --verify --quiet HEAD^ || git hash-object -t tree /dev/null)
  fi
fi
echo "clang-tidy-changed: files changed since $(git rev-parse --short "$base")"

declare -A sources=()
while IFS= read -r file; do
  case "$file" in
    *.cc) candidate=$file ;;
    *.h) candidate=${file%.h}.cc ;;
    *) continue ;;
  esac
  [ -f "$candidate" ] || continue
  # Only what this build compiles (not the other system's files, nor fuzz targets
  # of a build without them).
  grep -q "\"file\": \"$PWD/$candidate\"" "$build/compile_commands.json" || continue
  sources[$candidate]=1
done < <(git diff --name-only --diff-filter=ACMR "$base" --)

if [ ${#sources[@]} -eq 0 ]; then
  echo "clang-tidy-changed: no changed C++ file that $build compiles"
  exit 0
fi
printf '%s\n' "${!sources[@]}" | sort | xargs -P "${JOBS:-$(nproc)}" -n 1 \
  clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
