#!/bin/sh
# windows-syntax-check.sh must|not-yet STAMP DEPFILE SOURCE COMPILER [FLAGS...]:
# compiles SOURCE for Windows without generating code, as the build's check
# that a file free of the OS compiles there.
#   must     a failure fails the build
#   not-yet  the file is known not to compile yet: a failure is expected, and
#            a success is reported so that the file is struck from the list
set -u
mode=$1 stamp=$2 depfile=$3 source=$4
shift 4
rm -f "$stamp"
if [ "$mode" = must ]; then
  errors=/dev/stderr
else
  errors=/dev/null
fi
if "$@" -fsyntax-only -MD -MF "$depfile" -MT "$stamp" "$source" 2>"$errors"; then
  compiled=true
else
  compiled=false
fi
if [ "$mode" = must ] && ! $compiled; then
  echo "$source must compile for Windows: nothing outside platform/ may need the OS" >&2
  exit 1
fi
if [ "$mode" = not-yet ] && $compiled; then
  echo "$source now compiles for Windows: strike it from ORLU_WINDOWS_NOT_YET_PORTABLE (cmake/OrluWindows.cmake)"
fi
# A failed compile may leave no dependency file; the source alone then.
[ -f "$depfile" ] || printf '%s: %s\n' "$stamp" "$source" > "$depfile"
touch "$stamp"
