#!/usr/bin/env bash
# lcd-emulator.exe started from a command prompt: Wine's cmd in a tmux pane, a console of its own.
# The emulator is a program of the GUI subsystem (so a double-click opens no empty console): the
# prompt comes back at once, and the emulator prints in the prompt's console all the same: its
# help, its addresses with the pairing address's QR code (the console shows escape sequences) and
# the reel's path in Windows form; a letter that no ANSI code page of the West has (Ω) reaches the
# file's name and the console whole, and the prefix keeps the applet's face; Ctrl+C there ends it
# as quit does. It runs in a network namespace of its own whose one address, 192.0.2.1, is on one
# end of a veth pair, with a Wine prefix and server of its own started there (Wine's server lists
# the adapters). Arguments: the emulator, the wine-run script and a work folder.
# Needs root for the namespace; without it, skipped (77).
set -euo pipefail
emulator=$1 wine_run=$2 out=$3
if [ -z "${FLIGHTLCD_CONSOLE_NAMESPACE:-}" ]; then
  unshare --net true 2>/dev/null || { echo "skipped: no network namespace here (needs root)"; exit 77; }
  exec unshare --net env FLIGHTLCD_CONSOLE_NAMESPACE=1 bash -c 'ip link set lo up &&
    ip link add lan0 type veth peer name lan1 && ip addr add 192.0.2.1/24 dev lan0 &&
    ip link set lan1 up && ip link set lan0 up &&
    exec "$0" "$@"' "$0" "$@"
fi
export LC_ALL=C.UTF-8
tmux=(tmux -L "flightlcd-console-$$" -f /dev/null)
. "$(dirname "$0")/../wine-namespace-prefix.sh"
finish() {
  "${tmux[@]}" kill-server >/dev/null 2>&1 || true
  end_own_wine_prefix
}
fail() {
  echo "FAIL: $*"
  echo "--- the prompt's console:"
  cat "$out/pane" 2>/dev/null || true
  exit 1
}
rm -rf "$out/reels"
mkdir -p "$out/reels"
trap finish EXIT

headers=$(x86_64-w64-mingw32-objdump -p "$emulator")
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" ||
  fail "$emulator is not a program of the GUI subsystem: $(grep '^Subsystem' <<<"$headers")"

echo "a Wine prefix and server of the test's own, in a namespace whose address is 192.0.2.1"
own_wine_prefix "$out/wineprefix" "$wine_run" '192\.0\.2\.1'

capture() { "${tmux[@]}" capture-pane -p -J -S - -t prompt > "$out/pane"; }
# Polls the console for a line matching the pattern, for up to 30 s.
shows() {
  for _ in $(seq 300); do
    capture
    grep -q -- "$1" "$out/pane" && return 0
    sleep 0.1
  done
  return 1
}
exe="Z:${emulator//\//\\}"
"${tmux[@]}" new-session -d -s prompt -x 160 -y 80 "cd '$out' && '$wine_run' cmd; sleep 60"
shows '>$' || fail "no prompt"

echo "the help, in the prompt's console"
"${tmux[@]}" send-keys -t prompt -l "$exe --help"
"${tmux[@]}" send-keys -t prompt Enter
shows '^Usage: lcd-emulator' || fail "--help printed nothing in the console"
shows '^Exit status: ' || fail "--help's text did not end in the console"
# A clear screen, so that the run's lines are not drawn over the help's.
"${tmux[@]}" send-keys -t prompt -l "cls"
"${tmux[@]}" send-keys -t prompt Enter
for _ in $(seq 100); do
  "${tmux[@]}" capture-pane -p -t prompt | grep -q '^Usage: lcd-emulator' || break
  sleep 0.1
done

echo "a run with the web view on the network and a reel, in the prompt's console"
"${tmux[@]}" send-keys -t prompt -l "$exe --no-view --web-lan --port 0 --control-port 0 --web-port 0 --lifetime 4 --record reels/Ωmega.png"
"${tmux[@]}" send-keys -t prompt Enter
shows '^lcd-emulator: stopped' || fail "the emulator's run did not show in the console"
# From the run's command line on: the prompt is back before the emulator has stopped.
sed -n '/--record reels\/Ωmega.png/,$p' "$out/pane" > "$out/run"
sed -n '2,$p' "$out/run" | sed '/^lcd-emulator: stopped/,$d' | grep -q '^Z:\\.*>' ||
  fail "the prompt did not come back while the emulator ran (not a program of the GUI subsystem?)"
grep -q 'lcd-emulator: service on 127\.0\.0\.1:[0-9]*, control on 127\.0\.0\.1:[0-9]*' "$out/run" ||
  fail "no service line"
grep -q 'lcd-emulator: web view on the network: http://192\.0\.2\.1:[0-9]*/?pair=[0-9a-f]\{32\}' \
  "$out/run" || fail "no pairing address"
grep -q '█' "$out/run" || fail "no QR code in a console that shows one"
grep -q '^lcd-emulator: recording to reels\\Ωmega\.png' "$out/run" ||
  fail "the reel's path is not in Windows form"
grep -q '^lcd-emulator: reel reels\\Ωmega\.png: [0-9]* frames' "$out/run" ||
  fail "the reel's end is not said, in Windows form"
[ -s "$out/reels/Ωmega.png" ] || fail "no reel reels/Ωmega.png was written: $(ls "$out/reels")"
# Wine resets a prefix's font substitutes when a program of another code page starts in it; the
# applet, sharing the prefix, would lose the LCD's face.
substitute=$("$wine_run" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
  /v 'MS Shell Dlg' 2>/dev/null | tr -d '\r')
grep -q 'Microsoft Sans Serif' <<<"$substitute" ||
  fail "the emulator's run changed the prefix's face for the applet: $substitute"

echo "Ctrl+C in the prompt's console ends a run as quit does, its reel finished"
"${tmux[@]}" send-keys -t prompt -l "$exe --no-view --no-web --port 0 --control-port 0 --lifetime 60 --record reels/ctrl-c.png"
"${tmux[@]}" send-keys -t prompt Enter
shows '^lcd-emulator: recording to reels\\ctrl-c\.png' || fail "the run to stop with Ctrl+C did not start"
"${tmux[@]}" send-keys -t prompt C-c
shows '^lcd-emulator: reel reels\\ctrl-c\.png: [0-9]* frames' || fail "Ctrl+C did not finish the reel"
echo "ok: lcd-emulator.exe in a command prompt: the prompt back at once, its help, addresses, QR code and reel there, Ctrl+C"
