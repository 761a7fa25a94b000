# Sourced by the tests that run a Windows program in a network namespace of their own: a Wine
# prefix and server of the test's own, started in that namespace (Wine's server owns the program's
# sockets and lists its adapters, so it must see the namespace the program runs in). The test
# defines fail MESSAGE.

# own_wine_prefix DIR WINE_RUN ADDRESS: a new prefix in DIR (FLIGHTLCD_WINEPREFIX), Wine started,
# and Wine's adapters listing ADDRESS (a grep pattern). Wine's driver that lists the adapters
# comes up with its first program, at times after it: a program that asks before then finds
# none, whatever the machine has.
own_wine_prefix() {
  local listed
  export FLIGHTLCD_WINEPREFIX=$1
  rm -rf "$FLIGHTLCD_WINEPREFIX"
  timeout 120 "$2" cmd /c exit >/dev/null 2>&1 || fail "Wine did not start in the namespace"
  for _ in $(seq 120); do
    listed=$(timeout 60 "$2" ipconfig 2>&1 || true)
    grep -q "$3" <<<"$listed" && return 0
    sleep 0.5
  done
  fail "Wine did not list $3 among its adapters within 60 s: $listed"
}

# Ends the prefix's server and removes the prefix.
end_own_wine_prefix() {
  [ -n "${FLIGHTLCD_WINEPREFIX:-}" ] || return 0
  local server=/usr/lib/wine/wineserver64
  [ -x "$server" ] || server=wineserver
  WINEPREFIX=$FLIGHTLCD_WINEPREFIX "$server" -k 2>/dev/null || true
  rm -rf "$FLIGHTLCD_WINEPREFIX" "$FLIGHTLCD_WINEPREFIX.fonts"
}
