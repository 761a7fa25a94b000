#!/usr/bin/python3 -B
# Reels from the emulator program, read back with an independent decoder (python3-pil).
"""usage: reel-test.py --emulator PATH --demo-client PATH --out DIR

Each test is one behaviour and starts the programs it needs. The full-disk test runs this file
again in a mount namespace of its own (root only; elsewhere it is skipped)."""

import os
import re
import signal
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', '..', 'support'))
import flightlcdtest  # noqa: E402
import reeldecode  # noqa: E402
from flightlcdtest import Failure, Program, say, wait_for  # noqa: E402

# The emulator stamps frames on its steady clock in milliseconds; the test reads the pictures
# over the control port, each read a round trip away, on a loaded machine.
TOLERANCE_MS = 40


class Emulator:
    def __init__(self, args, name, *options, prefix=()):
        self.args, self.name = args, name
        self.program = Program(args.out, name, [args.emulator, '--no-view', '--no-web', '--port',
                                                '0', '--control-port', '0', *options],
                               prefix=prefix)
        found = self.program.wait_for_output(r'service on 127\.0\.0\.1:(\d+), control on '
                                             r'127\.0\.0\.1:(\d+)')
        self.service, self.control_port = int(found.group(1)), int(found.group(2))

    def control(self, command):
        return flightlcdtest.control(self.control_port, command)

    def applet(self, *options):
        return Program(self.args.out, f'{self.name}-demo', [self.args.demo_client, *options],
                       env={'LCDSVC_ADDRESS': f'127.0.0.1:{self.service}'})

    def end(self, signal_number=signal.SIGTERM):
        """Ends it by a signal; its output."""
        # The signal goes to the timeout command the emulator runs under, which passes it on:
        # sent to the whole group, it would reach the emulator twice, the second time at its exit,
        # where it can hang AddressSanitizer's leak check (its tracer waits on a thread that has
        # the signal pending) for good.
        self.program.child.send_signal(signal_number)
        # Finishing a reel takes longer on a busy machine.
        self.program.wait(30)
        return self.program.output()


def out(args, name):
    path = os.path.join(args.out, name)
    if os.path.lexists(path):
        os.remove(path)
    return path


def control_error(emulator, command):
    try:
        emulator.control(command)
    except Failure as refused:
        return str(refused)
    raise Failure(f'{command} was taken')


def test_frames_are_the_pictures_shown_for_their_real_durations(args):
    emulator = Emulator(args, 'frames')
    applet = emulator.applet('--interval', '150', '--frames', '1000')
    wait_for('the applet on display', lambda: '#' in ''.join(emulator.control('image')))
    reel = out(args, 'frames.png')
    emulator.control(f'record start {reel}')
    # Every picture the LCD shows, with when it was first seen.
    seen = []
    end = time.monotonic() + 4
    while time.monotonic() < end:
        rows = tuple(emulator.control('image'))
        if not seen or seen[-1][0] != rows:
            seen.append((rows, time.monotonic()))
    answer = emulator.control('record stop')
    applet.stop()
    if f'path {reel}' not in answer:
        raise Failure(f'record stop answered {answer}')
    decoded = reeldecode.merged(reeldecode.frames(reel))
    pictures = [rows for rows, _ in decoded]
    shown = [rows for rows, _ in seen]
    # The first picture seen may be the one the reel started with, or the next.
    if pictures[1:len(shown)] != shown[1:] and pictures[:len(shown)] != shown:
        raise Failure(f'{len(pictures)} frames in the reel are not the {len(shown)} '
                             'pictures read through the control port')
    offset = 0 if pictures[0] == shown[0] else 1
    worst = 0
    for i in range(1, len(shown) - 1):
        interval = (seen[i + 1][1] - seen[i][1]) * 1000
        worst = max(worst, abs(decoded[i + offset][1] - interval))
    if worst > TOLERANCE_MS:
        raise Failure(f'a frame lasts {worst:.0f} ms longer or shorter than it was shown')
    say(f'  {len(decoded)} frames, the durations within {worst:.0f} ms of the intervals seen')


def test_start_stop_and_start_again_each_make_a_whole_reel(args):
    emulator = Emulator(args, 'again')
    applet = emulator.applet('--interval', '40')
    first, second = out(args, 'again-1.png'), out(args, 'again-2.png')
    link, target = out(args, 'again-link.png'), out(args, 'again-target')
    with open(target, 'w') as kept:
        kept.write('keep')
    os.symlink(target, link)
    emulator.control(f'record start {first}')
    time.sleep(0.5)
    if 'already recording' not in control_error(emulator, f'record start {second}'):
        raise Failure('a second record start was not refused')
    emulator.control('record stop')
    if 'no reel' not in control_error(emulator, 'record stop'):
        raise Failure('record stop without a reel was not refused')
    for taken in (first, link):
        if 'is there already' not in control_error(emulator, f'record start {taken}'):
            raise Failure(f'record start over {taken} was not refused')
    if open(target).read() != 'keep':
        raise Failure('a reel was written through a link')
    emulator.control(f'record start {second}')
    time.sleep(0.5)
    emulator.control('record stop')
    applet.stop()
    emulator.end()
    for reel in (first, second):
        if len(reeldecode.frames(reel)) < 5:
            raise Failure(f'{reel} holds too few frames')


def test_a_reel_stops_at_its_bound_kept_and_valid(args):
    reel = out(args, 'bound.png')
    emulator = Emulator(args, 'bound', '--record', reel, '--record-limit', '3')
    applet = emulator.applet('--interval', '10')
    emulator.program.wait_for_output(r'reel .*bound\.png stopped: its bound of 3 KiB is reached')
    applet.stop()
    output = emulator.end()
    size = os.path.getsize(reel)
    if size > 3 * 1024:
        raise Failure(f'the reel took {size} bytes, past its bound')
    decoded = reeldecode.frames(reel)
    match = re.search(r'reel .*bound\.png: (\d+) frames, (\d+) bytes', output)
    if not match or int(match.group(1)) != len(decoded) or int(match.group(2)) != size:
        raise Failure(f'the emulator did not say what the reel holds: {output}')


def test_a_signal_ends_the_emulator_with_its_reel_finished(args):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        reel = out(args, f'signal-{name}.png')
        emulator = Emulator(args, f'signal-{name}', '--record', reel)
        applet = emulator.applet('--interval', '30')
        wait_for('frames', lambda: os.path.getsize(reel) > 2000)
        applet.stop()  # the LCD goes dark, a last frame that lasts until the signal
        time.sleep(1.2)
        output = emulator.end(number)
        if f'reel {reel}:' not in output or emulator.program.child.returncode != 0:
            raise Failure(f'{name} did not finish the reel: {output}')
        last = reeldecode.frames(reel)[-1][1]
        if not 1100 <= last <= 3000:
            raise Failure(f'after {name} the last frame lasts {last} ms, not its 1.2 s')


FULL_DISK = '''
set -e
mount -t tmpfs -o size=64k,mode=0700 reel-test "$1"
head -c "$2" /dev/zero > "$1/filler" 2>/dev/null || true
shift 2
exec "$@"
'''


def test_a_full_disk_leaves_a_valid_reel_or_none(args):
    if os.geteuid() != 0:
        pytest.skip('a tmpfs of its own needs root (the test command runs as root)')
    for filler, kept in ((56 * 1024, True), (64 * 1024, False)):
        folder = os.path.join(args.out, f'full-{kept}')
        os.makedirs(folder, exist_ok=True)
        inner = subprocess.run(
            ['unshare', '--mount', '--propagation', 'private', 'sh', '-c', FULL_DISK, 'sh',
             folder, str(filler), sys.executable, '-B', os.path.abspath(__file__), '--emulator',
             args.emulator, '--demo-client', args.demo_client, '--out', args.out,
             '--inner-full-disk', folder], capture_output=True, text=True, timeout=120)
        say('\n'.join('    ' + line for line in inner.stdout.splitlines()))
        if inner.returncode != 0 or f'kept={kept}' not in inner.stdout:
            raise Failure(f'a full disk ({filler} bytes taken):\n{inner.stdout}{inner.stderr}')


def inner_full_disk(args):
    """In the mount namespace, on the small tmpfs: record until the disk is full."""
    reel = os.path.join(args.inner_full_disk, 'reel.png')
    emulator = Emulator(args, 'full-inner')
    applet = emulator.applet('--interval', '10')
    wait_for('the applet on display', lambda: '#' in ''.join(emulator.control('image')))
    try:
        emulator.control(f'record start {reel}')
    except Failure as refused:
        if 'the disk is full' not in str(refused) or os.path.lexists(reel):
            raise
        print(f'record start refused: {refused}; no file; kept=False')
        return
    emulator.program.wait_for_output(r'stopped: the disk is full; its \d+ frames')
    answer = emulator.control('record stop')
    applet.stop()
    emulator.end()
    decoded = reeldecode.frames(reel)
    if f'frames {len(decoded)}' not in answer:
        raise Failure(f'record stop answered {answer}, the reel holds {len(decoded)}')
    print(f'{len(decoded)} frames kept in {os.path.getsize(reel)} bytes; kept=True')


if __name__ == '__main__':
    OPTIONS = ['emulator', 'demo-client', 'out']
    if '--inner-full-disk' in sys.argv:
        # The inner run, in the mount namespace: that one behaviour, for the outer test to read.
        try:
            inner_full_disk(flightlcdtest.read_options(__file__, OPTIONS + ['inner-full-disk']))
        finally:
            Program.stop_all()
    else:
        sys.exit(flightlcdtest.run(__file__, OPTIONS))
