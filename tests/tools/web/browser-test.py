#!/usr/bin/python3 -B
# The emulator's web view in headless Chromium, against the emulator program and demo applets.
"""usage: browser-test.py --emulator PATH --demo-client PATH --applet flightlcd.exe
                          --wine-run PATH --sender PATH --out DIR

The emulator is the native program or lcd-emulator.exe, which runs under Wine through --wine-run.

Each test is one behaviour, on what the fixture c carries (the browser, the emulator's control
interface, the applets' output); they run in this order on one page."""

import glob
import os
import re
import signal
import struct
import sys
import time

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, '..', 'reel'), os.path.join(HERE, '..', '..', 'support')]
import flightlcdtest  # noqa: E402
import reeldecode  # noqa: E402
import webdrive  # noqa: E402
from flightlcdtest import Failure, Program, runner, say, wait_for  # noqa: E402

PNG_PICTURE = '''
  const done = arguments[arguments.length - 1];
  (async () => {
    const bitmap = await createImageBitmap(await (await fetch('/lcd.png')).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const rows = [];
    for (let y = 0; y < bitmap.height; y++) {
      let row = '';
      for (let x = 0; x < bitmap.width; x++) row += data[(y * bitmap.width + x) * 4] > 128 ? '#' : '.';
      rows.push(row);
    }
    return rows;
  })().then(done, (error) => done(String(error)));
'''


class Context:
    def __init__(self, args, driver, url, control_port, service_port, applet, background,
                 emulator):
        self.args, self.driver, self.url = args, driver, url
        self.control_port, self.service_port = control_port, service_port
        self.applet, self.background = applet, background
        self.emulator = emulator

    def control(self, command):
        return flightlcdtest.control(self.control_port, command)

    def state(self):
        return flightlcdtest.state(self.control_port)

    def until_state(self, field, value):
        wait_for(f'{field}={value}', lambda: self.state()[field] == value)

    def soft(self, button):
        return self.driver.find_element(By.CSS_SELECTOR, f'.soft[data-button="{button}"]')


def holds_while_down(c, button, down, up):
    """down() must hold the button until up(), not tap it."""
    mask = str(1 << button)
    down()
    c.until_state('buttons', mask)
    time.sleep(0.6)
    if c.state()['buttons'] != mask:
        raise Failure(f'button {button} came up while held')
    up()
    c.until_state('buttons', '0')


def test_page_picture_live(c):
    """The page shows the emulator picture pixel for pixel, live."""
    pictures = set()
    while len(pictures) < 3:
        def read():
            picture = webdrive.canvas_picture(c.driver)
            if picture['colours'] > 2:
                raise Failure(f"the canvas holds {picture['colours']} colours, not 2")
            return picture['rows']
        picture = webdrive.match_emulator_picture(c.control_port, 'the page picture', read)
        if '#' not in picture:
            raise Failure('the picture is all dark')
        pictures.add(picture)


def test_png_is_the_picture(c):
    """The PNG that the server serves is the emulator picture."""
    webdrive.match_emulator_picture(c.control_port, 'the PNG picture',
                                    lambda: c.driver.execute_async_script(PNG_PICTURE))


def test_applet_list(c):
    """The page lists the applets, their priorities and the one on display."""
    def rows():
        cells = c.driver.execute_script(
            "return [...document.querySelectorAll('#applets tr')].map((r) => "
            "[...r.cells].map((d) => d.textContent.trim()));")
        return cells if len(cells) == 2 else None
    shown = wait_for('two applets in the list', rows)
    expected = [['\u25B6', '1', 'LCD demo client', '128', 'yes'],
                ['', '2', 'second demo', '64', 'yes']]
    if shown != expected:
        raise Failure(f'the list shows {shown}')


def test_click_reaches_applet(c):
    """Clicking soft button 1 reaches the applet on display, pressed and then released."""
    webdrive.reaches_applet_on_display(lambda: c.soft(1).click(), c.applet, c.background)


def test_mouse_holds(c):
    """The mouse holds a soft button down from press to release."""
    element = c.soft(0)
    holds_while_down(c, 0,
                     lambda: ActionChains(c.driver).move_to_element(element).click_and_hold()
                     .perform(),
                     lambda: ActionChains(c.driver).release().perform())


def test_keys_hold(c):
    """Keys 1 to 4 hold soft buttons 0 to 3 down while pressed."""
    for button in range(4):
        key = str(button + 1)
        holds_while_down(c, button,
                         lambda: ActionChains(c.driver).key_down(key).perform(),
                         lambda: ActionChains(c.driver).key_up(key).perform())


def test_unplug_and_plug(c):
    """Unplug and plug from the page."""
    plug = c.driver.find_element(By.ID, 'plug')
    plug.click()
    c.until_state('plugged', '0')
    wait_for('the page to say unplugged',
          lambda: c.driver.find_element(By.ID, 'plug-state').text == 'unplugged')
    plug.click()
    c.until_state('plugged', '1')
    # The applets open the device again and draw.
    wait_for('a picture after the plug', lambda: '#' in ''.join(c.control('image')))


def test_save_downloads_png(c):
    """The save button downloads the picture as PNG."""
    folder = downloads_into(c, 'downloads')
    c.driver.find_element(By.ID, 'save').click()
    name = wait_for('the download', lambda: next(
        (os.path.basename(f) for f in glob.glob(os.path.join(folder, '*.png'))), None))
    if not re.fullmatch(r'lcd-\d{8}-\d{6}\.png', name):
        raise Failure(f'the download is named {name}')
    with open(os.path.join(folder, name), 'rb') as f:
        png = f.read()
    if png[1:4] != b'PNG':
        raise Failure('the download is no PNG')
    size = struct.unpack('>II', png[16:24])
    if size != (640, 172):
        raise Failure(f'the PNG is {size[0]}x{size[1]}')


def test_record_downloads_a_reel(c):
    """Record and Stop download a reel of what the page showed."""
    folder = downloads_into(c, 'reels')
    record = c.driver.find_element(By.ID, 'record')
    record.click()
    wait_for('the button to offer Stop', lambda: record.text == 'Stop')
    time.sleep(1.5)  # the demo client draws a new picture every 200 ms
    record.click()
    name = wait_for('the reel downloaded', lambda: next(
        (os.path.basename(f) for f in glob.glob(os.path.join(folder, '*.png'))), None))
    # Named as the emulator's window names its reels, in local time.
    if not re.fullmatch(r'reel-' + time.strftime('%Y%m%d') + r'-\d{6}\.png', name):
        raise Failure(f'the reel is named {name}')
    pictures = {rows for rows, _ in reeldecode.frames(os.path.join(folder, name))}
    if len(pictures) < 4:
        raise Failure(f'the reel of 1.5 s holds {len(pictures)} pictures')
    note = c.driver.find_element(By.ID, 'note').text
    if name not in note:
        raise Failure(f'the page says {note!r} after the download')
    # A page that goes away while recording lets its reel go.
    record = c.driver.find_element(By.ID, 'record')
    record.click()
    wait_for('recording again', lambda: record.text == 'Stop')
    token = c.driver.execute_script('return reelToken;')
    c.driver.get(c.url)
    wait_for('the page live again', lambda: c.driver.find_element(By.ID, 'link').text == 'live')
    time.sleep(0.5)
    port = int(c.url.rsplit(':', 1)[1].strip('/'))
    status, _ = webdrive.raw_request('127.0.0.1', port, 'POST', f'/reels/{token}/stop',
                                     {'Host': f'127.0.0.1:{port}'})
    if status != 404:
        raise Failure(f'the reel of a page that went away was kept: {status}')


def test_stale_note_until_the_next_picture(c):
    """An applet that stops sending is called stale after 2 s, until its next picture."""
    stale = c.driver.find_element(By.ID, 'stale')
    if stale.is_displayed():
        raise Failure('the page calls a live picture stale')
    os.killpg(c.applet.child.pid, signal.SIGSTOP)  # the applet on display stops sending
    try:
        time.sleep(0.5)  # a picture already on its way is drawn first
        before = webdrive.canvas_picture(c.driver)
        wait_for('the stale note', lambda: stale.is_displayed(), 6)
        if not re.fullmatch(r'no new picture for [2-9] s', stale.text):
            raise Failure(f'the stale note says {stale.text!r}')
        if webdrive.canvas_picture(c.driver) != before:
            raise Failure('the stale note changed the picture')
        c.driver.save_screenshot(os.path.join(c.args.out, 'emulator-web-stale.png'))
    finally:
        os.killpg(c.applet.child.pid, signal.SIGCONT)
    wait_for('the next picture to clear the stale note', lambda: not stale.is_displayed())


def test_refuses_others(c):
    """The server refuses what it does not serve, other hosts and other origins."""
    port = int(c.url.rsplit(':', 1)[1].strip('/'))
    status, _ = webdrive.raw_request('127.0.0.1', port, 'GET', '/missing',
                                     {'Host': f'127.0.0.1:{port}'})
    if status != 404:
        raise Failure(f'/missing answered {status}')
    status, _ = webdrive.raw_request('127.0.0.1', port, 'GET', '/',
                                     {'Host': f'evil.example:{port}'})
    if status != 403:
        raise Failure(f'a foreign host was answered {status}')
    # The browser names the page that sends an action; one from elsewhere must not press.
    status, _ = webdrive.raw_request('127.0.0.1', port, 'POST', '/buttons/1/down',
                                     {'Host': f'127.0.0.1:{port}',
                                      'Origin': 'http://evil.example'})
    if status != 403 or c.state()['buttons'] != '0':
        raise Failure(f'an action from a foreign Origin was answered {status}')


def test_screenshot(c):
    """A screenshot of the page."""
    # With a button held, so that the picture shows it.
    ActionChains(c.driver).key_down('2').perform()
    wait_for('the applet to read button 1',
          lambda: re.search(r'buttons 0x2\b\s*$', c.applet.output()))
    c.driver.execute_script('document.activeElement && document.activeElement.blur()')
    time.sleep(0.3)
    c.driver.save_screenshot(os.path.join(c.args.out, 'emulator-web.png'))
    ActionChains(c.driver).key_up('2').perform()


def test_click_switches_flight_page(c):
    """Clicking soft button 1 switches the flight data applet to page 1."""
    # The demo clients would keep the display (equal priority, connected first).
    c.applet.stop()
    c.background.stop()
    env = {'LCDSVC_ADDRESS': f'127.0.0.1:{c.service_port}'}
    say('starting flightlcd.exe under Wine (up to 60 s on a busy machine)')
    Program(c.args.out, 'flightlcd', [c.args.wine_run, c.args.applet], env)
    Program(c.args.out, 'sender', [c.args.sender, '--rate', '20'])
    wait_for('page 0 of the applet on display', lambda: right_columns_lit(c) > 0, 60)
    c.soft(1).click()
    wait_for('page 1 of the applet on display', lambda: right_columns_lit(c) == 0)


def test_a_silent_stream_counts_as_lost(c):
    """The emulator stopped with SIGSTOP, its connections open but silent (as when a phone's
    network goes without a word): within 12 s of the last event the page dims the picture and
    says so; once the emulator goes on, the page is live again by itself."""
    screen = c.driver.find_element(By.ID, 'screen')
    os.killpg(c.emulator.child.pid, signal.SIGSTOP)
    stopped = time.monotonic()
    try:
        wait_for('the silent stream counted as lost',
                 lambda: 'lost' in screen.get_attribute('class'), 20)
        print(f'    marked {time.monotonic() - stopped:.1f} s after the emulator fell silent')
    finally:
        os.killpg(c.emulator.child.pid, signal.SIGCONT)
    wait_for('the page live again', lambda: 'lost' not in screen.get_attribute('class') and
             c.driver.find_element(By.ID, 'link').text == 'live', 15)


def test_lost_mark_until_the_emulator_is_back(c):
    """The emulator killed: the page dims the last picture at once and counts the seconds it
    has been out of reach; started again on the same ports, the page is live by itself."""
    os.killpg(c.emulator.child.pid, signal.SIGKILL)
    c.emulator.child.wait()
    killed = time.monotonic()
    screen = c.driver.find_element(By.ID, 'screen')
    lost_note = c.driver.find_element(By.ID, 'lost-note')
    wait_for('the picture marked as out of reach',
             lambda: 'lost' in screen.get_attribute('class'), 3)
    print(f'    marked {(time.monotonic() - killed) * 1000:.0f} ms after the kill')
    time.sleep(2.2)
    text = lost_note.text
    if not re.fullmatch(r'emulator not reachable for ([2-9]|\d\d+) s', text):
        raise Failure(f'2 s after the kill the picture says {text!r}')
    if c.driver.find_element(By.ID, 'link').text != 'emulator not reachable, retrying':
        raise Failure('the link still says live')
    c.driver.save_screenshot(os.path.join(c.args.out, 'emulator-web-lost.png'))
    port = int(c.url.rsplit(':', 1)[1].strip('/'))
    say('starting the emulator again on the same ports')
    c.emulator = Program(c.args.out, 'emulator-again', [
        *runner(c.args.emulator, c.args.wine_run), '--no-view', '--port', str(c.service_port),
        '--control-port', str(c.control_port), '--web-port', str(port)])
    c.emulator.wait_for_output(r'web view on http', 60)
    wait_for('the page live again', lambda: 'lost' not in screen.get_attribute('class') and
             c.driver.find_element(By.ID, 'link').text == 'live', 15)
    webdrive.match_emulator_picture(c.control_port, 'the picture after the restart',
                                    lambda: webdrive.canvas_picture(c.driver)['rows'])
    # The browser noted the refused connections as failed loads, which is what they were.
    webdrive.page_errors(c.driver)


def downloads_into(c, name):
    """An empty folder under out, where the browser's downloads go from now on."""
    folder = os.path.join(c.args.out, name)
    os.makedirs(folder, exist_ok=True)
    for old in glob.glob(os.path.join(folder, '*')):
        os.remove(old)
    webdrive.cdp(c.driver, 'Browser.setDownloadBehavior',
                 {'behavior': 'allow', 'downloadPath': folder})
    return folder


def right_columns_lit(c):
    """Lit pixels right of x 125: page 0 shows its Mach and fuel values there, page 1 none."""
    rows = c.control('image')
    return sum(row[125:].count('#') for row in rows) if len(rows) == 43 else -1


@pytest.fixture(scope='module')
def c(args):
    """The emulator with the web view, two demo clients (the second at a lower priority: never on
    display, so it must never see a button) and Chromium on the page."""
    say('starting the emulator' + (' under Wine' if args.emulator.endswith('.exe') else ''))
    emulator = Program(args.out, 'emulator', [
        *runner(args.emulator, args.wine_run), '--no-view', '--port', '0',
        '--control-port', '0', '--web-port', '0'])
    ports = emulator.wait_for_output(
        r'service on 127\.0\.0\.1:(\d+), control on 127\.0\.0\.1:(\d+)', 60)
    service_port, control_port = int(ports.group(1)), int(ports.group(2))
    url = emulator.wait_for_output(r'web view on (http://127\.0\.0\.1:\d+/)').group(1)
    env = {'LCDSVC_ADDRESS': f'127.0.0.1:{service_port}'}
    every = ['--interval', '200']
    applet = Program(args.out, 'demo-client', [args.demo_client, *every], env)
    wait_for('the demo client on display',
             lambda: 'shown=1' in flightlcdtest.control(control_port, 'state')[0])
    background = Program(args.out, 'background-client', [
        args.demo_client, '--name', 'second demo', '--priority', '64', *every], env)
    driver = webdrive.start_chromium(args.out, (900, 600))
    try:
        driver.get(url)
        yield Context(args, driver, url, control_port, service_port, applet, background,
                      emulator)
    finally:
        driver.quit()
        Program.stop_all()


@pytest.fixture(autouse=True)
def page_checked(request, c):
    yield
    webdrive.check_page_after(request, c.driver, c.args.out)


if __name__ == '__main__':
    sys.exit(flightlcdtest.run(
        __file__, ['emulator', 'demo-client', 'applet', 'wine-run', 'sender', 'out']))
