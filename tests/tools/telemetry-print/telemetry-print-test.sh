#!/usr/bin/env bash
# telemetry-print as a user runs it: its usage, a bad option, and a recording that the sender
# replays as it was sent. Arguments: the printer and the sender programs, the package's version.
set -euo pipefail
print=$1 sender=$2 version=$3
work=$(mktemp -d)
print_pid=
finish() {
  [ -z "$print_pid" ] || { kill "$print_pid" 2>/dev/null || true; wait "$print_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$print" --help >"$work/help" || fail "--help exits $?"
grep -qx 'Usage: telemetry-print \[OPTIONS\]' "$work/help" || fail "--help: $(cat "$work/help")"
[ "$("$print" --version)" = "telemetry-print $version" ] || fail "--version: $("$print" --version)"
status=0
"$print" --record 2>"$work/error" || status=$?
[ $status -eq 2 ] || fail "--record without a file exits $status"
grep -q '^telemetry-print: --record: 1 required FILE missing$' "$work/error" || fail "$(cat "$work/error")"
status=0
"$print" --record /nonexistent/flight.txt 2>"$work/error" || status=$?
[ $status -eq 1 ] && grep -q 'cannot write /nonexistent/flight.txt' "$work/error" ||
  fail "an unwritable recording: exit $status, $(cat "$work/error")"
# A planted symbolic link is not followed, and a FIFO, read or not, is not waited on.
ln -s "$work/elsewhere.txt" "$work/link.txt"
mkfifo "$work/fifo"
refused() {
  local name=$1 why=$2 status=0
  timeout 10 "$print" --record "$work/$name" 2>"$work/error" || status=$?
  [ $status -ne 124 ] || fail "waited 10 s for telemetry-print --record $name to refuse"
  [ $status -eq 1 ] && grep -qx "telemetry-print: cannot write $work/$name: $why" "$work/error" ||
    fail "--record $name: exit $status, $(cat "$work/error")"
}
refused link.txt "it is a symbolic link"
refused fifo "it is not a regular file"
sleep 30 <>"$work/fifo" >/dev/null 2>&1 &
reader=$!
refused fifo "it is not a regular file"
kill $reader
[ ! -e "$work/elsewhere.txt" ] || fail "--record wrote through the planted link"

"$print" --record "$work/flight.txt" >/dev/null 2>"$work/print.log" &
print_pid=$!
# It is receiving once port 6060 is taken.
for ((i = 0; i < 100; i++)); do
  python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).bind(("", 6060))' \
    2>/dev/null || break
  sleep 0.1
done
[ $i -lt 100 ] || fail "telemetry-print did not take UDP port 6060 within 10 s: $(cat "$work/print.log")"
"$sender" --count 5 --rate 50 >/dev/null
for ((i = 0; i < 100; i++)); do
  [ "$(wc -l <"$work/flight.txt" 2>/dev/null || echo 0)" -ge 5 ] && break
  sleep 0.1
done
[ $i -lt 100 ] || fail "5 datagrams were not recorded within 10 s; recorded: $(wc -l <"$work/flight.txt")"
"$sender" --count 5 --rate 50 --print >"$work/sent.txt"
diff "$work/sent.txt" "$work/flight.txt" >&2 || fail "the recording differs from what was sent"
"$sender" --file "$work/flight.txt" --count 5 --print >"$work/replayed.txt"
diff "$work/sent.txt" "$work/replayed.txt" >&2 || fail "the replay differs from the recording"
echo "telemetry-print: usage, bad options, a link and a FIFO refused, a recording replayed as sent"
