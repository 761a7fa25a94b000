#!/usr/bin/python3 -B
# The web view on a local network: a "PC" and a "phone" in network namespaces of their own.
"""usage: lan-test.py --emulator PATH --demo-client PATH [--wine-run PATH] --out DIR

Makes two network namespaces joined by a veth pair, with addresses of a range kept for
documentation (198.51.100.0/24) that exist only inside them, so nothing leaves them: the "PC"
(198.51.100.1) runs the emulator with --web-lan and the demo client; the "phone" (198.51.100.2,
198.51.100.3 to 198.51.100.6 for strangers' requests and 198.51.100.7 for a second phone) runs chromium-driver and headless
Chromium at a phone's viewport. The checks run on the PC and drive the phone's browser over the
veth pair. Needs root (for the namespaces); without it the test says so and is skipped (77).
The tests run under pytest in the PC's namespace, in this order, on one page.

The emulator may be lcd-emulator.exe: it then runs through --wine-run under a Wine server of its
own, started in the PC's namespace (Wine's server opens the program's sockets, so one outside
would listen outside), with a copy of the project's Wine prefix that the server's lifetime
keeps apart from the prefix of the other tests, and an Xvfb display of its own in that
namespace, on which one more check opens the emulator's window and scans its QR code."""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import flightlcdtest  # noqa: E402
import webdrive  # noqa: E402
from flightlcdtest import (Failure, Program, runner, say, start_xvfb, stop_processes,  # noqa: E402
                           wait_for)

SKIPPED = 77
PC, PHONE = '198.51.100.1', '198.51.100.2'
STRANGERS = ['198.51.100.3', '198.51.100.4', '198.51.100.5', '198.51.100.6']
NEW_PHONE = '198.51.100.7'
DRIVER_PORT = 9515
# The namespaces are the PC's and the phone's alone: the emulator's default ports are free there.
SERVICE_PORT, CONTROL_PORT, WEB_PORT = 6061, 6062, 6063
PORTRAIT, LANDSCAPE = (390, 844), (844, 390)
BASE = f'http://{PC}:{WEB_PORT}/'


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   timeout=30)


def make_namespaces(pc, phone, tag):
    run('ip', 'netns', 'add', pc)
    run('ip', 'netns', 'add', phone)
    run('ip', 'link', 'add', f'flpc{tag}', 'type', 'veth', 'peer', 'name', f'flph{tag}')
    run('ip', 'link', 'set', f'flpc{tag}', 'netns', pc)
    run('ip', 'link', 'set', f'flph{tag}', 'netns', phone)
    run('ip', '-n', pc, 'addr', 'add', f'{PC}/24', 'dev', f'flpc{tag}')
    for address in [PHONE, *STRANGERS, NEW_PHONE]:
        run('ip', '-n', phone, 'addr', 'add', f'{address}/24', 'dev', f'flph{tag}')
    for namespace, device in ((pc, f'flpc{tag}'), (phone, f'flph{tag}')):
        run('ip', '-n', namespace, 'link', 'set', 'lo', 'up')
        run('ip', '-n', namespace, 'link', 'set', device, 'up')


def outside(args):
    """Makes the namespaces, runs the checks on the PC, and removes the namespaces."""
    if os.geteuid() != 0:
        print('skipped: the two-host test needs root to make network namespaces')
        return SKIPPED
    tag = str(os.getpid())[-7:]
    pc, phone = f'flightlcd-pc-{tag}', f'flightlcd-phone-{tag}'
    try:
        make_namespaces(pc, phone, tag)
    except (subprocess.CalledProcessError, OSError) as error:
        detail = getattr(error, 'stderr', b'') or b''
        print(f'skipped: no network namespaces here ({error}; {detail.decode().strip()})')
        for namespace in (pc, phone):
            subprocess.run(['ip', 'netns', 'del', namespace], stderr=subprocess.DEVNULL)
        return SKIPPED
    try:
        return subprocess.run(['ip', 'netns', 'exec', pc, sys.executable, '-B',
                               os.path.abspath(__file__), '--phone-namespace', phone,
                               *sys.argv[1:]]).returncode
    finally:
        for namespace in (pc, phone):
            subprocess.run(['ip', 'netns', 'del', namespace])


class Context:
    def __init__(self, args, phone_namespace):
        self.args, self.phone_namespace = args, phone_namespace
        self.emulator = None
        self.address = None
        self.code = None
        self.cookie = None
        self.driver = None
        self.applet = None
        self.background = None
        self.answers = []  # every answer a network client got, for the check on the code
        self.seconds = []  # how long each of the last strangers' requests took

    def control(self, command):
        return flightlcdtest.control(CONTROL_PORT, command)

    def state(self):
        return flightlcdtest.state(CONTROL_PORT)

    def start_emulator(self, *extra):
        self.emulator, self.address, self.code = start_emulator(self.args, SERVICE_PORT, *extra)
        wait_for('the demo client on display', lambda: 'shown=1' in self.control('state')[0], 15)

    def stranger(self, method, path, headers=None, source=STRANGERS[0]):
        """A request from the phone's namespace, from source: (status, answer)."""
        return self.strangers([(method, path, headers, source)])[0]

    def strangers(self, requests):
        """Requests of (method, path, headers, source) made one after the other from the phone's
        namespace, by one process, so that no start-up time comes between them."""
        batch = json.dumps([[PC, WEB_PORT, method, path,
                             {'Host': f'{PC}:{WEB_PORT}', **(headers or {})}, source]
                            for method, path, headers, source in requests])
        result = subprocess.run(
            ['ip', 'netns', 'exec', self.phone_namespace, sys.executable, '-B',
             os.path.join(os.path.dirname(os.path.abspath(__file__)), 'webdrive.py'), batch],
            capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f'the requests from the phone failed: {result.stderr}')
        answers = [(status, answer) for status, answer, _ in json.loads(result.stdout)]
        self.seconds = [seconds for _, _, seconds in json.loads(result.stdout)]
        self.answers += [(r[0], r[1], *a) for r, a in zip(requests, answers)]
        return answers

    def soft(self, button):
        return self.driver.find_element('css selector', f'.soft[data-button="{button}"]')


def start_emulator(args, service_port, *extra, name='emulator', view=False):
    """The emulator with --web-lan on the service port and the two above it, with its view when
    asked; it, the printed address with the code, and the code."""
    # The native one's token beside its output: the same control port in the machine's own
    # namespace may be another test's, with the default file.
    token = [] if args.emulator.endswith('.exe') else [
        '--control-token-file', os.path.join(os.path.abspath(args.out), f'{name}.token')]
    emulator = Program(args.out, name, [
        *runner(args.emulator, args.wine_run), *([] if view else ['--no-view']),
        '--web-lan', '--port', str(service_port), '--web-port', str(service_port + 2), *token,
        *extra])
    printed = emulator.wait_for_output(
        r'web view on the network[^:]*: (http://198\.51\.100\.1:\d+/\?pair=([0-9a-f]{32}))\n',
        60)
    return emulator, printed.group(1), printed.group(2)


def terminal_qr_rows(output):
    """The QR code printed at start, back from its half blocks to rows of modules."""
    lines = output.split('open it on the phone or scan this')[1].split('\n')[1:]
    rows = []
    for line in lines:
        if not line.startswith('\x1b[30;47m'):
            break
        cells = re.sub(r'\x1b\[[0-9;]*m', '', line)
        upper = {'\u2588': '1', '\u2580': '1', '\u2584': '0', ' ': '0'}
        lower = {'\u2588': '1', '\u2580': '0', '\u2584': '1', ' ': '0'}
        rows.append(''.join(upper[c] for c in cells))
        rows.append(''.join(lower[c] for c in cells))
    return rows


def test_printed_qr_scans(c):
    """The QR code printed at start scans as the printed address."""
    picture = os.path.join(c.args.out, 'terminal-qr.png')
    flightlcdtest.write_png(picture, terminal_qr_rows(c.emulator.output()), 6)
    decoded = flightlcdtest.decode_qr(picture)
    if decoded != c.address:
        raise Failure(f'the printed QR code reads {decoded!r}, not {c.address!r}')


def test_refused_without_code(c):
    """Without the code every address answers 403 and says how to pair."""
    for method, path in [('GET', '/'), ('GET', '/lcd.png'), ('GET', '/events'), ('GET', '/lcd.js'),
                         ('GET', '/missing'), ('GET', '/pairing'), ('HEAD', '/'),
                         ('POST', '/buttons/1/down'), ('POST', '/unplug')]:
        status, answer = c.stranger(method, path)
        if status != 403 or (method != 'HEAD' and 'pairing code' not in answer):
            raise Failure(f'{method} {path} without the code answered {status}')
    if c.state()['buttons'] != '0' or c.state()['plugged'] != '1':
        raise Failure('a request without the code drove the emulator')


def test_bad_codes_refused(c):
    """Wrong, malformed and over-long codes and cookies are refused, never echoed, and slowed."""
    wrong = ('1' if c.code[0] != '1' else '2') + c.code[1:]
    cookie = f'lcd-pairing-{WEB_PORT}='
    cases = [('/?pair=' + wrong, {}, wrong, 403), ('/?pair=<b>x</b>', {}, '<b>x</b>', 403),
             ('/?pair=' + 'a' * 4096, {}, 'a' * 4096, 403),
             ('/', {'Cookie': cookie + wrong}, wrong, 403),
             # Four wrong codes from one address: its wrong ones wait now; the right one never.
             ('/', {'Cookie': cookie + 'f' * 3000}, 'f' * 3000, 429),
             (f'/?pair={wrong}', {}, wrong, 429),
             (f'/?pair={c.code}', {}, None, 303)]
    answers = c.strangers([('GET', path, headers, STRANGERS[0]) for path, headers, _, _ in cases])
    for (path, headers, presented, expected), (status, answer) in zip(cases, answers):
        what = f'{path[:50]}{" with a cookie" if headers else ""}'
        if status != expected:
            raise Failure(f'{what} answered {status}, not {expected}')
        if presented and presented in answer:
            raise Failure(f'{what}: what was presented came back in the answer')
    status, _ = c.stranger('GET', f'/?pair={c.code}', source=STRANGERS[1])
    if status != 303:
        raise Failure(f'the right code from another address answered {status}')


def test_pairing_redirect(c):
    """The printed address pairs with an HttpOnly SameSite=Strict cookie and a redirect to /."""
    status, answer = c.stranger('GET', f'/?pair={c.code}', source=STRANGERS[1])
    head = answer.split('\r\n\r\n')[0]
    cookie = re.search(r'\r\nSet-Cookie: (lcd-pairing-6063=([0-9a-f]{32}); [^\r]*)', head)
    if status != 303 or '\r\nLocation: /\r\n' not in head or not cookie:
        raise Failure(f'pairing answered {status}: {head}')
    if 'HttpOnly' not in cookie.group(1) or 'SameSite=Strict' not in cookie.group(1):
        raise Failure(f'the cookie is {cookie.group(1)}')
    if cookie.group(2) == c.code:
        raise Failure('the cookie holds the pairing code, not a token of its own')
    c.cookie = cookie.group(1).split(';')[0]


def test_phone_pairs(c):
    """The phone opens the printed address, pairs, and the address bar drops the code."""
    c.driver.get(c.address)
    wait_for('the address bar without the code', lambda: c.driver.current_url == BASE)
    wait_for('the page live', lambda: c.driver.find_element('id', 'link').text == 'live')
    if c.driver.execute_script('return document.cookie') != '':
        raise Failure('the page can read the pairing cookie')
    if c.code in c.driver.page_source or not c.driver.find_element('id', 'pairing').get_attribute(
            'hidden'):
        raise Failure('the phone\'s page shows the code')


def test_phone_shows_picture(c):
    """The phone shows the applet's picture pixel for pixel."""
    def read():
        picture = webdrive.canvas_picture(c.driver)
        return picture['rows']
    for _ in range(2):
        picture = webdrive.match_emulator_picture(CONTROL_PORT, 'the phone\'s picture', read)
        if '#' not in picture:
            raise Failure('the picture is all dark')


def test_fits_both_orientations(c):
    """The page fits the phone in both orientations, each button's label on one line."""
    page_fits(c, LANDSCAPE)
    page_fits(c, PORTRAIT)


def test_tap_reaches_applet(c):
    """A tap on soft button 1 on the phone reaches the applet."""
    webdrive.reaches_applet_on_display(lambda: webdrive.tap(c.driver, c.soft(1)), c.applet,
                                       c.background)


def test_touch_holds(c):
    """A finger on a soft button holds it down as a press does."""
    webdrive.touch_at(c.driver, c.soft(0), 'touchStart')
    wait_for('button 0 down', lambda: c.state()['buttons'] == '1')
    time.sleep(0.6)
    if c.state()['buttons'] != '1':
        raise Failure('the button came up while the finger was on it')
    webdrive.touch_at(c.driver, c.soft(0), 'touchEnd')
    wait_for('button 0 up', lambda: c.state()['buttons'] == '0')


def test_phone_screenshot(c):
    """A phone-sized screenshot."""
    webdrive.touch_at(c.driver, c.soft(1), 'touchStart')
    wait_for('the applet to read button 1', lambda: re.search(r'buttons 0x2\b\s*$',
                                                           c.applet.output()))
    time.sleep(0.3)
    # The page itself, without the empty screen below it.
    c.driver.find_element('tag name', 'main').screenshot(
        os.path.join(c.args.out, 'emulator-phone.png'))
    webdrive.touch_at(c.driver, c.soft(1), 'touchEnd')
    wait_for('button 1 up', lambda: c.state()['buttons'] == '0')


def test_foreign_host_and_origin(c):
    """A foreign Host and a foreign Origin are refused from the network."""
    with_cookie = {'Cookie': c.cookie}
    cases = [('GET', '/', {'Host': f'evil.example:{WEB_PORT}'}, 403),
             ('GET', '/', {'Host': f'198.51.100.9:{WEB_PORT}'}, 403),
             ('POST', '/buttons/2/down', {'Origin': 'http://evil.example'}, 403),
             ('POST', '/buttons/2/down', {'Origin': f'http://127.0.0.1.evil.example:{WEB_PORT}'}, 403),
             ('POST', '/buttons/2/down', {'Origin': f'http://{PC}:{WEB_PORT}'}, 204),
             ('POST', '/buttons/2/up', {'Origin': f'http://{PC}:{WEB_PORT}'}, 204)]
    for method, path, headers, expected in cases:
        status, _ = c.stranger(method, path, {**with_cookie, **headers}, source=STRANGERS[1])
        if status != expected:
            raise Failure(f'{method} {path} with {headers} answered {status}, not {expected}')
        if expected == 403 and c.state()['buttons'] != '0':
            raise Failure(f'{headers} pressed a button')


def test_foreign_page_guesses_leave_phone_served(c):
    """A page of another site in the paired phone's browser has it send wrong codes, to the
    pairing address and elsewhere (without the cookie, which stays with the emulator's own
    pages): the phone's own requests with the cookie are answered at once, every one."""
    wrong = ('1' if c.code[0] != '1' else '2') + c.code[1:]
    guesses = [('GET', f'{path}?pair={wrong}', {}, PHONE)
               for _ in range(6) for path in ('/', '/lcd.png', '/events')]
    own = [('GET', path, {'Cookie': c.cookie}, PHONE) for path in ('/lcd.png', '/', '/lcd.js')]
    answers = c.strangers(guesses + own + guesses + own)
    statuses = [status for status, _ in answers]
    own_statuses = statuses[len(guesses):len(guesses) + len(own)] + statuses[-len(own):]
    if own_statuses != [200] * len(own_statuses):
        raise Failure(f'the phone\'s own requests answered {own_statuses}')
    if 429 not in statuses[:len(guesses)]:
        raise Failure(f'the wrong codes were never slowed: {statuses[:len(guesses)]}')
    test_phone_shows_picture(c)


def test_strangers_crowd_leaves_phone_and_loopback_served(c):
    """A stranger holds 100 kept-alive connections without the code, each asking again every
    second and opening again when closed: the phone and the machine's own page are answered
    within their usual time."""
    own = [('GET', path, {'Cookie': c.cookie}, PHONE) for path in ('/lcd.png', '/', '/lcd.js')]

    def loopback_seconds():
        times = []
        for _ in range(3):
            start = time.monotonic()
            status, _ = webdrive.raw_request('127.0.0.1', WEB_PORT, 'GET', '/',
                                             {'Host': f'127.0.0.1:{WEB_PORT}'})
            times.append(time.monotonic() - start)
            if status != 200:
                raise Failure(f'the loopback page answered {status}')
        return times
    c.strangers(own * 2)
    usual_phone, usual_loopback = max(c.seconds), max(loopback_seconds())
    phone, loopback = [], []

    def probe():
        statuses = [status for status, _ in c.strangers(own)]
        if statuses != [200] * len(own):
            raise Failure(f'with the crowd, the phone was answered {statuses}')
        phone.extend(c.seconds)
        loopback.extend(loopback_seconds())
    say('a stranger\'s 100 connections for 8 s')
    counts = during_attack(c, '--crowd', [PC, WEB_PORT, STRANGERS[2], 100, 1.0], 3, probe)
    # Within the usual time: a few times it, or a quarter of a second on a busy machine.
    limit_phone = max(4 * usual_phone, 0.25)
    limit_loopback = max(4 * usual_loopback, 0.25)
    print(f'    usual: phone {usual_phone * 1000:.0f} ms, loopback {usual_loopback * 1000:.0f} ms;'
          f' with the crowd ({counts}): phone median {statistics.median(phone) * 1000:.0f} ms'
          f' max {max(phone) * 1000:.0f} ms, loopback max {max(loopback) * 1000:.0f} ms')
    if max(phone) > limit_phone or max(loopback) > limit_loopback:
        raise Failure(f'with the crowd the phone took up to {max(phone):.2f} s, loopback '
                             f'{max(loopback):.2f} s')


def test_siege_leaves_phone_and_new_phone_served(c):
    """A stranger with four addresses holds twelve connections at each, silent or sending its
    request's head a byte a second, and opens each again the moment it is closed: the paired
    phone's request with its cookie, and a new phone's right code, are answered in their usual
    time."""
    own = [('GET', '/lcd.png', {'Cookie': c.cookie}, PHONE),
           ('GET', f'/?pair={c.code}', {}, NEW_PHONE)]
    expected = [200, 303]

    def timed():
        statuses = [status for status, _ in c.strangers(own)]
        return statuses, c.seconds
    usual = [max(seconds) for seconds in zip(*(timed()[1] for _ in range(3)))]
    per_address = 12
    taken = []

    def probe():
        statuses, times = timed()
        if statuses != expected:
            raise Failure(f'with the siege, the phone and the new phone were answered '
                                 f'{statuses}, not {expected}')
        taken.append(times)
    say(f'a stranger\'s {per_address} connections from each of {len(STRANGERS)} addresses for 8 s')
    counts = during_attack(c, '--siege', [PC, WEB_PORT, STRANGERS, per_address], 5, probe)
    phone, code = (max(times) for times in zip(*taken))
    print(f'    usual: phone {usual[0] * 1000:.0f} ms, right code {usual[1] * 1000:.0f} ms; '
          f'with the siege ({counts}): phone max {phone * 1000:.0f} ms, right code max '
          f'{code * 1000:.0f} ms')
    # Within the usual time: a few times it, or a quarter of a second on a busy machine.
    if phone > max(4 * usual[0], 0.25) or code > max(4 * usual[1], 0.25):
        raise Failure(f'with the siege the phone took up to {phone:.2f} s, the right code '
                             f'{code:.2f} s')


def test_loopback_unchanged(c):
    """Loopback is answered as without the network mode."""
    own = {'Host': f'127.0.0.1:{WEB_PORT}'}
    for method, path, expected in [('GET', '/', 200), ('HEAD', '/lcd.png', 200),
                                   ('POST', '/buttons/2/down', 204), ('POST', '/buttons/2/up', 204),
                                   ('GET', '/missing', 404)]:
        status, _ = webdrive.raw_request('127.0.0.1', WEB_PORT, method, path, own)
        if status != expected:
            raise Failure(f'{method} {path} on loopback answered {status}')
    status, answer = webdrive.raw_request('127.0.0.1', WEB_PORT, 'GET', '/', {'Host': 'evil.example'})
    if status != 403:
        raise Failure(f'a foreign Host on loopback answered {status}')
    status, answer = webdrive.raw_request('127.0.0.1', WEB_PORT, 'GET', '/pairing', own)
    if status != 200 or json.loads(answer.split('\r\n\r\n', 1)[1])['address'] != c.address:
        raise Failure(f'/pairing on loopback answered {status}')


def test_loopback_page_qr(c):
    """The PC's own page, in a browser on the PC, shows the printed address and its QR code."""
    local = webdrive.start_chromium(c.args.out, (900, 900))
    try:
        local.get(f'http://127.0.0.1:{WEB_PORT}/')
        wait_for('the pairing section', lambda: local.find_element('id', 'pairing').is_displayed())
        shown = local.find_element('id', 'pairing-address').text
        if shown != c.address:
            raise Failure(f'the page shows {shown!r}')
        picture = os.path.join(c.args.out, 'page-qr.png')
        local.find_element('id', 'pairing-qr').screenshot(picture)
        local.save_screenshot(os.path.join(c.args.out, 'emulator-web-lan.png'))
        decoded = flightlcdtest.decode_qr(picture)
        if decoded != c.address:
            raise Failure(f'the page\'s QR code reads {decoded!r}')
    finally:
        local.quit()


def test_view_only(c):
    """A second emulator on the PC, view only, with its own applet and a code file, which keeps
    the code and the phone's token across a restart."""
    port = SERVICE_PORT + 10
    code_file = os.path.join(c.args.out, 'pairing-code')
    if os.path.exists(code_file):
        os.remove(code_file)
    emulator, address, code = start_emulator(
        c.args, port, '--web-lan-view-only', '--pairing-code-file', code_file, name='view-only')
    applet = Program(c.args.out, 'view-only-client', [c.args.demo_client, '--interval', '100'],
                     {'LCDSVC_ADDRESS': f'127.0.0.1:{port}'})
    wait_for('the applet on display', lambda: 'shown=1' in flightlcdtest.control(port + 1, 'state')[0])
    mode = os.stat(code_file).st_mode & 0o777
    with open(code_file) as f:
        kept = f.read().strip()
    # Wine turns the owner-only access list it is given into mode bits of its own (0750): what
    # it must never give is a right to others.
    owner_only = mode & 0o007 == 0 if c.args.emulator.endswith('.exe') else mode == 0o600
    if not owner_only:
        raise Failure(f'the code file is {oct(mode)}')
    if kept != code:
        raise Failure('the code file holds another code than the printed one')
    c.driver.get(address)
    base = f'http://{PC}:{port + 2}/'
    wait_for('the address bar without the code', lambda: c.driver.current_url == base)
    webdrive.match_emulator_picture(port + 1, 'the view-only picture',
                                    lambda: webdrive.canvas_picture(c.driver)['rows'])
    before = len(applet.output())
    webdrive.tap(c.driver, c.soft(1))
    note = c.driver.find_element('id', 'note')
    wait_for('the page to say it is view only', lambda: note.text.startswith('view only: '))
    headers = {'Host': f'{PC}:{port + 2}'}
    status, answer = webdrive.raw_request(PC, port + 2, 'GET', f'/?pair={code}', headers)
    cookie = re.search(r'Set-Cookie: (lcd-pairing-\d+=[0-9a-f]{32})', answer).group(1)
    status, answer = webdrive.raw_request(PC, port + 2, 'POST', '/buttons/1/down',
                                          {**headers, 'Cookie': cookie})
    if status != 403 or '--web-lan-view-only' not in answer:
        raise Failure(f'a press in view-only mode answered {status}')
    time.sleep(1)
    state = flightlcdtest.control(port + 1, 'state')[0]
    if 'buttons=0' not in state or 'buttons 0x2' in applet.output()[before:]:
        raise Failure('the tap reached the applet in view-only mode')
    c.driver.get('about:blank')
    # The browser noted the refused presses as failed loads, which is what they are.
    webdrive.page_errors(c.driver)
    # The code is kept from one start to the next, and so is the browser's token.
    emulator.stop()
    again, _, code_again = start_emulator(c.args, port, '--pairing-code-file', code_file,
                                          name='code-file')
    status, _ = webdrive.raw_request(PC, port + 2, 'GET', '/lcd.png',
                                     {**headers, 'Cookie': cookie})
    again.stop()
    applet.stop()
    if code_again != code:
        raise Failure('the code file did not keep the code')
    if status != 200:
        raise Failure(f'after a restart with the same code the token was answered {status}')


def test_reconnects_after_sleep(c):
    """A phone or laptop that slept: the page frozen and its network gone for a while, then
    back; the page must be live again by itself and show the picture."""
    c.driver.get(BASE)
    wait_for('the page live', lambda: c.driver.find_element('id', 'link').text == 'live')
    webdrive.cdp(c.driver, 'Page.setWebLifecycleState', {'state': 'frozen'})
    webdrive.cdp(c.driver, 'Network.enable', {})
    webdrive.cdp(c.driver, 'Network.emulateNetworkConditions', {
        'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    time.sleep(3)
    webdrive.cdp(c.driver, 'Network.emulateNetworkConditions', {
        'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    webdrive.cdp(c.driver, 'Network.disable', {})
    webdrive.cdp(c.driver, 'Page.setWebLifecycleState', {'state': 'active'})
    wait_for('the page live again', lambda: c.driver.find_element('id', 'link').text == 'live', 15)
    test_phone_shows_picture(c)
    # The failed loads while offline are what was asked for.
    webdrive.page_errors(c.driver)


def test_pairs_once_until_a_new_code(c):
    """The code is kept for the user, in an owner-only file of the user's data folder: the
    emulator started again has the same code and the phone's page is live again by itself;
    started with --new-pairing-code it has another, and the phone's page says so, with the
    server's reason, until the phone pairs again."""
    before = c.code
    if not c.args.emulator.endswith('.exe'):
        kept = os.path.join(os.environ['XDG_DATA_HOME'], 'flightlcd', 'lcd-emulator',
                            'pairing-code')
        with open(kept) as f:
            if f.readline().strip() != before or os.stat(kept).st_mode & 0o777 != 0o600:
                raise Failure(f'{kept} does not keep the code for its owner alone')
    c.driver.get(BASE)
    link = c.driver.find_element('id', 'link')
    wait_for('the phone\'s page live', lambda: link.text == 'live')

    def restart(*extra):
        # A demo client gives up on a service that is gone for long (the .exe's start): new ones
        # come with the emulator, in the same order, so that the one on display is applet 1.
        for program in (c.emulator, c.applet, c.background):
            program.stop()
        c.emulator, c.address, c.code = start_emulator(c.args, SERVICE_PORT, *extra)
        env = {'LCDSVC_ADDRESS': f'127.0.0.1:{SERVICE_PORT}'}
        c.applet = Program(c.args.out, 'demo-client-again', [
            c.args.demo_client, '--interval', '100'], env)
        wait_for('the demo client on display', lambda: 'shown=1' in c.control('state')[0], 15)
        c.background = Program(c.args.out, 'background-client-again', [
            c.args.demo_client, '--name', 'second demo', '--priority', '64', '--interval',
            '100'], env)
    restart()
    if c.code != before:
        raise Failure('started again, the emulator has another code')
    wait_for('the phone\'s page live again', lambda: link.text == 'live', 15)
    restart('--new-pairing-code')
    if c.code == before:
        raise Failure('--new-pairing-code kept the code')
    lost = c.driver.find_element('id', 'lost-note')
    told = 'this emulator has a new pairing code: scan its QR code again'
    wait_for('the phone told of the new code', lambda: lost.text == told, 15)
    note = c.driver.find_element('id', 'note').text
    if 'has a new pairing code since this browser paired' not in note:
        raise Failure(f'the phone\'s page gives no reason: {note!r}')
    c.driver.save_screenshot(os.path.join(c.args.out, 'emulator-phone-new-code.png'))
    status, _ = c.stranger('GET', '/lcd.png', {'Cookie': c.cookie}, PHONE)
    if status != 403:
        raise Failure(f'the token of the earlier code answered {status}')
    test_phone_pairs(c)
    # The programs started here end with this test: the phone leaves the page first, so that it
    # does not go on asking a stopped emulator. The browser noted the refused stream as a failed
    # load, which is what it was.
    c.driver.get('about:blank')
    webdrive.page_errors(c.driver)


def test_no_code_to_the_network(c):
    """No answer to a network client holds the code but the pairing redirect."""
    for method, path, status, answer in c.answers:
        if status == 303 and 'pair=' in path:
            continue
        if c.code in answer:
            raise Failure(f'{method} {path} ({status}) sent the code to the network')


def during_attack(c, kind, arguments, probes, probe):
    """webdrive's attack of that kind (--crowd, --siege) from the phone's namespace for 8 s, with
    arguments and the Host header; probe called that many times, half a second apart, once it
    has begun; the attack's counts."""
    seconds = 8
    attack = subprocess.Popen(
        ['ip', 'netns', 'exec', c.phone_namespace, sys.executable, '-B',
         os.path.join(os.path.dirname(os.path.abspath(__file__)), 'webdrive.py'), kind,
         json.dumps([*arguments, seconds, {'Host': f'{PC}:{WEB_PORT}'}])],
        stdout=subprocess.PIPE, text=True)
    try:
        time.sleep(2)
        for _ in range(probes):
            probe()
            time.sleep(0.5)
        return json.loads(attack.communicate(timeout=seconds + 30)[0])
    finally:
        if attack.poll() is None:
            attack.kill()
            attack.wait()


def page_fits(c, viewport):
    webdrive.set_viewport(c.driver, viewport, mobile=True)
    time.sleep(0.3)
    layout = c.driver.execute_script('''
      const lcd = document.getElementById('lcd').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('.soft')].map((b) => b.getBoundingClientRect());
      // The lines each action's label takes: one rectangle per line of its text.
      const lines = (e) => { const r = document.createRange(); r.selectNodeContents(e);
                             return new Set([...r.getClientRects()].map((l) => l.top)).size; };
      return {lcd: [lcd.width, lcd.height], buttons: buttons.map((b) => [b.right, b.height, b.width]),
              actions: [...document.querySelectorAll('.device .action')].map(
                (a) => [a.textContent, lines(a), a.getBoundingClientRect().right]),
              width: innerWidth, scroll: document.documentElement.scrollWidth};''')
    width = layout['width']
    lcd_width, lcd_height = layout['lcd']
    if not min(width - 40, 800) * 0.9 <= lcd_width <= width:
        raise Failure(f'at {viewport} the LCD is {lcd_width:.0f} wide')
    if abs(lcd_width / lcd_height - 160 / 43) > 0.05:
        raise Failure(f'at {viewport} the LCD is {lcd_width:.0f} x {lcd_height:.0f}')
    if layout['scroll'] > width:
        raise Failure(f'at {viewport} the page scrolls sideways ({layout["scroll"]})')
    for right, height, button_width in layout['buttons']:
        if height < 48 or button_width < 48 or right > width:
            raise Failure(f'at {viewport} a soft button is {button_width:.0f} x {height:.0f}')
    for label, lines, right in layout['actions']:
        if lines != 1 or right > width:
            raise Failure(f'at {viewport} the button "{label}" takes {lines} lines, its '
                                 f'right edge at {right:.0f}')


def test_window_qr_opens_page(c):
    """lcd-emulator.exe's window shows the address for a phone as a QR code: read off a capture
    of the window, it opens the page on the phone."""
    if not c.args.emulator.endswith('.exe'):
        pytest.skip('the native emulator has no window')
    port = SERVICE_PORT + 20
    emulator, address, _ = start_emulator(c.args, port, name='windowed', view=True)
    capture = os.path.join(c.args.out, 'emulator-window-phone.png')

    def window_scans():
        found = subprocess.run(['xdotool', 'search', '--name', '^LCD service emulator$'],
                               capture_output=True, text=True, timeout=30).stdout.split()
        # A window found before it is mapped cannot be captured yet.
        if not found or subprocess.run(['import', '-window', found[0], capture],
                                       capture_output=True, timeout=30).returncode != 0:
            return None
        return flightlcdtest.decode_qr(capture) or None

    scanned = wait_for('a QR code in the emulator\'s window', window_scans, 60)
    if scanned != address:
        raise Failure(f'the window\'s QR code reads {scanned!r}, not {address!r}')
    c.driver.get(scanned)
    base = f'http://{PC}:{port + 2}/'
    wait_for('the phone on the page of the window\'s address', lambda: c.driver.current_url == base)
    webdrive.match_emulator_picture(port + 1, 'the picture on the phone',
                                    lambda: webdrive.canvas_picture(c.driver)['rows'])
    c.driver.get('about:blank')
    emulator.stop()


def own_wine_server(args):
    """For lcd-emulator.exe: a Wine prefix of the test's own, made and set up by wine-run, and a
    Wine server for it started here, in the PC's namespace; the function that ends both. (A copy
    of the project's prefix would do only once its server has written the registry out, which the
    server of a prefix just made has not yet done.)"""
    wine_run = os.path.abspath(args.wine_run)
    prefix = os.path.join(os.path.abspath(args.out), 'wineprefix')
    shutil.rmtree(prefix, ignore_errors=True)
    say('a Wine server and prefix of its own for the emulator, in the PC\'s namespace')
    server = shutil.which('wineserver64', path='/usr/lib/wine') or shutil.which('wineserver')
    env = dict(os.environ, WINEPREFIX=prefix, FLIGHTLCD_WINEPREFIX=prefix)
    quiet = {'stdin': subprocess.DEVNULL, 'stdout': subprocess.DEVNULL,
             'stderr': subprocess.DEVNULL}
    # The window's display: Wine's desktop starts on the display of the server's first program.
    xvfb, display = start_xvfb(os.path.join(args.out, 'xvfb.log'))
    env.update(DISPLAY=display, FLIGHTLCD_DISPLAY=display)
    subprocess.run([server, '-p'], env=env, timeout=30, **quiet)
    # The first program starts Wine's own services, among them the driver that lists the
    # network's adapters: a program that asks before they are up finds none.
    subprocess.run([wine_run, 'cmd', '/c', 'exit'], env=env, timeout=120, **quiet)
    # On a busy machine that driver comes up after the first program has ended: wait until Wine
    # lists the PC's address.
    deadline = time.monotonic() + 60
    while True:
        listed = subprocess.run([wine_run, 'ipconfig'], env=env, timeout=60, text=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT).stdout
        if PC in listed:
            break
        if time.monotonic() > deadline:
            raise Failure(
                f'Wine listed no adapter with {PC} within 60 s (wine ipconfig said: {listed})')
        time.sleep(0.5)
    os.environ.update(WINEPREFIX=prefix, FLIGHTLCD_WINEPREFIX=prefix, DISPLAY=display,
                      FLIGHTLCD_DISPLAY=display)

    def end():
        subprocess.run([server, '-k'], env=env, timeout=30, **quiet)
        stop_processes([xvfb])
        shutil.rmtree(prefix, ignore_errors=True)
    return end


@pytest.fixture(scope='module')
def c(args):
    """On the PC: the emulator, the applets, and the phone's browser through its driver."""
    context = Context(args, args.phone_namespace)
    end_wine = own_wine_server(args) if args.emulator.endswith('.exe') else None
    if not end_wine:
        # The user's kept code goes into a data folder of the test's own.
        os.environ['XDG_DATA_HOME'] = os.path.join(os.path.abspath(args.out), 'data')
        shutil.rmtree(os.environ['XDG_DATA_HOME'], ignore_errors=True)
    try:
        env = {'LCDSVC_ADDRESS': f'127.0.0.1:{SERVICE_PORT}'}
        every = ['--interval', '100']
        context.applet = Program(args.out, 'demo-client', [args.demo_client, *every], env)
        context.start_emulator()
        context.background = Program(args.out, 'background-client', [
            args.demo_client, '--name', 'second demo', '--priority', '64', *every], env)
        Program(args.out, 'phone-chromedriver', [
            webdrive.CHROMEDRIVER, f'--port={DRIVER_PORT}', f'--allowed-ips={PC}'],
            prefix=('ip', 'netns', 'exec', args.phone_namespace))
        wait_for('the phone\'s chromium-driver', driver_up)
        context.driver = webdrive.start_chromium(args.out, PORTRAIT, mobile=True,
                                                 remote=f'http://{PHONE}:{DRIVER_PORT}')
        yield context
    finally:
        if context.driver:
            context.driver.quit()
        Program.stop_all()
        if end_wine:
            end_wine()


@pytest.fixture(autouse=True)
def page_checked(request, c):
    yield
    webdrive.check_page_after(request, c.driver, c.args.out)


def driver_up():
    import socket
    try:
        socket.create_connection((PHONE, DRIVER_PORT), timeout=1).close()
        return True
    except OSError:
        return None


if __name__ == '__main__':
    REQUIRED, OPTIONAL = ['emulator', 'demo-client', 'out'], ['wine-run', 'phone-namespace']
    options = flightlcdtest.read_options(__file__, REQUIRED, OPTIONAL)
    if options.phone_namespace:
        sys.exit(flightlcdtest.run(__file__, REQUIRED, OPTIONAL))
    sys.exit(outside(options))
