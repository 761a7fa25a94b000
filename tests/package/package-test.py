#!/usr/bin/env python3
"""The Windows release package as a user gets it: the zip unpacked into an empty folder, a fresh
Wine prefix, the programs started from that folder alone.

Checks: the zip holds exactly the files a user needs; every program and DLL in it imports only
Windows' own DLLs; LICENSES.txt holds the notices their licences ask for; README.txt quotes what
each program prints with --help, line for line; the emulator, the applet and the sender started
from the folder show page 0 with the sender's values, and soft button 1 brings page 1.
"""

import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import flightlcdtest  # noqa: E402
from flightlcdtest import (Failure, answering, control, image, read_frame_text,  # noqa: E402
                           stop_processes, stop_wine_server, wait_for)

PATIENCE = 60  # seconds; a fresh Wine prefix takes a while to make
CONTROL_PORT = 6062  # the emulator's default, as a user runs it
EXPECTED = {
    "flightlcd.exe", "LcdSvc.dll", "x86/LcdSvc.dll", "lcd-emulator.exe", "telemetry-sender.exe",
    "telemetry-print.exe", "sample-flight.txt", "flightlcd.xml", "README.txt", "LICENSES.txt",
    "flightlcd-wine", "linux/wine-prefix-setup", "linux/fonts/flightlcd-pixel-7.fnt",
    "linux/fonts/flightlcd-pixel-8.fnt", "linux/fonts/flightlcd-pixel-12-bold.fnt",
    "pages/default.toml", "pages/english-imperial.toml", "pages/tape-and-bars.toml",
}
# Windows' own, on every Windows since 7: the emulator's web view asks for its random source
# (bcrypt), its access lists (advapi32), its network addresses (iphlpapi) and its sockets'
# extensions (mswsock) there; the applet splits its command line with shell32.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "user32.dll", "gdi32.dll",
               "advapi32.dll", "bcrypt.dll", "iphlpapi.dll", "mswsock.dll", "shell32.dll"}


def check_contents(zip_path, folder):
    """Unpacks the zip; the folder it made."""
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(folder)
    tops = list(folder.iterdir())
    if len(tops) != 1 or tops[0].name != zip_path.stem:
        raise Failure(f"the zip should hold one folder {zip_path.stem}, not {tops}")
    root = tops[0]
    found = {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()}
    if found != EXPECTED:
        raise Failure(f"missing {sorted(EXPECTED - found)}, unexpected {sorted(found - EXPECTED)}")
    return root


def check_imports(root, objdumps):
    """Every .exe and .dll imports only Windows' own DLLs."""
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".exe", ".dll"):
            continue
        objdump = objdumps["x86"] if path.parent.name == "x86" else objdumps["x64"]
        tables = subprocess.run([objdump, "-p", str(path)], capture_output=True, text=True,
                                check=True).stdout
        imports = {line.split(":", 1)[1].strip().lower() for line in tables.splitlines()
                   if line.strip().startswith("DLL Name:")}
        if not imports <= SYSTEM_DLLS:
            raise Failure(f"{path.name} needs {sorted(imports - SYSTEM_DLLS)} beside it")
        print(f"{path.relative_to(root)}: {path.stat().st_size} bytes, imports {sorted(imports)}")


def check_readme_help(readme_path, usage):
    """README.txt quotes each program's --help whole, under "PROGRAM --help:", indented by four."""
    readme = [line.rstrip() for line in readme_path.read_text().splitlines()]
    for program in ("flightlcd.exe", "lcd-emulator.exe", "telemetry-sender.exe",
                    "telemetry-print.exe"):
        printed = [line.rstrip() for line in usage(program, "--help").splitlines()]
        if not any(line.strip().startswith("--") for line in printed):
            raise Failure(f"{program} --help printed no options: {printed}")
        heading = f"{program} --help:"
        if heading not in readme:
            raise Failure(f"README.txt has no \"{heading}\"")
        start = readme.index(heading) + 2
        quoted = readme[start:start + len(printed)]
        quoted += [None] * (len(printed) - len(quoted))
        for number, (want, have) in enumerate(zip(printed, quoted), 1):
            if have != ("    " + want if want else ""):
                raise Failure(f"README.txt's {program} --help differs at its line {number}: "
                              f"the program prints {want!r}, README.txt says {have!r}")
        after = readme[start + len(printed):start + len(printed) + 1]
        if after and after[0].startswith("    "):
            raise Failure(f"README.txt's {program} --help goes on past what the program prints: "
                          f"{after[0]!r}")


def check_licences(path):
    """LICENSES.txt holds flightlcd's own licence and the notice of every library the programs
    link in that asks for one."""
    text = path.read_text()
    for notice in ("Copyright (c) 2026-2027 the flightlcd developers", "(MIT License)",
                   "University of Cincinnati", "Copyright (c) Mark Gillard",
                   "Copyright (c) 2013-2022 Niels Lohmann",
                   "Copyright (c) 2011-2016 mingw-w64 project",
                   "Copyright (c) 2010 Lockless Inc.",
                   "Copyright (c) 2009-2016 the mingw-w64 project",
                   "Copyright (C) 1997-2001 Lucent Technologies",
                   "Copyright (C) 2004, 2005 David M. Gay", "GCC Runtime Library Exception"):
        if notice not in text:
            raise Failure(f"LICENSES.txt lacks \"{notice}\"")
    if "@QRCODEGEN_NOTICE@" in text:
        raise Failure("LICENSES.txt holds qrcodegen's placeholder, not its notice")


class Folder:
    """The zip unpacked into an empty folder, and a Wine prefix of this run's own, made fresh,
    with nothing of the build tree on the way."""

    def __init__(self, args):
        self.args = args
        self.out = Path(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        self.out.mkdir(parents=True)
        self.zip = Path(args.zip)
        print(f"{self.zip.name}: {self.zip.stat().st_size} bytes")
        self.root = check_contents(self.zip, self.out / "unpacked")
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("LCDSVC", "WINE"))}
        self.env["FLIGHTLCD_WINEPREFIX"] = self.env["WINEPREFIX"] = str(self.out / "wineprefix")
        self.processes = []

    def start(self, name, program, *arguments):
        process = flightlcdtest.start_logged(
            str(self.out / f"{name}.log"), [self.args.wine_run, program, *arguments], self.env,
            self.root, self.env["WINEPREFIX"])
        self.processes.append(process)
        return process

    def usage(self, program, *arguments):
        return subprocess.run([self.args.wine_run, program, *arguments], cwd=self.root,
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=PATIENCE).stdout

    def close(self):
        stop_processes(self.processes)
        stop_wine_server(self.env)


@pytest.fixture(scope="module")
def folder(args):
    folder = Folder(args)
    try:
        yield folder
    finally:
        folder.close()


def test_every_program_and_dll_imports_only_windows_own(args, folder):
    check_imports(folder.root, {"x64": args.objdump, "x86": args.objdump_x86})


def test_licences_holds_every_notice(folder):
    check_licences(folder.root / "LICENSES.txt")


def test_readme_quotes_every_help(folder):
    started = time.monotonic()
    check_readme_help(folder.root / "README.txt", folder.usage)
    print(f"README.txt quotes every program's --help; fresh prefix made in "
          f"{time.monotonic() - started:.1f} s")


def test_programs_started_from_the_folder_show_the_pages(args, folder):
    page0, page1 = read_frame_text(args.page0), read_frame_text(args.page1)
    started = time.monotonic()
    emulator = folder.start("emulator", "lcd-emulator.exe", "--no-view", "--lifetime", "200")
    wait_for("the emulator on its default control port",
             lambda: (answering(CONTROL_PORT, "state") or [""])[0].startswith("plugged="),
             PATIENCE)
    folder.start("applet", "flightlcd.exe")
    folder.start("sender", "telemetry-sender.exe", "--file", args.flight, "--rate", "20")
    wait_for("page 0 with the sender's values", lambda: image(CONTROL_PORT) == page0, PATIENCE)
    print(f"page 0 with the sender's values after {time.monotonic() - started:.1f} s")
    control(CONTROL_PORT, "tap 1")
    wait_for("page 1 after soft button 1", lambda: image(CONTROL_PORT) == page1, PATIENCE)
    print("soft button 1: page 1")
    control(CONTROL_PORT, "quit")
    emulator.wait(PATIENCE)
    print(f"done in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    sys.exit(flightlcdtest.run(__file__, ["wine-run", "zip", "objdump", "objdump-x86", "flight",
                                          "page0", "page1", "out"]))
