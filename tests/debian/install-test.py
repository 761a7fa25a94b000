#!/usr/bin/env python3
"""The Debian package as a user gets it, run as root inside a throw-away system
(tests/support/throwaway-system) with its files in /tmp: installed with apt, then used by a user
without root rights made there, then removed.

Checks: apt installs it with what it depends on; a start without Wine, or where the prefix
cannot be made, says so; the installed emulator, sender and flightlcd show page 0 with the
sender's values (read through the emulator's control port), with a progress line while the first
start makes the Wine prefix under the user's home; a second start while the applet runs says so;
flightlcd --stop stops it, a start after that shows page 0 again and Ctrl-C stops that one;
`man flightlcd` shows the page that says where the prefix is; removing the package leaves none of
its files. Prints the install time and each start's time to the first page.
"""

import argparse
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from emulatorcheck import (Failure, control, image, read_frame_text, stop_processes,  # noqa: E402
                           wait_for)

USER = "flightlcd-pilot"
HOME = Path("/home") / USER
PREFIX = HOME / ".local/share/flightlcd/wineprefix"
CONTROL_PORT = 6062  # the emulator's default, as a user runs it
PATIENCE = 120  # seconds for the first start, which makes the Wine prefix


def run(*command, timeout=300):
    """Runs a command as root; its output, failing with it when the command fails."""
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed with {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result.stdout


def as_user(*command, environment=()):
    """The command line that runs command as the user, with a user's plain environment."""
    return ["runuser", "-u", USER, "--", "env", "-i", f"HOME={HOME}", f"USER={USER}",
            "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", *environment, *command]


def check_failing_starts():
    """Starts that cannot work end at once with status 1, saying why."""
    wine = Path("/usr/lib/wine/wine64")
    cases = [
        ("the prefix's folder is not writable", ["XDG_DATA_HOME=/usr"], None,
         "cannot make the Wine prefix /usr/flightlcd/wineprefix"),
        ("Wine is missing", [], wine, "Wine is not installed"),
    ]
    for what, environment, hidden, expected in cases:
        if hidden:
            hidden.rename(hidden.with_name(hidden.name + ".hidden"))
        try:
            result = subprocess.run(as_user("flightlcd", environment=environment),
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=30)
        finally:
            if hidden:
                hidden.with_name(hidden.name + ".hidden").rename(hidden)
        if result.returncode != 1 or expected not in result.stderr:
            raise Failure(f"{what}: flightlcd ended {result.returncode}, saying "
                          f"{result.stdout}{result.stderr}, not {expected!r}")
        print(f"{what}: {result.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser()
    for name in ("deb", "flight", "page0"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    page0 = read_frame_text(args.page0)
    processes = []
    logs = Path("/tmp/logs")
    logs.mkdir()

    def start(name, *command):
        log = open(logs / f"{name}.log", "w")
        process = subprocess.Popen(as_user(*command), cwd="/tmp", stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        processes.append(process)
        return process

    def log(name):
        return (logs / f"{name}.log").read_text()

    def applets():
        state = control(CONTROL_PORT, "state") or ""
        return next((int(word.split("=")[1]) for word in state.split()
                     if word.startswith("applets=")), None)

    try:
        deb = Path(args.deb)
        print(f"{deb.name}: {deb.stat().st_size} bytes")
        started = time.monotonic()
        run("apt-get", "install", "--yes", "--no-install-recommends", f"./{deb.name}")
        print(f"installed with apt in {time.monotonic() - started:.1f} s")
        files = [line for line in run("dpkg", "-L", "flightlcd").splitlines()
                 if Path(line).is_file()]
        owned_folders = [line for line in run("dpkg", "-L", "flightlcd").splitlines()
                         if line.rstrip("/").endswith("/flightlcd") and Path(line).is_dir()]
        protocol = "/usr/share/games/flightgear/Protocol/flightlcd.xml"
        if protocol not in files:
            raise Failure(f"the package does not put FlightGear's protocol file at {protocol}")
        run("useradd", "--create-home", USER)
        check_failing_starts()

        start("emulator", "lcd-emulator", "--no-view", "--no-web", "--lifetime", "600")
        wait_for("the installed emulator on its default control port",
                 lambda: applets() is not None, 20)
        start("sender", "telemetry-sender", "--file", args.flight, "--rate", "20")

        started = time.monotonic()
        first = start("flightlcd", "flightlcd")
        wait_for("page 0 with the sender's values after the first start",
                 lambda: image(CONTROL_PORT) == page0, PATIENCE)
        print(f"first start (the prefix made): page 0 after {time.monotonic() - started:.1f} s")
        if "making the Wine prefix" not in log("flightlcd"):
            raise Failure(f"the first start printed no progress line:\n{log('flightlcd')}")
        if not (PREFIX / ".flightlcd-ready").is_file() or PREFIX.stat().st_uid != \
                int(run("id", "-u", USER)):
            raise Failure(f"no Wine prefix of the user's own in {PREFIX}")

        again = subprocess.run(as_user("flightlcd"), stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=30)
        if again.returncode != 1 or "already running" not in again.stderr:
            raise Failure(f"a second start while one runs ended {again.returncode}, saying "
                          f"{again.stdout}{again.stderr}")
        print(f"a second start while one runs: {again.stderr.strip()}")

        run(*as_user("flightlcd", "--stop"), timeout=30)
        status = first.wait(30)
        if status != 0:
            raise Failure(f"flightlcd ended {status} after flightlcd --stop:\n{log('flightlcd')}")
        wait_for("the emulator to see the applet go", lambda: applets() == 0, 20)

        started = time.monotonic()
        second = start("flightlcd-again", "flightlcd")
        wait_for("page 0 with the sender's values after the second start",
                 lambda: image(CONTROL_PORT) == page0, PATIENCE)
        print(f"second start: page 0 after {time.monotonic() - started:.1f} s")
        # Ctrl-C in its terminal: SIGINT to its process group.
        os.killpg(second.pid, signal.SIGINT)
        status = second.wait(30)
        if status != 0 or "stopped" not in log("flightlcd-again"):
            raise Failure(f"flightlcd ended {status} after Ctrl-C:\n{log('flightlcd-again')}")
        wait_for("the emulator to see the applet go after Ctrl-C", lambda: applets() == 0, 20)
        print("flightlcd --stop and Ctrl-C each stop the applet")

        manual = run(*as_user("man", "-P", "cat", "flightlcd"))
        if "XDG_DATA_HOME" not in manual or "rm -rf ~/.local/share/flightlcd" not in manual:
            raise Failure(f"man flightlcd does not say where the prefix is:\n{manual}")
        for program in ("lcd-emulator", "telemetry-sender", "telemetry-print", "lcd-demo-client"):
            run(*as_user("man", "-w", program))
        print("man flightlcd: the page, with where the prefix is and how to remove it")

        control(CONTROL_PORT, "quit")
        stop_processes(processes)
        run("apt-get", "remove", "--yes", "flightlcd")
        left = [path for path in files + owned_folders if os.path.lexists(path)]
        if left:
            raise Failure(f"removing the package left {left}")
        if not PREFIX.is_dir():
            raise Failure("removing the package removed the user's Wine prefix")
        print(f"removed: none of its {len(files)} files left; the user's prefix stays")
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAIL: {failure}")
        for path in sorted(logs.iterdir()):
            print(f"--- {path.name}:\n{path.read_text()}")
        return 1
    finally:
        stop_processes(processes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
