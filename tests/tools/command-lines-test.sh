#!/usr/bin/env bash
# Every program's command line alike: --version prints "PROGRAM VERSION", --help the usage on
# standard output, and a bad option exits 2 naming the option and the hint, on standard error.
# Arguments: the package's version, a protocol file for the FlightGear check, then the programs.
set -euo pipefail
version=$1 protocol=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in "$@"; do
  name=$(basename "$program")
  [ "$("$program" --version)" = "$name $version" ] || fail "$name --version: $("$program" --version)"
  "$program" --help | grep -qx "Usage: $name \[OPTIONS\].*" || fail "$name --help: no usage line"
  # The check's FILE is given, so that the unknown option is the only fault.
  operands=()
  [ "$name" != flightgear-protocol-check ] || operands=("$protocol")
  status=0
  error=$("$program" --no-such-option "${operands[@]}" 2>&1 >/dev/null) || status=$?
  [ $status -eq 2 ] || fail "$name --no-such-option exits $status"
  expected="$name: The following argument was not expected: --no-such-option
Try '$name --help'."
  [ "$error" = "$expected" ] || fail "$name --no-such-option says: $error"
done
echo "$# programs: --version, --help and a bad option alike"
