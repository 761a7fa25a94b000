# What every Python test shares: programs, the emulator's control interface, waits, QR codes.
"""The Python tests' one toolbox: programs started and stopped, one control client, one bounded
wait that fails saying what it waited for, one QR decoder, and run(), which runs a test file under
pytest with the options ctest gives it."""

import argparse
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import zipfile
import zlib
from pathlib import Path

import pytest

LCD_WIDTH, LCD_HEIGHT = 160, 43
LOOPBACK = '127.0.0.1'
PATIENCE_S = 8.0
# Every program started here ends after this many seconds at the latest, whatever becomes of
# the test (a demo client waits for a lost service for ever).
LIFETIME_S = 240


class Failure(AssertionError):
    """A check that does not hold; pytest reports it as a failed assertion."""


def say(text):
    """A line before anything that can take long, so that a slow step is never silent."""
    print(text, flush=True)


def wait_for(what, probe, patience=PATIENCE_S):
    """Calls probe until it answers something true (None, False, 0 and empty texts and lists
    are no answer yet), and returns that answer. Fails after patience seconds saying what it
    waited for."""
    end = time.monotonic() + patience
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f'waited {patience:g} s for {what}')
        time.sleep(0.05)


def runner(program, wine_run):
    """The command that runs program: a Windows one (.exe) runs under Wine through wine_run."""
    return [wine_run, program] if program.endswith('.exe') else [program]


class Program:
    """A program started by a test, in a session of its own, its output in a file under out;
    prefix runs it elsewhere (e.g. `ip netns exec NAME`). A Windows program runs in wineprefix, by
    default FLIGHTLCD_WINEPREFIX, where cmake/wine-run runs it. Every one still running when a
    test ends is stopped."""
    running = []

    def __init__(self, out, name, args, env=None, prefix=(), wineprefix=None):
        self.log = os.path.join(out, f'{name}.log')
        self.wineprefix = wineprefix or os.environ.get('FLIGHTLCD_WINEPREFIX')
        environment = dict(os.environ, **(env or {}))
        with open(self.log, 'w') as log:
            self.child = subprocess.Popen(
                [*prefix, 'timeout', str(LIFETIME_S), *args], stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, env=environment, start_new_session=True)
        Program.running.append(self)

    def output(self):
        """What it printed so far, its lines ended by \\n (a Windows program's by \\r\\n too)."""
        with open(self.log, errors='replace') as log:
            return log.read().replace('\r\n', '\n')

    def wait_for_output(self, pattern, patience=PATIENCE_S):
        """The first match of pattern in the output, waited for."""
        return wait_for(f'{pattern} in {self.log}',
                        lambda: re.search(pattern, self.output()), patience)

    def wait(self, patience=PATIENCE_S):
        """Its exit status, once it has ended by itself."""
        wait_for(f'{self.log} to end', lambda: self.child.poll() is not None, patience)
        return self.child.returncode

    def stop(self):
        if self in Program.running:
            Program.running.remove(self)
        if self.child.poll() is not None:
            return
        os.killpg(self.child.pid, signal.SIGTERM)
        try:
            self.child.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.child.pid, signal.SIGKILL)
            self.child.wait()

    @staticmethod
    def stop_all():
        for program in reversed(list(Program.running)):
            program.stop()


def start_logged(log_path, command, env, cwd=None, wineprefix=None):
    """A process of a test's own (one that Program's lifetime and environment do not fit), in a
    session of its own, its output in log_path, which control() reads for an emulator's token
    file (a Windows one's in wineprefix); stop_processes ends it."""
    watch_log(log_path, wineprefix)
    with open(log_path, 'w') as log:
        return subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)


def stop_processes(processes):
    """Kills each process's group (they start in sessions of their own) and reaps it."""
    for process in processes:
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()


def unpack_zip(zip_path, out):
    """The folder out made afresh, the zip unpacked into out/unpacked as Python unpacks (without
    execute bits); the zip's own folder there."""
    out = Path(out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(out / 'unpacked')
    return out / 'unpacked' / Path(zip_path).stem


def stop_wine_server(env):
    """Ends the Wine server of env's prefix, and with it every Windows program left in it."""
    server = '/usr/lib/wine/wineserver64'
    if not os.access(server, os.X_OK):
        server = 'wineserver'
    subprocess.run([server, '-k'], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def start_xvfb(log_path, patience=20):
    """An Xvfb display of its own (the first free number, which Xvfb names itself), in a session
    of its own so that stop_processes ends it; the process and the display's name (":N")."""
    read, write = os.pipe()
    with open(log_path, 'w') as log:
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24',
                                 '-nolisten', 'tcp'], pass_fds=[write], stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    os.close(write)
    number = b''
    end = time.monotonic() + patience
    try:
        while not number.endswith(b'\n'):
            ready, _, _ = select.select([read], [], [], max(0, end - time.monotonic()))
            chunk = os.read(read, 16) if ready else b''
            if not chunk:
                stop_processes([xvfb])
                raise Failure(f'waited {patience} s for Xvfb to name its display (log {log_path})')
            number += chunk
    finally:
        os.close(read)
    return xvfb, ':' + number.decode().strip()


# Logs of emulators that tests started without Program, with the Wine prefix of each .exe.
_watched_logs = {}


def watch_log(path, wineprefix=None):
    """Makes control() look for the token file of an emulator that writes its output to path
    (a Windows one's path, in wineprefix, converted)."""
    _watched_logs[str(path)] = wineprefix


def default_token_file(port):
    """Where a native emulator on this control port keeps its token unless told otherwise: in
    the user's data folder, $XDG_DATA_HOME/flightlcd/lcd-emulator (~/.local/share when unset)."""
    data = os.environ.get('XDG_DATA_HOME', '')
    if not data.startswith('/'):
        data = os.path.join(os.path.expanduser('~'), '.local', 'share')
    return os.path.join(data, 'flightlcd', 'lcd-emulator', f'control-{port}.token')


def _unix_path(path, wineprefix):
    """A path as a Windows emulator printed it (C:\\...), through the prefix's drive links."""
    drive = re.match(r'^([A-Za-z]):\\(.*)$', path)
    if not drive or not wineprefix:
        return path
    rest = drive.group(2).replace('\\', '/')
    return os.path.join(wineprefix, 'dosdevices', drive.group(1).lower() + ':', rest)


def token_file(port):
    """The token file of the emulator on this control port: the one it named at its start in the
    output of a Program or a watched log, else the default."""
    outputs = [(program.output(), program.wineprefix) for program in Program.running]
    for path, prefix in _watched_logs.items():
        try:
            outputs.append((Path(path).read_text(errors='replace').replace('\r\n', '\n'), prefix))
        except OSError:
            pass
    for output, wineprefix in outputs:
        if re.search(rf'control on 127\.0\.0\.1:{port}\b', output):
            named = re.search(r'control token in (.+)', output)
            if named:
                return _unix_path(named.group(1).strip(), wineprefix)
    return default_token_file(port)


def control(port, command, host=LOOPBACK):
    """One command on the emulator's control interface, after the token it asks for first (from
    token_file): its data lines, without the closing "ok". An "error ..." answer, or a
    connection that ends first, fails; OSError when nothing listens or no token is there yet."""
    with open(token_file(port)) as kept:
        token = kept.readline().strip()
    with socket.create_connection((host, port), timeout=PATIENCE_S) as s:
        s.sendall(f'token {token}\n{command}\n'.encode())
        answer = b''
        admitted = False
        while True:
            chunk = s.recv(65536)
            if not chunk:
                raise Failure(f'{command}: the control connection ended: {answer!r}')
            answer += chunk
            if not admitted and answer.startswith(b'ok\n'):
                answer, admitted = answer[3:], True
            lines = answer.decode(errors='replace').split('\n')
            if len(lines) >= 2 and answer.endswith(b'\n'):
                last = lines[-2]
                if last == 'ok':
                    return lines[:-2]
                if last.startswith('error'):
                    raise Failure(f'{command}: {last}')


def answering(port, command, host=LOOPBACK):
    """control()'s data lines, or None while nothing listens on port: for waiting until the
    emulator is up."""
    try:
        return control(port, command, host)
    except OSError:
        return None


def state(port, host=LOOPBACK):
    """The state line as a dict: plugged, buttons, shown and the rest."""
    line = control(port, 'state', host)[0]
    return dict(field.split('=') for field in line.split(' '))


def image(port, host=LOOPBACK):
    """The emulator's picture as rows of '#' and '.', None while nothing listens."""
    rows = answering(port, 'image', host)
    return rows[:LCD_HEIGHT] if rows is not None else None


def read_frame_text(path):
    """A reference frame (two pixel rows a line in half blocks) as the rows of image()."""
    rows = [['.'] * LCD_WIDTH for _ in range(LCD_HEIGHT)]
    for i, line in enumerate(Path(path).read_text(encoding='utf-8').splitlines()):
        for x, c in enumerate(line):
            if c in '\u2580\u2588':
                rows[2 * i][x] = '#'
            if c in '\u2584\u2588' and 2 * i + 1 < LCD_HEIGHT:
                rows[2 * i + 1][x] = '#'
    return [''.join(row) for row in rows]


def write_png(path, rows, scale=4):
    """rows of '1' (dark) and '0' (light) as a grey PNG, scale x scale pixels each."""
    raw = b''
    for row in rows:
        line = b''.join(b'\x00' * scale if c == '1' else b'\xff' * scale for c in row)
        raw += (b'\x00' + line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    header = struct.pack('>IIBBBBB', len(rows[0]) * scale, len(rows) * scale, 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw))
                + chunk(b'IEND', b''))


def decode_qr(path):
    """The text of the QR code in the picture at path, read by zbarimg (zbar-tools); empty when
    it holds none."""
    result = subprocess.run(['zbarimg', '--quiet', '--raw', path], capture_output=True, text=True,
                            timeout=30)
    return result.stdout.strip()


_options = None


@pytest.fixture(scope='session')
def args():
    """The test file's options, as run() read them (--demo-client as args.demo_client)."""
    return _options


@pytest.fixture(autouse=True)
def _programs_stopped():
    """What a test started does not outlive it; what a module's fixture started before it does."""
    before = list(Program.running)
    yield
    for program in reversed(list(Program.running)):
        if program not in before:
            program.stop()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """The test's own outcome as item.call_report, for fixtures that act after a failure."""
    outcome = yield
    report = outcome.get_result()
    if report.when == 'call':
        item.call_report = report


def read_options(path, required, optional=()):
    """The options of the test file at path from the command line, names without the dashes;
    every required one must be there."""
    parser = argparse.ArgumentParser(prog=os.path.basename(path))
    for name in required:
        parser.add_argument(f'--{name}', required=True)
    for name in optional:
        parser.add_argument(f'--{name}')
    options = parser.parse_args()
    if getattr(options, 'out', None):
        os.makedirs(options.out, exist_ok=True)
    return options


def run(path, required, optional=()):
    """Runs the test file at path under pytest: each test_ function in file order, each failure
    reported with its assertion's message. Its options (read_options) reach the tests as the
    fixture args. The exit status: 0 when every test passed."""
    global _options
    _options = read_options(path, required, optional)
    # Hyphens in the files' names: imported by path, not as packages. Nothing is cached in the
    # source tree.
    return pytest.main([path, '-v', '--tb=short', '--import-mode=importlib',
                        '-p', 'no:cacheprovider', '--rootdir', os.path.dirname(path),
                        '-o', 'console_output_style=classic'],
                       plugins=[sys.modules[__name__]])
