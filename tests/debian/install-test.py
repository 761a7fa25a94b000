#!/usr/bin/env python3
"""The Debian package as a user gets it, run as root inside a throw-away system
(tests/support/throwaway-system) with its files in /tmp: installed with apt, then used by a user
without root rights made there, then removed.

Checks: apt installs it with what it depends on; a start without Wine, or where the prefix
cannot be made, says so; a first start killed half-way through making the Wine prefix, Wine's
programs left behind, is repaired by the next start, which then shows page 0 with the sender's
values (read through the emulator's control port) with the installed emulator and sender; a
second start while the applet runs says so, and a second user's start and stop say that another
user's applet holds the port; flightlcd --stop stops it, a start after that shows page 0 again
and Ctrl-C stops that one; Ctrl-C during a first start stops it, leaving no Wine program
running, and flightlcd --remove-prefix leaves nothing of Wine or flightlcd in that user's home;
`man flightlcd` shows the page that says where the prefix is; removing the package leaves none of
its files, and the user's prefix. Prints the install time, each start's time to the first page
and the prefix's size.
"""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import flightlcdtest  # noqa: E402
from flightlcdtest import (Failure, answering, control, image, read_frame_text,  # noqa: E402
                           stop_processes, wait_for)

USER = "flightlcd-pilot"
COPILOT = "flightlcd-copilot"  # a second user of the same machine
HOME = Path("/home") / USER
PREFIX_PATH = ".local/share/flightlcd/wineprefix"
PREFIX = HOME / PREFIX_PATH
PAGES = "/usr/share/flightlcd/pages"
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


def as_user(*command, environment=(), user=USER):
    """The command line that runs command as the user, with a user's plain environment."""
    home = Path("/home") / user
    return ["runuser", "-u", user, "--", "env", "-i", f"HOME={home}", f"USER={user}",
            "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", *environment, *command]


def user_processes(user, name):
    """The numbers of the user's processes whose command line holds name."""
    found = subprocess.run(["pgrep", "-u", user, "-f", name], capture_output=True, text=True)
    return [int(pid) for pid in found.stdout.split()]


def wine_left(user):
    """Whether any Wine program or server of the user's still runs."""
    return bool(user_processes(user, "wineserver") or user_processes(user, r"\.exe"))


def wine_links():
    """How many of the pilot's prefix's system32 files are links to Wine's own."""
    system32 = PREFIX / "drive_c/windows/system32"
    return sum(1 for path in system32.iterdir()
               if path.is_symlink() and os.readlink(path).startswith("/usr/"))


def check_two_users(copilot_run):
    """While the pilot's applet runs, the copilot's start and stop say that another user's applet
    holds the port."""
    for arguments, expected in (((), "another user, flightlcd-pilot"),
                                (("--stop",), "not running for this user")):
        result = copilot_run(*arguments)
        if result.returncode != 1 or expected not in result.stderr or \
                "another user, flightlcd-pilot" not in result.stderr:
            raise Failure(f"the second user's flightlcd {' '.join(arguments)} ended "
                          f"{result.returncode}, saying {result.stdout}{result.stderr}")
        print(f"a second user's flightlcd {' '.join(arguments)}: {result.stderr.strip()}")


def interrupt_first_start(start, log, home, signal_number, kill_set_up_only):
    """Starts flightlcd for a first time and, once Wine is making the prefix, sends signal_number
    to the whole start (Ctrl-C sends SIGINT to its group) or, to kill it half-way, to the launcher
    and the set-up script alone, so that Wine's programs stay behind."""
    prefix = home / PREFIX_PATH
    process = start()
    wait_for("the first start to begin making the Wine prefix",
             lambda: (prefix / "drive_c").exists() or process.poll() is not None, 60)
    if (prefix / ".flightlcd-ready").exists() or process.poll() is not None:
        raise Failure(f"the first start made the prefix before it could be interrupted:\n{log()}")
    if kill_set_up_only:
        for pid in user_processes(home.name, "wine-prefix-setup") + [process.pid]:
            try:
                os.kill(pid, signal_number)
            except ProcessLookupError:
                pass
    else:
        os.killpg(process.pid, signal_number)
    return process.wait(30)



def check_page_files():
    """flightlcd --check-pages through the launcher: the shipped files good, a bad one's errors."""
    for name in ("default.toml", "english-imperial.toml", "tape-and-bars.toml"):
        checked = subprocess.run(as_user("flightlcd", "--check-pages", f"{PAGES}/{name}"),
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=60)
        if checked.returncode != 0 or checked.stdout != f"{PAGES}/{name}: good, 2 pages\n":
            raise Failure(f"flightlcd --check-pages {name} ended {checked.returncode}, saying "
                          f"{checked.stdout}{checked.stderr}")
    bad = Path("/tmp/my pages.toml")
    bad.write_text('[[page]]\nitems = [ { label = "EGT", unit = "°F", x = 0, y = 0 } ]\n')
    bad.chmod(0o644)
    checked = subprocess.run(as_user("flightlcd", "--check-pages", str(bad)),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    expected = f'{bad}:2:28: unknown key "unit" in a label item'
    if checked.returncode != 1 or not checked.stdout.startswith(expected):
        raise Failure(f"flightlcd --check-pages of a bad file ended {checked.returncode}, saying "
                      f"{checked.stdout}{checked.stderr}")
    print(f"flightlcd --check-pages: the shipped page files good; a bad one: {expected}...")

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


def test_the_package_as_a_user_gets_it(args):
    """Each step of the module's description in turn; on a failure, every program's log."""
    page0 = read_frame_text(args.page0)
    processes = []
    logs = Path("/tmp/logs")
    logs.mkdir()

    def start(name, *command, user=USER):
        process = flightlcdtest.start_logged(str(logs / f"{name}.log"),
                                             as_user(*command, user=user), None, "/tmp")
        processes.append(process)
        return process

    def log(name):
        return (logs / f"{name}.log").read_text()

    def applets():
        state = " ".join(answering(CONTROL_PORT, "state") or [])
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
        run("useradd", "--create-home", COPILOT)
        check_failing_starts()

        start("emulator", "lcd-emulator", "--no-view", "--no-web", "--lifetime", "600")
        wait_for("the installed emulator on its default control port",
                 lambda: applets() is not None, 20)
        start("sender", "telemetry-sender", "--file", args.flight, "--rate", "20")

        status = interrupt_first_start(lambda: start("killed", "flightlcd"),
                                       lambda: log("killed"), HOME, signal.SIGKILL, True)
        left = wine_left(USER)
        print(f"a first start killed half-way (status {status}); Wine's programs left: {left}")

        started = time.monotonic()
        first = start("flightlcd", "flightlcd")
        wait_for("page 0 with the sender's values after the start that repairs the prefix",
                 lambda: image(CONTROL_PORT) == page0, PATIENCE)
        print(f"the start after it (the prefix made again): page 0 after "
              f"{time.monotonic() - started:.1f} s")
        for line in ("did not finish; making it again", "making the Wine prefix",
                     "MB in your home"):
            if line not in log("flightlcd"):
                raise Failure(f"the start after the killed one did not say {line!r}:\n"
                              f"{log('flightlcd')}")
        if not (PREFIX / ".flightlcd-ready").is_file() or PREFIX.stat().st_uid != \
                int(run("id", "-u", USER)):
            raise Failure(f"no Wine prefix of the user's own in {PREFIX}")
        print(f"the prefix: {run('du', '-sh', str(PREFIX)).split()[0]}, "
              f"{wine_links()} of its files links to Wine's own")

        again = subprocess.run(as_user("flightlcd"), stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=30)
        if again.returncode != 1 or "already running" not in again.stderr:
            raise Failure(f"a second start while one runs ended {again.returncode}, saying "
                          f"{again.stdout}{again.stderr}")
        print(f"a second start while one runs: {again.stderr.strip()}")
        check_page_files()
        check_two_users(lambda *arguments: subprocess.run(
            as_user("flightlcd", *arguments, user=COPILOT), stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=30))

        run(*as_user("flightlcd", "--stop"), timeout=30)
        status = first.wait(30)
        if status != 0:
            raise Failure(f"flightlcd ended {status} after flightlcd --stop:\n{log('flightlcd')}")
        wait_for("the emulator to see the applet go", lambda: applets() == 0, 20)

        # As after an upgrade of Wine or of the package: the links become copies again while
        # Wine brings the prefix up to date, and links again after.
        (PREFIX / ".flightlcd-ready").write_text("an older set-up\n")
        started = time.monotonic()
        # The built-in pages as a page file draw the same page 0.
        second = start("flightlcd-again", "flightlcd", "--pages", f"{PAGES}/default.toml")
        wait_for("page 0 with the sender's values after the second start",
                 lambda: image(CONTROL_PORT) == page0, PATIENCE)
        if "up to date" not in log("flightlcd-again") or wine_links() < 500:
            raise Failure(f"the start after an upgrade did not bring the prefix up to date, or "
                          f"left {wine_links()} links:\n{log('flightlcd-again')}")
        print(f"second start, after an upgrade: page 0 after {time.monotonic() - started:.1f} s, "
              f"{wine_links()} links")
        # Ctrl-C in its terminal: SIGINT to its process group.
        os.killpg(second.pid, signal.SIGINT)
        status = second.wait(30)
        if status != 0 or "stopped" not in log("flightlcd-again"):
            raise Failure(f"flightlcd ended {status} after Ctrl-C:\n{log('flightlcd-again')}")
        wait_for("the emulator to see the applet go after Ctrl-C", lambda: applets() == 0, 20)
        print("flightlcd --stop and Ctrl-C each stop the applet")

        copilot_home = Path("/home") / COPILOT
        status = interrupt_first_start(
            lambda: start("copilot", "flightlcd", user=COPILOT), lambda: log("copilot"),
            copilot_home, signal.SIGINT, False)
        if status != 130 or "stopped while making the Wine prefix" not in log("copilot"):
            raise Failure(f"Ctrl-C during a first start: flightlcd ended {status}:\n"
                          f"{log('copilot')}")
        wait_for("no Wine program of the second user's left after Ctrl-C",
                 lambda: not wine_left(COPILOT), 20)
        removed = run(*as_user("flightlcd", "--remove-prefix", user=COPILOT), timeout=60)
        # The home's own files, and the base folders of a desktop's data and settings.
        kept = {".bashrc", ".bash_logout", ".profile", ".local", ".local/share", ".config"}
        left = sorted(str(path.relative_to(copilot_home)) for path in copilot_home.rglob("*")
                      if str(path.relative_to(copilot_home)) not in kept)
        if left:
            raise Failure(f"flightlcd --remove-prefix ({removed.strip()}) left {left}")
        print(f"Ctrl-C during a first start stops it; then {removed.strip()}, nothing left")

        manual = run(*as_user("man", "-P", "cat", "flightlcd"))
        # Justified lines put two spaces between words where man needs them.
        words = " ".join(manual.split())
        if "XDG_DATA_HOME" not in words or "flightlcd --remove-prefix" not in words:
            raise Failure(f"man flightlcd does not say where the prefix is:\n{manual}")
        for program in ("lcd-emulator", "telemetry-sender", "telemetry-print", "lcd-demo-client"):
            page = run(*as_user("man", "-P", "cat", program))
            if "SEE ALSO" not in page:
                raise Failure(f"man {program} has no SEE ALSO:\n{page}")
        if "/usr/share/flightlcd/flightgear-flight.txt" not in \
                run(*as_user("man", "-P", "cat", "telemetry-sender")):
            raise Failure("man telemetry-sender does not name the installed flights")
        print("man flightlcd: the page, with where the prefix is and how to remove it; every "
              "page with SEE ALSO")

        control(CONTROL_PORT, "quit")
        stop_processes(processes)
        run("apt-get", "remove", "--yes", "flightlcd")
        left = [path for path in files + owned_folders if os.path.lexists(path)]
        if left:
            raise Failure(f"removing the package left {left}")
        if not PREFIX.is_dir():
            raise Failure("removing the package removed the user's Wine prefix")
        print(f"removed: none of its {len(files)} files left; the user's prefix stays")
    except BaseException:
        for path in sorted(logs.iterdir()):
            print(f"--- {path.name}:\n{path.read_text()}")
        raise
    finally:
        stop_processes(processes)


if __name__ == "__main__":
    sys.exit(flightlcdtest.run(__file__, ["deb", "flight", "page0"]))
