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
export FLIGHTLCD_WINEPREFIX=$out/wineprefix
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=wineserver
finish() {
  WINEPREFIX=$FLIGHTLCD_WINEPREFIX "$server" -k 2>/dev/null || true
  rm -rf "$FLIGHTLCD_WINEPREFIX" "$FLIGHTLCD_WINEPREFIX.fonts"
}
rm -rf "$FLIGHTLCD_WINEPREFIX"
mkdir -p "$out"
trap finish EXIT
echo "a Wine prefix and server of the test's own, in a namespace with loopback alone"
# Wine's driver that lists the adapters comes up with its first program, at times after it: a
# program that asks before then finds none, whatever the machine has. Wait until it lists
# loopback, so that "none" below is this namespace's answer.
timeout 120 "$wine_run" cmd /c exit >/dev/null 2>&1 || fail "Wine did not start in the namespace"
for _ in $(seq 120); do
  listed=$(timeout 60 "$wine_run" ipconfig 2>&1 || true)
  grep -q '127\.0\.0\.1' <<<"$listed" && break
  sleep 0.5
done
grep -q '127\.0\.0\.1' <<<"$listed" || fail "Wine listed no loopback adapter within 60 s: $listed"

status=0
said=$(timeout 60 "$wine_run" "$emulator" --no-view --web-lan --port 0 --control-port 0 \
  --web-port 0 --lifetime 5 2>&1 | tr -d '\r') || status=$?
[ $status -eq 1 ] || fail "the emulator exited $status (1 expected); it said: $said"
expected="lcd-emulator: web view on the network: this machine has no network address to serve the web view on; the emulator stops"
[ "$said" = "$expected" ] || fail "the emulator said: $said"
echo "ok: lcd-emulator.exe --web-lan with loopback alone says once that it stops, exits 1"
