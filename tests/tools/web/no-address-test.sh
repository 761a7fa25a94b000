#!/usr/bin/env bash
# lcd-emulator.exe --web-lan on a machine with no network address: it says once that it stops
# and exits 1. It runs in a network namespace of its own that holds loopback alone, with a Wine
# prefix and server of its own started there (Wine's server owns the program's sockets and lists
# its adapters, so it must see the namespace the program runs in). Arguments: the emulator, the
# wine-run script and a work folder. Needs root for the namespace; without it, skipped (77).
set -euo pipefail
emulator=$1 wine_run=$2 out=$3
if [ -z "${FLIGHTLCD_LOOPBACK_ONLY:-}" ]; then
  unshare --net true 2>/dev/null || { echo "skipped: no network namespace here (needs root)"; exit 77; }
  exec unshare --net env FLIGHTLCD_LOOPBACK_ONLY=1 bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$0" "$@"
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../wine-namespace-prefix.sh"
mkdir -p "$out"
trap end_own_wine_prefix EXIT
echo "a Wine prefix and server of the test's own, in a namespace with loopback alone"
# Wine listing loopback: "none" below is this namespace's answer.
own_wine_prefix "$out/wineprefix" "$wine_run" '127\.0\.0\.1'

status=0
said=$(timeout 60 "$wine_run" "$emulator" --no-view --web-lan --port 0 --control-port 0 \
  --web-port 0 --lifetime 5 2>&1 | tr -d '\r') || status=$?
[ $status -eq 1 ] || fail "the emulator exited $status (1 expected); it said: $said"
expected="lcd-emulator: web view on the network: this machine has no network address to serve the web view on; the emulator stops"
[ "$said" = "$expected" ] || fail "the emulator said: $said"
echo "ok: lcd-emulator.exe --web-lan with loopback alone says once that it stops, exits 1"
