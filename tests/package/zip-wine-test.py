#!/usr/bin/env python3
"""The Windows zip on Linux as its README.txt tells a user of any distribution with Wine: each
program started through the zip's flightlcd-wine, which makes and sets up a Wine prefix of
flightlcd's own on the first start. Page 0 then matches the reference drawn in the LCD's face;
flightlcd-wine --remove-prefix removes the prefix. The zip is unpacked without execute bits, as
some unpackers leave it, and run through bash, as README.txt says.
"""

import subprocess
import sys
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import flightlcdtest  # noqa: E402
from flightlcdtest import (Failure, Program, answering, control, image,  # noqa: E402
                           read_frame_text, stop_wine_server, unpack_zip, wait_for)

PATIENCE = 120  # seconds; the first start makes the Wine prefix
CONTROL_PORT = 6062  # the emulator's default, as a user runs it


class Unpacked:
    """The zip unpacked, and a user's plain environment with an empty home: nothing of the
    project's Wine set-up, no display."""

    def __init__(self, args):
        self.out = Path(args.out).resolve()
        self.wrapper = unpack_zip(args.zip, self.out) / "flightlcd-wine"
        home = self.out / "home"
        home.mkdir()
        self.prefix = home / ".local/share/flightlcd/wineprefix"
        self.env = ["env", "-i", f"HOME={home}", "PATH=/usr/local/bin:/usr/bin:/bin",
                    "LANG=C.UTF-8"]

    def start(self, name, *arguments):
        return Program(str(self.out), name, ["bash", str(self.wrapper), *arguments],
                       prefix=self.env, wineprefix=str(self.prefix))

    def close(self):
        Program.stop_all()
        stop_wine_server({"WINEPREFIX": str(self.prefix)})


@pytest.fixture
def unpacked(args):
    unpacked = Unpacked(args)
    try:
        yield unpacked
    finally:
        unpacked.close()


def test_flightlcd_wine_version(args, unpacked):
    version = subprocess.run([*unpacked.env, "bash", str(unpacked.wrapper), "--version"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    if version.returncode != 0 or version.stdout != f"flightlcd-wine {args.version}\n":
        raise Failure(f"flightlcd-wine --version ended {version.returncode}, saying "
                      f"{version.stdout!r}{version.stderr}")


def test_page0_through_flightlcd_wine_is_the_reference(args, unpacked):
    started = time.monotonic()
    emulator = unpacked.start("emulator", "lcd-emulator.exe", "--no-view", "--lifetime", "200")
    wait_for("the emulator, started through flightlcd-wine, on its default control port",
             lambda: (answering(CONTROL_PORT, "state") or [""])[0].startswith("plugged="),
             PATIENCE)
    if "making the Wine prefix" not in emulator.output() or \
            not (unpacked.prefix / ".flightlcd-ready").is_file():
        raise Failure(f"the first start made no prefix in {unpacked.prefix}:\n"
                      f"{emulator.output()}")
    print(f"prefix made and the emulator up after {time.monotonic() - started:.1f} s")
    unpacked.start("applet", "flightlcd.exe")
    unpacked.start("sender", "telemetry-sender.exe", "--file", str(Path(args.flight).resolve()),
                   "--rate", "20")
    page0 = read_frame_text(args.page0)
    wait_for("page 0 with the sender's values, drawn in the LCD's face",
             lambda: image(CONTROL_PORT) == page0, PATIENCE)
    print(f"page 0 as the reference after {time.monotonic() - started:.1f} s")
    control(CONTROL_PORT, "quit")
    Program.stop_all()

    removed = subprocess.run([*unpacked.env, "bash", str(unpacked.wrapper), "--remove-prefix"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    if removed.returncode != 0 or unpacked.prefix.exists():
        raise Failure(f"flightlcd-wine --remove-prefix ended {removed.returncode}, saying "
                      f"{removed.stdout}{removed.stderr}; the prefix is still there: "
                      f"{unpacked.prefix.exists()}")
    print(removed.stdout.strip())


if __name__ == "__main__":
    sys.exit(flightlcdtest.run(__file__, ["zip", "flight", "page0", "out", "version"]))
