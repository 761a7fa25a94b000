#!/usr/bin/env python3
"""The emulator's desktop window for real: lcd-emulator.exe under Wine on an Xvfb display of its own,
the applet flightlcd.exe fed a recorded flight, the window captured and clicked from outside.

Checks: the whole window with page 0 is its reference picture, pixel for pixel; the window's LCD,
scaled down, is the emulator's own picture (page 0, then page 1); a click on soft button 1 brings
page 1 and key 1 held brings page 0 back; the window keeps answering while the service is stalled
and while applets connect, flood images and vanish mid-frame; Save PNG writes the picture, and a
second Save PNG a file of its own beside it; closing
the window ends the emulator as quit does; Record and Stop make a reel of what it showed, which an
independent decoder (python3-pil) reads; an applet that stops sending makes the window say so
above the LCD after 2 s, and the next picture clears it. A second emulator on the same ports
ends and says why, in a message box too when its output goes nowhere. The window with phone
addresses on two networks (shown by a fixture program) is its reference picture too, and its QR
code, read off the capture, is the first address; the second network picked from the window's
menu shows the second address's QR code.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
import flightlcdtest  # noqa: E402
from flightlcdtest import (Failure, LCD_HEIGHT, LCD_WIDTH, answering, control,  # noqa: E402
                           decode_qr, image, read_frame_text, start_xvfb, stop_processes,
                           stop_wine_server, wait_for)

PATIENCE = 20  # seconds for anything that involves Wine starting a program
SCALE = 4
# The emulator's default ports, which the window shows in its picture.
SERVICE_PORT, CONTROL_PORT = 6061, 6062
# What the fixture shows as the phone's addresses, on two networks: the machine's address on
# each, the adapter's name, the address a phone opens there.
PHONE_ADDRESS = "http://192.0.2.10:6063/?pair=0123456789abcdef0123456789abcdef"
VPN_ADDRESS = "http://198.51.100.7:6063/?pair=0123456789abcdef0123456789abcdef"
NETWORKS = [("192.0.2.10", "Wi-Fi", PHONE_ADDRESS), ("198.51.100.7", "VPN", VPN_ADDRESS)]
# The network picker under the phone panel's title, in the window's client pixels.
NETWORK_PICKER = (850, 104)
# The window's LCD colours (lit and dark cells, plugged and unplugged) and its layout, relative
# to the LCD's top-left corner.
LIT, DARK = (0xBE, 0xE4, 0xFF), (0x10, 0x28, 0x5A)
UNPLUGGED_LIT, UNPLUGGED_DARK = (0x46, 0x52, 0x5E), (0x08, 0x0F, 0x1E)
SOFT_BUTTON_Y = LCD_HEIGHT * SCALE + 16 + 17
PLUG_BUTTON = (124 + 50 - 40, 326 + 13 - 72)
SAVE_BUTTON = (236 + 50 - 40, 326 + 13 - 72)
RECORD_BUTTON = (348 + 50 - 40, 326 + 13 - 72)
# The stale picture's note, in amber, in the strip above the LCD.
STALE_COLOUR = (0xF0, 0xC0, 0x60)
STALE_STRIP = (0, 49 - 72, LCD_WIDTH * SCALE, 66 - 72)
READ_REEL = """
import sys
sys.path.insert(0, sys.argv[1])
import reeldecode
for rows, duration in reeldecode.merged(reeldecode.frames(sys.argv[2])):
    print(duration, ''.join(rows))
"""
APPLET_NAME = "ZELQUA Mod by Tob_Wrenly"


def soft_button(index):
    return (LCD_WIDTH * SCALE * (2 * index + 1) // 8, SOFT_BUTTON_Y)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Rig:
    """Every process the test starts, each ended at the end, also on failure."""

    def __init__(self, args):
        self.args = args
        self.out = Path(args.out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.processes = []
        self.env = dict(os.environ)
        # A prefix of the window test's own: its Wine server and desktop start on this display.
        self.env["FLIGHTLCD_WINEPREFIX"] = str(self.out / "wineprefix")
        self.env["WINEPREFIX"] = self.env["FLIGHTLCD_WINEPREFIX"]
        self.service_port, self.control_port = SERVICE_PORT, CONTROL_PORT

    def start(self, name, command, env=None, cwd=None):
        env = env or self.env
        process = flightlcdtest.start_logged(str(self.out / f"{name}.log"), command, env, cwd,
                                             env["WINEPREFIX"])
        self.processes.append((name, process))
        return process

    def start_display(self):
        xvfb, self.display = start_xvfb(self.out / "xvfb.log", PATIENCE)
        self.processes.append(("Xvfb", xvfb))
        self.env["DISPLAY"] = self.display
        self.env["FLIGHTLCD_DISPLAY"] = self.display

    def stop_wine(self):
        stop_wine_server(self.env)

    def close(self):
        stop_processes(process for _, process in reversed(self.processes))
        self.stop_wine()

    def control(self, command):
        """The command's data lines as one text."""
        return "\n".join(control(self.control_port, command))

    def control_or_none(self, command):
        """The same, or None while nothing listens."""
        lines = answering(self.control_port, command)
        return None if lines is None else "\n".join(lines)

    def image(self):
        return image(self.control_port)

    def x(self, *command):
        return subprocess.run(list(command), env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=PATIENCE, check=True).stdout


def trays(rig):
    """Wine's windows for the applet's notification-area icon."""
    return subprocess.run(["xdotool", "search", "--name", "^Wine System Tray$"], env=rig.env,
                          capture_output=True, text=True, timeout=PATIENCE).stdout.split()


def move_trays_away(rig):
    """On a desktop with no tray of its own Wine shows the icon in a small window at the top
    left, over the emulator's, and may show it again there or show another: every such window is
    moved off the emulator's before each capture."""
    for tray in trays(rig):
        subprocess.run(["xdotool", "windowmove", "--sync", tray, "800", "700"], env=rig.env,
                       capture_output=True, timeout=PATIENCE)


class Capture:
    """The window as one picture, and the LCD found in it by its colours."""

    def __init__(self, rig, window, path):
        move_trays_away(rig)
        rig.x("import", "-window", window, str(path))
        size = rig.x("identify", "-format", "%w %h", str(path)).split()
        self.width, self.height = int(size[0]), int(size[1])
        self.pixels = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"],
                                     capture_output=True, check=True, timeout=PATIENCE).stdout
        self.lcd = self.find_lcd()

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def find_lcd(self):
        """The top-left corner of the only area painted in the LCD's colours."""
        colours = {LIT, DARK, UNPLUGGED_LIT, UNPLUGGED_DARK}
        for y in range(self.height):
            for x in range(self.width):
                if self.at(x, y) in colours:
                    right = x + LCD_WIDTH * SCALE - SCALE
                    bottom = y + LCD_HEIGHT * SCALE - SCALE
                    if (right < self.width and bottom < self.height and
                            self.at(right, bottom) in colours):
                        return (x, y)
                    raise Failure(f"the LCD's colours start at {x},{y} but do not span "
                                  f"{LCD_WIDTH * SCALE} x {LCD_HEIGHT * SCALE}")
        raise Failure("no LCD in the window")

    def lcd_cells(self):
        """The colour of every LCD cell, one sample a cell."""
        left, top = self.lcd
        return [[self.at(left + x * SCALE + 1, top + y * SCALE + 1) for x in range(LCD_WIDTH)]
                for y in range(LCD_HEIGHT)]

    def dimmed(self):
        """Every cell in the unplugged colours, but for those under the word that says so."""
        cells = [c for row in self.lcd_cells() for c in row]
        unplugged = sum(c in (UNPLUGGED_LIT, UNPLUGGED_DARK) for c in cells)
        return not any(c in (LIT, DARK) for c in cells) and unplugged > len(cells) * 0.8

    def stale_note(self):
        """Whether the strip above the LCD holds the amber note's text."""
        left, top = self.lcd
        x0, y0, x1, y1 = STALE_STRIP
        return sum(self.at(left + x, top + y) == STALE_COLOUR
                   for y in range(y0, y1) for x in range(x0, x1)) > 20

    def lcd_rows(self):
        """The LCD scaled down, as the control command image writes it."""
        rows = []
        for y, cells in enumerate(self.lcd_cells()):
            for x, colour in enumerate(cells):
                if colour not in (LIT, DARK):
                    raise Failure(f"LCD cell {x},{y} has colour {colour}")
            rows.append("".join("#" if colour == LIT else "." for colour in cells))
        return rows


def matches_reference(capture, reference, what):
    """Fails unless the capture is the reference picture pixel for pixel, leaving .actual.png and
    .diff.png beside the reference. A missing reference is written for review, and so is every one
    with FLIGHTLCD_REFRESH_REFERENCES=1, but never under CI."""
    reference = Path(reference)
    actual, diff = reference.with_suffix(".actual.png"), reference.with_suffix(".diff.png")
    for stale in (actual, diff):
        stale.unlink(missing_ok=True)
    ci = bool(os.environ.get("CI"))
    if not ci and (os.environ.get("FLIGHTLCD_REFRESH_REFERENCES") or not reference.exists()):
        shutil.copyfile(capture, reference)
        print(f"reference picture written for review: {reference}")
        return
    if not reference.exists():
        raise Failure(f"no reference picture {reference} for {what}")
    compared = subprocess.run(["compare", "-metric", "AE", str(reference), str(capture), str(diff)],
                              capture_output=True, text=True, timeout=PATIENCE)
    if compared.returncode == 0:
        diff.unlink(missing_ok=True)
        return
    shutil.copyfile(capture, actual)
    raise Failure(f"{what} differs from {reference}: {compared.stderr.strip()} pixels (the capture "
                  f"is {actual}, the differences in red in {diff}; scripts/refresh-references "
                  f"rewrites references after an intended change)")


def differences(expected, actual):
    return sum(a != b for e, f in zip(expected, actual) for a, b in zip(e, f))


def ended_with(process, code, what):
    """Fails unless the process ends within PATIENCE seconds with the exit status code."""
    try:
        ended = process.wait(PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure(f"waited for {what} to end")
    if ended != code:
        raise Failure(f"{what} ended with {ended}, not {code}")


def second_start(rig, args):
    """A second emulator on the ports the running one holds ends with 1 and says why: into a
    file, as for a script, at once; with its output going nowhere, as when double-clicked, in a
    message box too, which waits for its OK."""
    command = [args.wine_run, args.emulator, "--no-web", "--lifetime", "60"]
    ended_with(rig.start("second-scripted", command), 1,
               "a second emulator, its output into a file")
    said = (rig.out / "second-scripted.log").read_text(errors="replace")
    if "lcd-emulator: service: port 6061 is already in use" not in said:
        raise Failure(f"a second emulator said: {said}")
    clicked = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=rig.env, start_new_session=True)
    rig.processes.append(("second-clicked", clicked))
    box = wait_for('the message box "LCD service emulator: not started"', lambda: subprocess.run(
        ["xdotool", "search", "--name", "^LCD service emulator: not started$"], env=rig.env,
        capture_output=True, text=True, timeout=PATIENCE).stdout.split()[:1] or None)[0]
    # Seen by a person in the capture; the text itself is Wine's drawing of a standard box. The
    # box may be found before it is mapped, when it cannot be captured yet.
    wait_for("the message box to be shown", lambda: subprocess.run(
        ["import", "-window", box, str(rig.out / "second-start-box.png")], env=rig.env,
        stdin=subprocess.DEVNULL, capture_output=True, timeout=PATIENCE).returncode == 0)
    if clicked.poll() is not None:
        raise Failure("the second emulator ended before its message box was answered")
    rig.x("xdotool", "windowfocus", "--sync", box)
    rig.x("xdotool", "key", "Return")
    ended_with(clicked, 1, "the second emulator, its message box answered")
    print("a second emulator ends with 1: it says why in its output, and in a message box when "
          "its output goes nowhere")


@pytest.fixture
def rig(args):
    rig = Rig(args)
    try:
        yield rig
    finally:
        rig.close()


def test_the_window_as_a_user_sees_and_drives_it(args, rig):
    """Each step of the module's description in turn, on one window (captures and logs in
    --out)."""
    # The pages as the flight's one datagram shows them.
    page0, page1 = read_frame_text(args.page0), read_frame_text(args.page1)
    started = time.monotonic()
    rig.stop_wine()  # a server left by an earlier run would be on its display
    rig.start_display()
    saves = rig.out / "saved"
    saves.mkdir(exist_ok=True)
    for old in saves.glob("*.png"):
        old.unlink()
    emulator = rig.start("emulator", [args.wine_run, args.emulator, "--no-web",
                                      "--port", str(rig.service_port),
                                      "--control-port", str(rig.control_port),
                                      "--lifetime", "280"], cwd=saves)
    wait_for("the emulator's control port",
             lambda: (rig.control_or_none("state") or "").startswith("plugged="), 60)
    def find_window():
        return subprocess.run(["xdotool", "search", "--name", "^LCD service emulator$"],
                              env=rig.env, capture_output=True, text=True,
                              timeout=PATIENCE).stdout.split()[:1]

    window = wait_for("the window named \"LCD service emulator\"", find_window)[0]
    print(f"window {window} on display {rig.display} after {time.monotonic() - started:.1f} s")
    second_start(rig, args)

    applet_env = dict(rig.env, LCDSVC_ADDRESS=f"127.0.0.1:{rig.service_port}")
    rig.start("applet", [args.wine_run, args.applet], env=applet_env)
    sender = rig.start("sender", [args.sender, "--file", args.flight, "--rate", "20"])
    wait_for("page 0 on the emulator", lambda: rig.image() == page0, 60)
    # The applet's icon brings up Wine's window for it, which each capture moves away.
    wait_for("Wine's window for the applet's icon", lambda: trays(rig))

    def window_shows(page, name):
        capture = Capture(rig, window, rig.out / name)
        shown = capture.lcd_rows()
        if shown != page:
            raise Failure(f"{name}: the window's LCD differs from the emulator's picture in "
                          f"{differences(page, shown)} pixels")
        return capture

    capture = window_shows(page0, "window-page0.png")
    left, top = capture.lcd
    matches_reference(rig.out / "window-page0.png", Path(args.references) / "window-page0.png",
                      "the window with page 0")
    print(f"page 0 in the window, as its reference picture; LCD at {left},{top}")

    def click(at, button=1):
        rig.x("xdotool", "mousemove", "--window", window, str(left + at[0]), str(top + at[1]),
              "click", str(button))

    click(soft_button(1))
    wait_for("page 1 after a click on soft button 1", lambda: rig.image() == page1)
    window_shows(page1, "window-page1.png")
    print("soft button 1 clicked: page 1 in the window")

    rig.x("xdotool", "windowfocus", "--sync", window)
    rig.x("xdotool", "keydown", "1")
    wait_for("soft button 0 held by key 1", lambda: "buttons=1 " in rig.control("state"))
    rig.x("xdotool", "keyup", "1")
    wait_for("page 0 after key 1", lambda: rig.image() == page0)
    wait_for("soft button 0 let go", lambda: "buttons=0 " in rig.control("state"))
    print("key 1 held and let go: page 0")

    # Stalled: the service reads nothing from its applets, the window goes on.
    rig.control("stall")
    click(PLUG_BUTTON)
    wait_for("the unplug clicked while stalled", lambda: "plugged=0" in rig.control("state"))
    wait_for("the window's LCD dimmed",
             lambda: Capture(rig, window, rig.out / "window-unplugged.png").dimmed())
    click(PLUG_BUTTON)
    wait_for("the plug clicked while stalled", lambda: "plugged=1" in rig.control("state"))
    rig.control("resume")
    print("unplugged and plugged from the window while the service was stalled")

    # A flood of images from a lower priority, and applets that come and go.
    demo_env = dict(rig.env, LCDSVC_ADDRESS=f"127.0.0.1:{rig.service_port}")
    flood = rig.start("flood", [args.demo_client, "--name", "flood", "--priority", "64",
                                "--interval", "0"], env=demo_env)
    stop_churn = threading.Event()

    def churn():
        while not stop_churn.is_set():
            subprocess.run([args.demo_client, "--name", "churn", "--priority", "32",
                            "--frames", "3", "--interval", "1"], env=demo_env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=PATIENCE, check=False)

    churner = threading.Thread(target=churn)
    churner.start()
    try:
        wait_for("the flood to reach the emulator",
                 lambda: 'name="flood"' in rig.control("applets"))
        rig.x("xdotool", "mousemove", "--window", window, str(left + soft_button(2)[0]),
              str(top + soft_button(2)[1]), "mousedown", "1")
        wait_for("soft button 2 held by the mouse during the flood",
                 lambda: "buttons=4 " in rig.control("state"))
        rig.x("xdotool", "mouseup", "1")
        wait_for("soft button 2 let go", lambda: "buttons=0 " in rig.control("state"))
        click(SAVE_BUTTON)
        saved = wait_for("Save PNG during the flood", lambda: list(saves.glob("lcd-*.png")))
        size = subprocess.run(["identify", "-format", "%wx%h", str(saved[0])],
                              capture_output=True, text=True, check=True).stdout
        if size != f"{LCD_WIDTH * SCALE}x{LCD_HEIGHT * SCALE}":
            raise Failure(f"the saved picture is {size}")
        # A second save, within the same second as a rule: a file of its own, the first kept.
        first = saved[0].read_bytes()
        click(SAVE_BUTTON)
        wait_for("a second Save PNG beside the first",
                 lambda: len(list(saves.glob("lcd-*.png"))) == 2)
        if saved[0].read_bytes() != first:
            raise Failure(f"the second Save PNG wrote over {saved[0].name}")
        # The flooding applet ends mid-frame; nothing else on screen changes.
        os.killpg(flood.pid, signal.SIGKILL)
        flood.wait()
    finally:
        stop_churn.set()
        churner.join()
    wait_for("the flood's connection to go",
             lambda: 'name="flood"' not in rig.control("applets"))
    window_shows(page0, "window-after-flood.png")
    print("the window answered through the flood; page 0 still shown after it")

    # Record, page 1 and back, a stale stretch, Stop: a reel of what the window showed.
    click(RECORD_BUTTON)
    reel = wait_for("Record to start a reel", lambda: list(saves.glob("reel-*.png")))[0]
    click(soft_button(1))
    wait_for("page 1 while recording", lambda: rig.image() == page1)
    click(soft_button(0))
    wait_for("page 0 while recording", lambda: rig.image() == page0)
    # The applet is serviced only when telemetry comes: without it, no new picture.
    sender.terminate()
    sender.wait(PATIENCE)
    stale = wait_for("the stale note above the LCD", lambda: (
        lambda c: c if c.stale_note() else None)(
            Capture(rig, window, rig.out / "window-stale.png")), 10)
    if stale.lcd_rows() != page0:
        raise Failure("the stale note changed the LCD's picture")
    print("the applet stopped sending: the window says so above the LCD, the picture as it was")
    sender = rig.start("sender-again", [args.sender, "--file", args.flight, "--rate", "20"])
    wait_for("the next picture to clear the stale note",
             lambda: not Capture(rig, window, rig.out / "window-fresh.png").stale_note())
    click(RECORD_BUTTON)
    decoded = wait_for("the reel finished", lambda: (lambda run: run.stdout.split("\n")[:-1]
                                                       if run.returncode == 0 else None)(
        subprocess.run(["/usr/bin/python3", "-B", "-c", READ_REEL,
                        str(Path(__file__).resolve().parents[1] / "reel"), str(reel)],
                       capture_output=True, text=True, timeout=PATIENCE)))
    pictures = [line.split(" ", 1)[1] for line in decoded]
    durations = [int(float(line.split(" ", 1)[0])) for line in decoded]
    flat0, flat1 = "".join(page0), "".join(page1)
    if flat1 not in pictures or flat0 not in pictures[pictures.index(flat1):]:
        raise Failure(f"the reel's {len(pictures)} pictures are not page 0, 1 and 0")
    if max(durations) < 2000:
        raise Failure(f"no frame of the reel lasts the stale stretch: {durations}")
    print(f"Record and Stop: {reel.name}, {len(pictures)} pictures, read by python3-pil")

    # Another reel, at once (in the same second: a name of its own), that the closing of the
    # window finishes.
    click(RECORD_BUTTON)
    second = wait_for("a second reel", lambda: (
        lambda reels: reels[0] if reels else None)(
            [r for r in saves.glob("reel-*.png") if r != reel]))
    click(soft_button(1))
    wait_for("page 1 while recording again", lambda: rig.image() == page1)

    rig.x("xdotool", "windowfocus", "--sync", window)
    rig.x("xdotool", "key", "alt+F4")
    ended_with(emulator, 0, "the emulator, its window closed")
    log = (rig.out / "emulator.log").read_text(errors="replace")
    if f"{second.name}: " not in log:
        raise Failure(f"closing the window did not finish the reel {second.name}: {log}")
    last = subprocess.run(["/usr/bin/python3", "-B", "-c", READ_REEL,
                           str(Path(__file__).resolve().parents[1] / "reel"), str(second)],
                          capture_output=True, text=True, timeout=PATIENCE)
    if last.returncode != 0 or flat1 not in last.stdout:
        raise Failure(f"the reel finished by the closed window does not read: {last.stderr}")
    print(f"window closed: the emulator ended with 0, {second.name} finished")

    # Its ports are free at once: a start right after the close takes them, with the applet's
    # connection just closed on the service port.
    again = rig.start("restart", [args.wine_run, args.emulator, "--no-view", "--no-web",
                                  "--port", str(rig.service_port),
                                  "--control-port", str(rig.control_port), "--lifetime", "60"])
    wait_for("the emulator started again on its ports",
             lambda: again.poll() is not None or
             (rig.control_or_none("state") or "").startswith("plugged="), 60)
    if again.poll() is not None:
        log = (rig.out / "restart.log").read_text(errors="replace")
        raise Failure(f"a start right after the window closed failed: {log}")
    rig.control("quit")
    ended_with(again, 0, "the emulator started right after the close")
    print("a start right after the close took the same ports")

    # The phone panel: the window alone, with addresses the test knows on two networks.
    rig.start("fixture", [args.wine_run, args.fixture, "120"] +
              [word for network in NETWORKS for word in network])
    phone = wait_for("the fixture's window", find_window)[0]

    def shows_address(shot, address):
        # The window may be found before it is mapped, when it cannot be captured yet.
        try:
            rig.x("import", "-window", phone, str(shot))
        except subprocess.CalledProcessError:
            return False
        return decode_qr(str(shot)) == address

    shot = rig.out / "window-phone.png"
    wait_for("the first network's QR code in the window",
             lambda: shows_address(shot, PHONE_ADDRESS))
    matches_reference(shot, Path(args.references) / "window-phone.png",
                      "the window with a phone address")
    print("the phone panel as its reference picture; its QR code reads as the first address")
    # The picker's menu lists both networks; the second one picked shows its own QR code.
    rig.x("xdotool", "windowfocus", "--sync", phone)
    rig.x("xdotool", "mousemove", "--window", phone, *map(str, NETWORK_PICKER), "click", "1")
    time.sleep(0.5)  # the menu opens once the click is over
    rig.x("xdotool", "key", "Down", "Down", "Return")
    shot = rig.out / "window-phone-network.png"
    wait_for("the second network's QR code after it was picked",
             lambda: shows_address(shot, VPN_ADDRESS))
    matches_reference(shot, Path(args.references) / "window-phone-network.png",
                      "the window with the second network picked")
    rig.x("xdotool", "windowfocus", "--sync", phone)
    rig.x("xdotool", "key", "alt+F4")
    wait_for("the fixture's window to close", lambda: not find_window())
    print("the second network picked from the menu: its QR code reads as its address")

    # --no-view: the same program without a window.
    rig.control_port = free_port()
    headless = rig.start("headless", [args.wine_run, args.emulator, "--no-view", "--no-web",
                                      "--port", str(free_port()),
                                      "--control-port", str(rig.control_port),
                                      "--lifetime", "60"])
    wait_for("the headless emulator's control port",
             lambda: (rig.control_or_none("state") or "").startswith("plugged="))
    if find_window():
        raise Failure("the emulator opened a window with --no-view")
    rig.control("quit")
    headless.wait(PATIENCE)
    print(f"--no-view: no window; {time.monotonic() - started:.1f} s in all")


if __name__ == "__main__":
    sys.exit(flightlcdtest.run(__file__, ["wine-run", "emulator", "fixture", "references",
                                          "applet", "sender", "demo-client", "flight", "page0",
                                          "page1", "out"]))
