#!/usr/bin/env python3
"""The Windows zip on Linux as its README.txt tells a user of any distribution with Wine: each
program started through the zip's flightlcd-wine, which makes and sets up a Wine prefix of
flightlcd's own on the first start. Page 0 then matches the reference drawn in the LCD's face;
flightlcd-wine --remove-prefix removes the prefix. The zip is unpacked without execute bits, as
some unpackers leave it, and run through bash, as README.txt says.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from emulatorcheck import (Failure, control, image, read_frame_text, stop_processes,  # noqa: E402
                           stop_wine_server, wait_for)

PATIENCE = 120  # seconds; the first start makes the Wine prefix
CONTROL_PORT = 6062  # the emulator's default, as a user runs it


def main():
    parser = argparse.ArgumentParser()
    for name in ("zip", "flight", "page0", "out"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    out = Path(args.out).resolve()
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    with zipfile.ZipFile(args.zip) as z:
        z.extractall(out / "unpacked")
    root = out / "unpacked" / Path(args.zip).stem
    home = out / "home"
    home.mkdir()
    prefix = home / ".local/share/flightlcd/wineprefix"
    # A user's plain environment: nothing of the project's Wine set-up, no display.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("LCDSVC", "WINE", "FLIGHTLCD", "XDG")) and key != "DISPLAY"}
    env["HOME"] = str(home)
    processes = []

    def start(name, *arguments):
        log = open(out / f"{name}.log", "w")
        process = subprocess.Popen(["bash", "flightlcd-wine", *arguments], cwd=root, env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        processes.append(process)
        return process

    started = time.monotonic()
    try:
        start("emulator", "lcd-emulator.exe", "--no-view", "--lifetime", "200")
        wait_for("the emulator, started through flightlcd-wine, on its default control port",
                 lambda: (control(CONTROL_PORT, "state") or "").startswith("plugged="), PATIENCE)
        made = (out / "emulator.log").read_text()
        if "making the Wine prefix" not in made or not (prefix / ".flightlcd-ready").is_file():
            raise Failure(f"the first start made no prefix in {prefix}:\n{made}")
        print(f"prefix made and the emulator up after {time.monotonic() - started:.1f} s")
        start("applet", "flightlcd.exe")
        start("sender", "telemetry-sender.exe", "--file", str(Path(args.flight).resolve()),
              "--rate", "20")
        wait_for("page 0 with the sender's values, drawn in the LCD's face",
                 lambda: image(CONTROL_PORT) == read_frame_text(args.page0), PATIENCE)
        print(f"page 0 as the reference after {time.monotonic() - started:.1f} s")
        control(CONTROL_PORT, "quit")
        stop_processes(processes)
        removed = subprocess.run(["bash", "flightlcd-wine", "--remove-prefix"], cwd=root, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=60)
        if removed.returncode != 0 or prefix.exists():
            raise Failure(f"flightlcd-wine --remove-prefix ended {removed.returncode}, saying "
                          f"{removed.stdout}{removed.stderr}; the prefix is there: {prefix.exists()}")
        print(removed.stdout.strip())
    except (Failure, subprocess.SubprocessError) as failure:
        print(f"FAIL: {failure} (logs in {out})")
        return 1
    finally:
        stop_processes(processes)
        stop_wine_server(dict(env, WINEPREFIX=str(prefix)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
