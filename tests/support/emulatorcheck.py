# What the window and package tests share: bounded waits, the emulator's control port, frames.
"""Helpers for tests that drive the emulator from outside: waits that fail saying what they
waited for, control commands, and the pages' reference frames as the control command image
writes them."""

import os
import select
import signal
import socket
import subprocess
import time
from pathlib import Path

LCD_WIDTH, LCD_HEIGHT = 160, 43


class Failure(Exception):
    pass


def start_xvfb(log_path, patience=20):
    """An Xvfb display of its own (the first free number, which Xvfb names itself), in a session
    of its own so that stop_processes ends it; the process and the display's name (":N")."""
    read, write = os.pipe()
    with open(log_path, "w") as log:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=[write], stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    os.close(write)
    number = b""
    end = time.monotonic() + patience
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], max(0, end - time.monotonic()))
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                stop_processes([xvfb])
                raise Failure(f"waited {patience} s for Xvfb to name its display (log {log_path})")
            number += chunk
    finally:
        os.close(read)
    return xvfb, ":" + number.decode().strip()


def stop_wine_server(env):
    """Ends the Wine server of env's prefix, and with it every Windows program left in it."""
    server = "/usr/lib/wine/wineserver64"
    if not os.access(server, os.X_OK):
        server = "wineserver"
    subprocess.run([server, "-k"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def stop_processes(processes):
    """Kills each process's group (they start in sessions of their own) and reaps it."""
    for process in processes:
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait()


def wait_for(what, check, patience=20):
    """Calls check until it returns something true; fails saying what it waited for."""
    end = time.monotonic() + patience
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"waited {patience} s for {what}")
        time.sleep(0.05)


def control(port, command):
    """One control command; its answer up to the closing ok or error line, None when nothing
    listens."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(command.encode() + b"\n")
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
                last = answer.splitlines()[-1]
                if answer.endswith(b"\n") and (last == b"ok" or last.startswith(b"error")):
                    break
        return answer.decode()
    except OSError:
        return None


def image(port):
    """The emulator's picture as rows of '#' and '.', None when it did not answer."""
    lines = (control(port, "image") or "").splitlines()
    return lines[:LCD_HEIGHT] if lines[-1:] == ["ok"] else None


def read_frame_text(path):
    """A reference frame (two pixel rows a line in half blocks) as the rows of image()."""
    rows = [["."] * LCD_WIDTH for _ in range(LCD_HEIGHT)]
    for i, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines()):
        for x, c in enumerate(line):
            if c in "\u2580\u2588":
                rows[2 * i][x] = "#"
            if c in "\u2584\u2588" and 2 * i + 1 < LCD_HEIGHT:
                rows[2 * i + 1][x] = "#"
    return ["".join(row) for row in rows]
