#!/usr/bin/env python3
"""The Windows zip run under Wine in a plain prefix, made by wineboot alone, as a Linux user who
unpacks the zip would run it: the applet's page 0 then differs from the reference, drawn in the
faces Wine offers for "Microsoft Sans Serif" instead of the LCD's face, which is what the zip's
README.txt warns Linux users of. The picture is written as plain-prefix-page0.png for a look.
"""

import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import flightlcdtest  # noqa: E402
from flightlcdtest import (Failure, LCD_HEIGHT, answering, control, image,  # noqa: E402
                           read_frame_text, stop_processes, stop_wine_server, unpack_zip,
                           wait_for)

PATIENCE = 60  # seconds; a fresh Wine prefix takes a while to make
CONTROL_PORT = 6062  # the emulator's default, as a user runs it
FRAMES = 5  # frames the applet has sent when its page shows the sender's values


def as_text(rows):
    """Rows of '#' and '.' as half blocks, two pixel rows a line, as the references are kept."""
    blocks = {("#", "#"): "\u2588", ("#", "."): "\u2580", (".", "#"): "\u2584", (".", "."): " "}
    return "\n".join("".join(blocks[pair] for pair in zip(rows[y], rows[y + 1] if y + 1 < LCD_HEIGHT
                                                         else "." * len(rows[y])))
                     for y in range(0, LCD_HEIGHT, 2))


def applet_frames():
    """Frames the flight applet has sent, from the emulator's list of applets."""
    found = re.search(r"^applet .*name=\"ZELQUA[^\n]* frames=(\d+)",
                      "\n".join(answering(CONTROL_PORT, "applets") or []), re.MULTILINE)
    return int(found.group(1)) if found else 0


class PlainPrefix:
    """The zip unpacked, and a prefix of wineboot's own: nothing of the project's set-up, no
    display, no dialogs."""

    def __init__(self, args):
        self.out = Path(args.out).resolve()
        self.root = unpack_zip(args.zip, self.out)
        self.wine = "/usr/lib/wine/wine64"
        if not os.access(self.wine, os.X_OK):
            self.wine = shutil.which("wine64") or shutil.which("wine")
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("LCDSVC", "WINE", "FLIGHTLCD")) and key != "DISPLAY"}
        self.env.update(WINEPREFIX=str(self.out / "plain-prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.processes = []

    def start(self, name, program, *arguments):
        process = flightlcdtest.start_logged(str(self.out / f"{name}.log"),
                                             [self.wine, program, *arguments], self.env,
                                             self.root, self.env["WINEPREFIX"])
        self.processes.append(process)
        return process

    def close(self):
        stop_processes(self.processes)
        stop_wine_server(self.env)


@pytest.fixture
def plain(args):
    plain = PlainPrefix(args)
    try:
        yield plain
    finally:
        plain.close()


def test_page0_in_a_plain_prefix_is_not_the_reference(args, plain):
    out, wine, env, start = plain.out, plain.wine, plain.env, plain.start
    started = time.monotonic()
    subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=PATIENCE, check=True)
    print(f"plain prefix made by wineboot in {time.monotonic() - started:.1f} s")
    start("emulator", "lcd-emulator.exe", "--no-view", "--snapshot-dir", str(out),
          "--lifetime", "200")
    wait_for("the emulator on its default control port",
             lambda: (answering(CONTROL_PORT, "state") or [""])[0].startswith("plugged="),
             PATIENCE)
    start("applet", "flightlcd.exe")
    start("sender", "telemetry-sender.exe", "--file", str(Path(args.flight).resolve()),
          "--rate", "20")
    wait_for(f"{FRAMES} frames of the applet", lambda: applet_frames() >= FRAMES, PATIENCE)
    frame = image(CONTROL_PORT)
    print(f"page 0 in the plain prefix:\n{as_text(frame)}")
    reference = read_frame_text(args.page0)
    if frame == reference:
        raise Failure("page 0 in a plain prefix matches the reference made with the LCD's "
                      "face: README.txt's warning no longer holds")
    differing = sum(a != b for row, ref in zip(frame, reference) for a, b in zip(row, ref))
    snapshot = control(CONTROL_PORT, "snapshot")
    written = sorted(out.glob("lcd-*.png"))
    if not written:
        raise Failure(f"the emulator wrote no snapshot: {snapshot}")
    written[-1].replace(out / "plain-prefix-page0.png")
    print(f"{differing} pixels differ from the reference; the picture is "
          f"{out / 'plain-prefix-page0.png'}")
    control(CONTROL_PORT, "quit")


if __name__ == "__main__":
    sys.exit(flightlcdtest.run(__file__, ["zip", "flight", "page0", "out"]))
