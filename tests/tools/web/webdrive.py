# What the browser tests and the web latency benchmark share: Chromium, raw requests, the page.
"""Helpers for driving the emulator's web view in headless Chromium with Debian's packages only
(chromium, chromium-driver, python3-selenium)."""

import os
import re
import socket
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.remote.remote_connection import RemoteConnection

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
from flightlcdtest import PATIENCE_S, Failure, control, say, wait_for  # noqa: E402

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'


def raw_request(host, port, method, path, headers, source=None):
    """A request with headers of the caller's choosing (a foreign Host, an Origin, a cookie),
    from the address source when given: the status and the whole answer as text."""
    head = f'{method} {path} HTTP/1.1\r\n' + ''.join(f'{k}: {v}\r\n' for k, v in headers.items())
    bind = (source, 0) if source else None
    with socket.create_connection((host, port), timeout=PATIENCE_S, source_address=bind) as s:
        s.sendall((head + 'Connection: close\r\n\r\n').encode())
        answer = b''
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    text = answer.decode(errors='replace')
    match = re.match(r'HTTP/1\.1 (\d+)', text)
    return (int(match.group(1)) if match else 0), text


def start_chromium(out, viewport, mobile=False, remote=None):
    """Headless Chromium through chromium-driver, at a viewport of (width, height) CSS pixels;
    mobile: a phone's (touch, device pixels 3 x, the page's viewport meta honoured). remote: the
    address of a chromium-driver already running elsewhere (another network namespace)."""
    say('starting headless Chromium (a few seconds)')
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ['--headless=new', '--disable-background-networking',
                     '--disable-component-update', '--disable-default-apps', '--disable-sync',
                     '--no-first-run', '--disable-dev-shm-usage',
                     f'--window-size={viewport[0]},{viewport[1]}']:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    # A browser that stops answering fails the call after a minute instead of hanging the test.
    RemoteConnection.set_timeout(60)
    if remote:
        driver = webdriver.Remote(command_executor=remote, options=options)
        # The driver's own command for the browser's protocol, which a remote driver lacks.
        driver.command_executor._commands['cdp'] = ('POST', '/session/$sessionId/goog/cdp/execute')
    else:
        service = Service(CHROMEDRIVER, log_path=os.path.join(out, 'chromedriver.log'))
        driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    set_viewport(driver, viewport, mobile)
    if mobile:
        cdp(driver, 'Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
    return driver


def cdp(driver, command, parameters):
    """A command of Chromium's remote-debugging protocol, through the driver."""
    if 'cdp' in driver.command_executor._commands:
        return driver.execute('cdp', {'cmd': command, 'params': parameters})['value']
    return driver.execute_cdp_cmd(command, parameters)


def set_viewport(driver, viewport, mobile=False):
    cdp(driver, 'Emulation.setDeviceMetricsOverride',
        {'width': viewport[0], 'height': viewport[1], 'deviceScaleFactor': 3 if mobile else 1,
         'mobile': mobile})


def page_errors(driver):
    """The page's uncaught errors since the last call."""
    return [entry['message'] for entry in driver.get_log('browser')
            if entry['level'] == 'SEVERE' and 'favicon' not in entry['message']]


# The canvas as 43 rows of '#' (lit) and '.' (dark), and how many colours it holds.
CANVAS_PICTURE = '''
  const canvas = document.getElementById('lcd');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const colours = new Set();
  const rows = [];
  for (let y = 0; y < canvas.height; y++) {
    let row = '';
    for (let x = 0; x < canvas.width; x++) {
      const i = (y * canvas.width + x) * 4;
      colours.add(`${data[i]},${data[i + 1]},${data[i + 2]},${data[i + 3]}`);
      row += data[i] + data[i + 1] + data[i + 2] > 384 ? '#' : '.';
    }
    rows.push(row);
  }
  return {rows, colours: colours.size};
'''


def canvas_picture(driver):
    return driver.execute_script(CANVAS_PICTURE)


def match_emulator_picture(control_port, what, read, host='127.0.0.1'):
    """Waits until read() gives the emulator's current picture, read just before and just after
    it (the applets keep drawing); that picture as text."""
    def probe():
        before = control(control_port, 'image', host)
        seen = read()
        after = control(control_port, 'image', host)
        return '\n'.join(seen) if before == after == seen else None
    return wait_for(what, probe)


def tap(driver, element):
    """A finger's tap on element: touch start, then end, at its middle (CSS pixels)."""
    touch_at(driver, element, 'touchStart')
    touch_at(driver, element, 'touchEnd')


def touch_at(driver, element, kind):
    box = driver.execute_script(
        'const r = arguments[0].getBoundingClientRect(); return [r.x + r.width / 2, '
        'r.y + r.height / 2];', element)
    points = [] if kind == 'touchEnd' else [{'x': box[0], 'y': box[1]}]
    cdp(driver, 'Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})


def reaches_applet_on_display(press, applet, background):
    """press() makes soft button 1 go down and up (a click, a tap): the applet on display must
    read it down and then up, the one in the background never."""
    before = len(applet.output())
    press()
    def read():
        return applet.output()[before:]
    wait_for('button 1 read as down', lambda: re.search(r'buttons 0x2\b', read()))
    wait_for('button 1 read as up', lambda: re.search(r'buttons 0x2\b[\s\S]*buttons 0x0\b', read()))
    if 'buttons 0x2' in background.output():
        raise Failure('the applet not on display read the button')


def check_page_after(request, driver, out):
    """After a test on the page: a failed one leaves a screenshot beside the programs' output; a
    passed one fails still when the page threw."""
    report = getattr(request.node, 'call_report', None)
    if report is not None and report.failed:
        try:
            driver.save_screenshot(os.path.join(out, f'failed-{request.node.name}.png'))
        except Exception:  # a browser gone cannot take one; the failure says what happened
            pass
        return
    errors = page_errors(driver)
    if errors:
        raise Failure('the page failed: ' + '; '.join(errors))


def timed_request(*request):
    """raw_request's status and answer, and the seconds it took."""
    start = time.monotonic()
    status, answer = raw_request(*request)
    return status, answer, time.monotonic() - start


def _reconnecting(host, port, sources, per_source, seconds, talk, pause):
    """per_source threads for each of sources, each connecting from it, calling talk(socket, i,
    counts, lock) while connected, and connecting again pause seconds after the connection ended,
    for `seconds`; the counts (connections, and what talk adds)."""
    import threading
    counts = {'connections': 0}
    lock = threading.Lock()
    end = time.monotonic() + seconds

    def one(source, i):
        while time.monotonic() < end:
            try:
                with socket.create_connection((host, port), timeout=1,
                                              source_address=(source, 0)) as s:
                    with lock:
                        counts['connections'] += 1
                    talk(s, i, end, counts, lock)
            except OSError:
                pass
            time.sleep(pause)
    threads = [threading.Thread(target=one, args=(source, i))
               for source in sources for i in range(per_source)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return counts


def _head(headers):
    return ('GET / HTTP/1.1\r\n' + ''.join(f'{k}: {v}\r\n' for k, v in headers.items())).encode()


def crowd(host, port, source, sockets, interval, seconds, headers):
    """A stranger's crowd: `sockets` connections from source, each sending a request (with
    headers, without a code) every interval seconds and opening again an interval after the
    server closed it, for `seconds`; how many requests went out and answers came back."""
    request = _head(headers) + b'\r\n'

    def talk(s, i, end, counts, lock):
        while time.monotonic() < end:
            s.sendall(request)
            with lock:
                counts['sent'] = counts.get('sent', 0) + 1
            try:
                if not s.recv(65536):
                    break
                with lock:
                    counts['answered'] = counts.get('answered', 0) + 1
            except socket.timeout:
                pass
            time.sleep(interval)
    return _reconnecting(host, port, [source], sockets, seconds, talk, interval)


def siege(host, port, sources, per_source, seconds, headers):
    """A stranger's siege: per_source connections from each of sources, half of them silent and
    half sending their request's head a byte a second, each opened again the moment the server
    closes it, for `seconds`; how many connections it opened."""
    head = _head(headers)

    def talk(s, i, end, counts, lock):
        sent = 0
        while time.monotonic() < end:
            if i % 2 and sent < len(head):
                s.sendall(head[sent:sent + 1])
                sent += 1
            try:
                if not s.recv(65536):
                    break
            except socket.timeout:
                pass
    return _reconnecting(host, port, sources, per_source, seconds, talk, 0.001)


if __name__ == '__main__':
    # Run from wherever this runs (another network namespace). Requests: a JSON list of
    # [host, port, method, path, headers, source] in, a JSON list of [status, answer, seconds]
    # out. --crowd or --siege and a JSON list of its arguments: its counts out.
    import json
    if sys.argv[1] in ('--crowd', '--siege'):
        attack = crowd if sys.argv[1] == '--crowd' else siege
        print(json.dumps(attack(*json.loads(sys.argv[2]))))
    else:
        print(json.dumps([timed_request(*request) for request in json.loads(sys.argv[1])]))
