#!/usr/bin/env bash
# Drives the real emulator in a tmux pane: its view shows the demo client's picture and, in its
# header, the reel being recorded; key 2 presses soft button 1 for the applet, an applet that stops sending makes the view say the
# picture is stale until the next one, a too narrow pane is told so, q quits, gives the terminal
# back, finishes the reel recorded since the start and frees the ports for a new start at once.
set -euo pipefail
export LC_ALL=C.UTF-8
emulator=$1
demo=$2
server=flightlcd-view-$$
work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  tmux -L "$server" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  cat "$work/pane" 2>/dev/null || true
  echo "--- demo client:"
  cat "$work/demo.log" 2>/dev/null || true
  exit 1
}
# Polls a condition for up to five seconds.
within() {
  for _ in $(seq 100); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}
capture() { tmux -L "$server" capture-pane -p -t view > "$work/pane"; }

read -r service control < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

tmux -L "$server" -f /dev/null new-session -d -s view -x 80 -y 24 \
  "$emulator --port $service --control-port $control --record $work/reel.png --lifetime 60; echo emulator exit \$?; sleep 60"
within "capture; grep -q 'no applet connected' '$work/pane'" || fail "no view"

# In a session of its own, so that stopping it below never leaves a stopped process in this
# script's process group, which the kernel would hang up.
LCDSVC_ADDRESS=127.0.0.1:$service setsid "$demo" --interval 20 > "$work/demo.log" 2>&1 &
demo_pid=$!
within "capture; grep -q '^> #1 ' '$work/pane'" || fail "the demo client is not on display"
tmux -L "$server" send-keys -t view 2
within "grep -q 'buttons 0x2' '$work/demo.log'" || fail "key 2 did not reach the applet as soft button 1"
within "grep -q 'buttons 0x0' '$work/demo.log'" || fail "soft button 1 was not released"

capture
head -1 "$work/pane" | grep -q "^LCD service emulator   service 127.0.0.1:$service   control 127.0.0.1:$control" ||
  fail "header line"
# The reel recorded since the start shows in the header; without a snapshot folder the legend
# offers no snapshot key.
head -1 "$work/pane" | grep -q '   ● REC$' || fail "the header does not say that a reel is recorded"
grep -q '^keys: 1-4 soft buttons   c cycle   u unplug/plug   q quit$' "$work/pane" ||
  fail "the legend of keys"
grep -q '  shown: #1 "LCD demo client"' "$work/pane" || fail "status line"
# The demo draws a frame round the LCD: the braille rows start and end with its edges.
sed -n 3p "$work/pane" | grep -q '^⡏⠉⠉' || fail "top left corner"
sed -n 13p "$work/pane" | grep -q '⠤⠤⠼$' || fail "bottom right corner"
while IFS= read -r line; do
  [ "${#line}" -le 80 ] || fail "a line wider than 80 columns: $line"
done < "$work/pane"

# A paused applet sends nothing: after 2 s the rule above the LCD says so, the picture stays as
# it was, and the next picture clears the note.
kill -STOP "$demo_pid"
sleep 0.2
capture
sed -n 3,13p "$work/pane" > "$work/picture"
within "capture; sed -n 2p '$work/pane' | grep -q '^── no new picture for 2 s ──'" ||
  fail "a paused applet's picture was not called stale"
sed -n 3,13p "$work/pane" | cmp -s - "$work/picture" || fail "the stale note changed the picture"
kill -CONT "$demo_pid"
within "capture; sed -n 2p '$work/pane' | grep -q '^─*$'" ||
  fail "the next picture did not clear the stale note"

# A terminal too narrow for the frame is told so, and gets the frame back once wide enough.
tmux -L "$server" resize-window -t view -x 60
within "capture; grep -q '^60 x [0-9]*; it needs 80 x 23\.$' '$work/pane'" ||
  fail "a 60-column terminal was not told that it is too small"
tmux -L "$server" resize-window -t view -x 80
# Any applet's row: a demo client paused long on a busy machine may have connected again as #2.
within "capture; grep -q '^> #[0-9]* ' '$work/pane'" || fail "the view did not come back at 80 columns"

tmux -L "$server" send-keys -t view q
within "capture; grep -q 'emulator exit 0' '$work/pane'" || fail "q did not end the emulator cleanly"
grep -q 'lcd-emulator: stopped' "$work/pane" || fail "the terminal was not given back"
# q finished the reel recorded since the start, which an independent decoder reads.
grep -q "lcd-emulator: reel $work/reel.png: [0-9]* frames" "$work/pane" || fail "q did not finish the reel"
/usr/bin/python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import reeldecode
assert len(reeldecode.frames(sys.argv[2])) > 10' "$(dirname "$0")/reel" "$work/reel.png" ||
  fail "the reel that q finished does not read"

# q freed the ports at once: a start right after takes them, the demo client's connection just
# closed by the emulator on the service port.
"$emulator" --no-view --no-web --port "$service" --control-port "$control" --lifetime 30 \
  > "$work/again.log" 2>&1 &
again=$!
within "grep -q 'service on 127.0.0.1:$service' '$work/again.log'" ||
  fail "a start right after q did not take the ports: $(cat "$work/again.log")"
kill -TERM "$again"
wait "$again" || fail "the emulator started again did not end cleanly on SIGTERM"
echo "terminal view: ok"
