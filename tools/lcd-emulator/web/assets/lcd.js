// The page's behaviour: draws the frames the server streams, shows its state, sends the actions.
'use strict';

const WIDTH = 160;
const HEIGHT = 43;
// A backlit negative display: lit pixels let the backlight through, dark ones hold a little back.
const LIT = [178, 226, 255];
const DARK = [14, 34, 74];

const canvas = document.getElementById('lcd');
const context = canvas.getContext('2d');
const picture = context.createImageData(WIDTH, HEIGHT);
const screen = document.getElementById('screen');
const softButtons = [...document.querySelectorAll('.soft')];
const link = document.getElementById('link');
const plugState = document.getElementById('plug-state');
const plugButton = document.getElementById('plug');
const save = document.getElementById('save');
const appletRows = document.getElementById('applets');
const noApplets = document.getElementById('no-applets');
const lostNote = document.getElementById('lost-note');
const note = document.getElementById('note');

let plugged = true;
let serverButtons = 0;
// The buttons that this page holds down, by the mouse or a key.
const held = new Set();

function paint(isLit) {
  for (let i = 0; i < WIDTH * HEIGHT; i++) {
    picture.data.set(isLit(i) ? LIT : DARK, i * 4);
    picture.data[i * 4 + 3] = 255;
  }
  context.putImageData(picture, 0, 0);
}

// 43 rows of 20 bytes, the leftmost pixel in the top bit.
function drawFrame(base64) {
  const packed = atob(base64);
  if (packed.length !== (WIDTH / 8) * HEIGHT) return;
  paint((i) => packed.charCodeAt(i >> 3) & (0x80 >> (i & 7)));
}

function showButtons() {
  softButtons.forEach((element, b) => {
    element.classList.toggle('down', held.has(b) || ((serverButtons >> b) & 1) === 1);
  });
}

// A line under the actions: what became of a reel, or why the emulator refused something.
function say(text) {
  note.textContent = text;
  note.hidden = !text;
}

function cell(row, text) {
  const td = document.createElement('td');
  td.textContent = text;
  row.appendChild(td);
}

function showState(state) {
  plugged = state.plugged;
  plugState.textContent = plugged ? 'plugged' : 'unplugged';
  plugState.classList.toggle('off', !plugged);
  plugButton.textContent = plugged ? 'Unplug' : 'Plug in';
  screen.classList.toggle('unplugged', !plugged);
  serverButtons = state.buttons;
  showButtons();
  appletRows.replaceChildren();
  for (const applet of state.applets) {
    const row = document.createElement('tr');
    row.classList.toggle('shown', applet.shown);
    cell(row, applet.shown ? '\u25B6' : '');
    cell(row, String(applet.id));
    cell(row, applet.name);
    cell(row, String(applet.priority));
    cell(row, applet.image ? 'yes' : 'no');
    appletRows.appendChild(row);
  }
  noApplets.hidden = state.applets.length > 0;
  document.dispatchEvent(new CustomEvent('lcd-state', { detail: state }));
}

// One after the other, so that a release never overtakes its press. A refusal says why (on a
// view-only page: "view only: ...").
let pending = Promise.resolve();
function post(path) {
  pending = pending
    .then(() => fetch(path, { method: 'POST' }))
    .then(async (answer) => {
      if (answer.status === 403) say((await answer.text()).trim().replace(/^forbidden: /, ''));
    })
    .catch(() => {});
}

function press(b) {
  if (held.has(b)) return;
  held.add(b);
  showButtons();
  post(`/buttons/${b}/down`);
}

function release(b) {
  if (!held.delete(b)) return;
  showButtons();
  post(`/buttons/${b}/up`);
}

// A long press on a phone would open a menu or select text instead of holding the button.
softButtons.forEach((element) => element.addEventListener('contextmenu', (e) => e.preventDefault()));

softButtons.forEach((element, b) => {
  element.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    element.setPointerCapture(event.pointerId);
    press(b);
    event.preventDefault();
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    element.addEventListener(name, () => release(b));
  }
});

function buttonOfKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return -1;
  return ['1', '2', '3', '4'].indexOf(event.key);
}

document.addEventListener('keydown', (event) => {
  const b = buttonOfKey(event);
  if (b < 0) return;
  event.preventDefault();
  if (!event.repeat) press(b);
});

document.addEventListener('keyup', (event) => {
  const b = buttonOfKey(event);
  if (b >= 0) release(b);
});

// A key or a mouse button let go in another window is never seen here.
window.addEventListener('blur', () => [...held].forEach(release));

plugButton.addEventListener('click', () => post(plugged ? '/unplug' : '/plug'));

// Now as YYYYMMDD-HHMMSS in local time, for the names of downloads, as the emulator's window
// names its files.
function timeStamp() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
}

save.addEventListener('click', () => {
  save.download = `lcd-${timeStamp()}.png`;
});

paint(() => false);

// The browser retries a lost stream by itself, but gives up on a refusal; then, and whenever the
// page comes back into view (a phone or laptop that slept may hold a stream that is dead without
// knowing), the page connects anew. While the stream is lost the last picture stays, dimmed and
// marked, so that it is never taken for a live one.
let events = null;
let retry = null;
let lostSince = null;
let lostClock = null;
let silence = null;
// The server sends something at least every 5 s: a stream silent for longer is dead, as when the
// phone's network goes without a word.
const SILENCE_MS = 12000;

function showLost(text) {
  screen.classList.add('lost');
  lostNote.textContent = text;
  link.classList.remove('live');
}

function lost() {
  if (lostSince === null) lostSince = Date.now();
  const count = () => {
    const seconds = Math.floor((Date.now() - lostSince) / 1000);
    showLost(`emulator not reachable for ${seconds} s`);
    link.textContent = 'emulator not reachable, retrying';
  };
  count();
  clearInterval(lostClock);
  lostClock = setInterval(count, 1000);
}

function found() {
  clearInterval(lostClock);
  lostSince = null;
  screen.classList.remove('lost');
  link.textContent = 'live';
  link.classList.add('live');
}

function heard() {
  clearTimeout(silence);
  silence = setTimeout(() => {
    lost();
    connect();
  }, SILENCE_MS);
}

// The stream was refused: the server's answer to the same request says why.
async function refused() {
  let answer;
  const asking = new AbortController();
  try {
    answer = await fetch('/events', { signal: asking.signal });
  } catch (unreachable) {
    lost();
    retry = setTimeout(connect, 5000);
    return;
  }
  if (answer.ok) {
    asking.abort();
    retry = setTimeout(connect, 1000);
    return;
  }
  const reason = (await answer.text()).trim();
  clearInterval(lostClock);
  lostSince = null;
  if (answer.status === 403) {
    // This page was let in before, so the emulator no longer knows its pairing: it has a new
    // code. Only the user can pair again; asking again would count as a wrong code.
    showLost('this emulator has a new pairing code: scan its QR code again');
    link.textContent = 'not paired';
    say(reason);
    return;
  }
  showLost('refused by the emulator');
  link.textContent = 'refused, retrying';
  say(reason);
  const wait = Number(answer.headers.get('Retry-After')) || 5;
  retry = setTimeout(connect, wait * 1000);
}

function connect() {
  clearTimeout(retry);
  if (events) events.close();
  events = new EventSource('/events');
  for (const [name, handle] of [
    ['frame', (event) => drawFrame(event.data)],
    ['state', (event) => showState(JSON.parse(event.data))],
    ['alive', () => {}],
  ]) {
    events.addEventListener(name, (event) => {
      heard();
      handle(event);
    });
  }
  events.addEventListener('open', () => {
    heard();
    found();
  });
  events.addEventListener('error', () => {
    clearTimeout(silence);
    if (events.readyState === EventSource.CLOSED) {
      refused();
    } else {
      lost();
    }
  });
}

// A phone on a stand beside the simulator should not go dark; browsers allow it only to pages
// from a secure context (this machine's own page), so elsewhere the screen's own setting holds.
async function keepAwake() {
  if (!navigator.wakeLock || document.visibilityState !== 'visible') return;
  try {
    await navigator.wakeLock.request('screen');
  } catch (refused) {
    // Not allowed here: nothing to do.
  }
}

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState !== 'visible') return;
  connect();
  keepAwake();
});
window.addEventListener('pageshow', (event) => {
  if (event.persisted) connect();
});
connect();
keepAwake();

// With the network mode on, the emulator's own page shows the address to open on a phone and
// its QR code; to every other page the server answers 204, nothing to show.
const QUIET_ZONE = 4;
const MODULE_PIXELS = 6;
fetch('/pairing')
  .then((response) => (response.status === 200 ? response.json() : null))
  .then((pairing) => {
    if (!pairing) return;
    const qr = document.getElementById('pairing-qr');
    const side = (pairing.size + 2 * QUIET_ZONE) * MODULE_PIXELS;
    qr.width = side;
    qr.height = side;
    const draw = qr.getContext('2d');
    draw.fillStyle = '#fff';
    draw.fillRect(0, 0, side, side);
    draw.fillStyle = '#000';
    for (let i = 0; i < pairing.modules.length; i++) {
      if (pairing.modules[i] !== '1') continue;
      const x = (i % pairing.size) + QUIET_ZONE;
      const y = Math.floor(i / pairing.size) + QUIET_ZONE;
      draw.fillRect(x * MODULE_PIXELS, y * MODULE_PIXELS, MODULE_PIXELS, MODULE_PIXELS);
    }
    document.getElementById('pairing-address').textContent = pairing.address;
    document.getElementById('pairing').hidden = false;
  })
  .catch(() => {});
