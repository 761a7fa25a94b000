// The emulator's web view in headless Chromium, against the emulator program and demo applets.
//
// usage: node browser-test.mjs --emulator PATH --demo-client PATH --applet flightlcd.exe
//            --wine-run PATH --sender PATH --out DIR
//
// Each entry of `checks` is one behaviour; a new one is an entry there, using the helpers that
// `context` carries (the page, the emulator's control interface, the applets' output).
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { parseArgs } from 'node:util';

const CHROMIUM = '/usr/bin/chromium';
const PATIENCE_MS = 8000;
// Every program started here ends after this many seconds at the latest.
const LIFETIME_S = 180;

const { values: options } = parseArgs({
  options: {
    emulator: { type: 'string' },
    'demo-client': { type: 'string' },
    applet: { type: 'string' },
    'wine-run': { type: 'string' },
    sender: { type: 'string' },
    out: { type: 'string' },
  },
});
for (const name of ['emulator', 'demo-client', 'applet', 'wine-run', 'sender', 'out']) {
  if (!options[name]) throw new Error(`--${name} is missing`);
}
fs.mkdirSync(options.out, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Calls probe until it answers something other than undefined; fails after `patience` ms.
async function waitFor(what, probe, patience = PATIENCE_MS) {
  const end = Date.now() + patience;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last !== undefined) return last;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Waits until condition() holds.
const until = (what, condition, patience) =>
  waitFor(what, async () => ((await condition()) ? true : undefined), patience);

// A program started by the test, its output in a file under the build tree. It runs under
// timeout(1), which passes a stop on to it and ends it after LIFETIME_S whatever becomes of the
// test (a demo client waits for a lost service for ever).
class Program {
  constructor(name, file, args, env = {}) {
    this.log = path.join(options.out, `${name}.log`);
    const out = fs.openSync(this.log, 'w');
    const environment = { ...process.env, ...env };
    const stdio = ['ignore', out, out];
    this.child = spawn('timeout', [String(LIFETIME_S), file, ...args], { stdio, env: environment });
    fs.closeSync(out);
    this.exited = new Promise((resolve) => this.child.on('exit', resolve));
    Program.running.add(this);
  }

  output() {
    return fs.readFileSync(this.log, 'utf8');
  }

  // The first match of pattern in the output, waited for.
  waitForOutput(pattern) {
    return waitFor(`${pattern} in ${this.log}`, () => this.output().match(pattern) ?? undefined);
  }

  async stop() {
    Program.running.delete(this);
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}
Program.running = new Set();
process.on('exit', () => Program.running.forEach((p) => p.child.kill('SIGKILL')));

// One command on the emulator's control interface; its data lines.
function control(port, command) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    socket.setTimeout(PATIENCE_MS, () => socket.destroy(new Error(`no answer to ${command}`)));
    socket.on('connect', () => socket.write(`${command}\n`));
    socket.on('data', (chunk) => {
      answer += chunk;
      const lines = answer.split('\n');
      const last = lines.at(-2);
      if (!answer.endsWith('\n') || last === undefined) return;
      if (last === 'ok') {
        socket.end();
        resolve(lines.slice(0, -2));
      } else if (last.startsWith('error')) {
        socket.end();
        reject(new Error(`${command}: ${last}`));
      }
    });
    socket.on('error', reject);
  });
}

// A raw request with a Host header of the test's choosing, which fetch would not send.
function get(url, host) {
  return new Promise((resolve, reject) => {
    const request = http.get(url, { headers: { Host: host } }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({ status: response.statusCode, body }));
    });
    request.on('error', reject);
  });
}

// The canvas as 43 rows of '#' (lit) and '.' (dark), and how many colours it holds.
function pagePicture(page) {
  return page.evaluate(() => {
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
    return { rows, colours: colours.size };
  });
}

// The emulator's /lcd.png, decoded by the browser, in the same rows.
function pngPicture(page) {
  return page.evaluate(async () => {
    const bitmap = await createImageBitmap(await (await fetch('/lcd.png')).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const rows = [];
    for (let y = 0; y < bitmap.height; y++) {
      let row = '';
      for (let x = 0; x < bitmap.width; x++) {
        row += data[(y * bitmap.width + x) * 4] > 128 ? '#' : '.';
      }
      rows.push(row);
    }
    return rows;
  });
}

// Waits until `read` gives the emulator's current picture, read just before and just after it
// (the applets keep drawing); that picture.
async function matchEmulatorPicture(context, what, read) {
  return waitFor(what, async () => {
    const before = (await context.control('image')).join('\n');
    const seen = (await read()).join('\n');
    const after = (await context.control('image')).join('\n');
    return before === after && seen === before ? seen : undefined;
  });
}

async function state(context) {
  const [line] = await context.control('state');
  return Object.fromEntries(line.split(' ').map((field) => field.split('=')));
}

const untilState = (context, field, value) =>
  until(`${field}=${value}`, async () => (await state(context))[field] === value);

// down() must hold the button until up(), not tap it.
async function holdsWhileDown(context, button, down, up) {
  const mask = String(1 << button);
  await down();
  await untilState(context, 'buttons', mask);
  await sleep(600);
  if ((await state(context)).buttons !== mask) {
    throw new Error(`button ${button} came up while held`);
  }
  await up();
  await untilState(context, 'buttons', '0');
}

const softButton = (b) => `.soft[data-button="${b}"]`;

const checks = [
  {
    name: 'the page shows the emulator picture pixel for pixel, live',
    async run(context) {
      const pictures = new Set();
      while (pictures.size < 3) {
        const picture = await matchEmulatorPicture(context, 'the page picture', async () => {
          const { rows, colours } = await pagePicture(context.page);
          if (colours > 2) throw new Error(`the canvas holds ${colours} colours, not 2`);
          return rows;
        });
        if (!picture.includes('#')) throw new Error('the picture is all dark');
        pictures.add(picture);
      }
    },
  },
  {
    name: 'the PNG that the server serves is the emulator picture',
    async run(context) {
      await matchEmulatorPicture(context, 'the PNG picture', () => pngPicture(context.page));
    },
  },
  {
    name: 'the page lists the applets, their priorities and the one on display',
    async run(context) {
      const rows = await waitFor('two applets in the list', async () => {
        const texts = await context.page.locator('#applets tr').allInnerTexts();
        if (texts.length !== 2) return undefined;
        return texts.map((text) => text.split('\t').map((cell) => cell.trim()));
      });
      const expected = [
        ['\u25B6', '1', 'LCD demo client', '128', 'yes'],
        ['', '2', 'second demo', '64', 'yes'],
      ];
      if (JSON.stringify(rows) !== JSON.stringify(expected)) {
        throw new Error(`the list shows ${JSON.stringify(rows)}`);
      }
    },
  },
  {
    name: 'clicking soft button 1 reaches the applet on display, pressed and then released',
    async run(context) {
      const before = context.applet.output().length;
      await context.page.click(softButton(1));
      const read = () => context.applet.output().slice(before);
      await until('button 1 read as down', () => /buttons 0x2\b/.test(read()));
      await until('button 1 read as up', () => /buttons 0x2\b[\s\S]*buttons 0x0\b/.test(read()));
      if (context.background.output().includes('buttons 0x2')) {
        throw new Error('the applet not on display read the button');
      }
    },
  },
  {
    name: 'the mouse holds a soft button down from press to release',
    async run(context) {
      const { page } = context;
      await holdsWhileDown(context, 0, async () => {
        await page.hover(softButton(0));
        await page.mouse.down();
      }, () => page.mouse.up());
    },
  },
  {
    name: 'keys 1 to 4 hold soft buttons 0 to 3 down while pressed',
    async run(context) {
      const { keyboard } = context.page;
      for (const button of [0, 1, 2, 3]) {
        const key = String(button + 1);
        await holdsWhileDown(context, button, () => keyboard.down(key), () => keyboard.up(key));
      }
    },
  },
  {
    name: 'unplug and plug from the page',
    async run(context) {
      const { page } = context;
      await page.click('#plug');
      await untilState(context, 'plugged', '0');
      await until('the page to say unplugged', async () =>
        (await page.textContent('#plug-state')) === 'unplugged');
      await page.click('#plug');
      await untilState(context, 'plugged', '1');
      // The applets open the device again and draw.
      await until('a picture after the plug', async () =>
        (await context.control('image')).join('').includes('#'));
    },
  },
  {
    name: 'the save button downloads the picture as PNG',
    async run(context) {
      const { page } = context;
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
      const file = path.join(options.out, 'saved-lcd.png');
      await download.saveAs(file);
      const png = fs.readFileSync(file);
      if (png.subarray(1, 4).toString() !== 'PNG') throw new Error('the download is no PNG');
      const size = [png.readUInt32BE(16), png.readUInt32BE(20)];
      if (size.join('x') !== '640x172') throw new Error(`the PNG is ${size.join('x')}`);
      if (!/^lcd-\d{8}-\d{6}\.png$/.test(download.suggestedFilename())) {
        throw new Error(`the download is named ${download.suggestedFilename()}`);
      }
    },
  },
  {
    name: 'the server refuses what it does not serve and other hosts',
    async run(context) {
      const { port } = new URL(context.url);
      const missing = await get(new URL('/missing', context.url), `127.0.0.1:${port}`);
      if (missing.status !== 404) throw new Error(`/missing answered ${missing.status}`);
      const foreign = await get(context.url, `evil.example:${port}`);
      if (foreign.status !== 403) throw new Error(`a foreign host was answered ${foreign.status}`);
    },
  },
  {
    name: 'a screenshot of the page',
    async run(context) {
      // With a button held, so that the picture shows it.
      await context.page.keyboard.down('2');
      await until('the applet to read button 1', () =>
        /buttons 0x2\b\s*$/.test(context.applet.output()));
      await context.page.evaluate(() => document.activeElement?.blur());
      await sleep(300);
      await context.page.screenshot({ path: path.join(options.out, 'emulator-web.png') });
      await context.page.keyboard.up('2');
    },
  },
  {
    name: 'clicking soft button 1 switches the flight data applet to page 1',
    async run(context) {
      // The demo clients would keep the display (equal priority, connected first).
      await context.applet.stop();
      await context.background.stop();
      const env = { LCDSVC_ADDRESS: `127.0.0.1:${context.servicePort}` };
      const flightlcd = new Program('flightlcd', options['wine-run'], [options.applet], env);
      const sender = new Program('sender', options.sender, ['--rate', '20']);
      context.programs.push(flightlcd, sender);
      // Wine may take a while to start the applet on a busy machine.
      await until('page 0 of the applet on display',
        async () => (await rightColumnsLit(context)) > 0, 60000);
      await context.page.click(softButton(1));
      await until('page 1 of the applet on display', async () => (await rightColumnsLit(context)) === 0);
    },
  },
];

// Lit pixels right of x 125: page 0 shows its Mach and fuel values there, page 1 nothing.
async function rightColumnsLit(context) {
  const rows = await context.control('image');
  if (rows.length !== 43) return -1;
  return rows.reduce((lit, row) => lit + (row.slice(125).match(/#/g) ?? []).length, 0);
}

async function main() {
  const emulator = new Program('emulator', options.emulator, [
    '--no-view', '--port', '0', '--control-port', '0', '--web-port', '0',
  ]);
  const programs = [emulator];
  let browser;
  let failed = 0;
  try {
    const [, servicePort, controlPort] = await emulator.waitForOutput(
      /service on 127\.0\.0\.1:(\d+), control on 127\.0\.0\.1:(\d+)/,
    );
    const [, url] = await emulator.waitForOutput(/web view on (http:\/\/127\.0\.0\.1:\d+\/)/);
    const env = { LCDSVC_ADDRESS: `127.0.0.1:${servicePort}` };
    const every = ['--interval', '200'];
    const applet = new Program('demo-client', options['demo-client'], every, env);
    programs.push(applet);
    await until('the demo client on display', async () =>
      (await control(controlPort, 'state'))[0].includes('shown=1'));
    // Second, at a lower priority: never on display, so it must never see a button.
    const background = new Program(
      'background-client', options['demo-client'],
      ['--name', 'second demo', '--priority', '64', ...every], env,
    );
    programs.push(background);

    browser = await chromium.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-default-apps',
        '--disable-sync',
        '--no-first-run',
      ],
    });
    const viewport = { width: 900, height: 600 };
    const page = await browser.newPage({ viewport, acceptDownloads: true });
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(url);
    const context = {
      page, url, applet, background, servicePort, programs,
      control: (command) => control(controlPort, command),
    };
    for (const check of checks) {
      try {
        await check.run(context);
        if (pageErrors.length) {
          throw new Error(`the page failed: ${pageErrors.splice(0).join('; ')}`);
        }
        console.log(`ok - ${check.name}`);
      } catch (error) {
        failed++;
        console.log(`not ok - ${check.name}: ${error.message}`);
        const shot = path.join(options.out, `failed-${checks.indexOf(check)}.png`);
        await page.screenshot({ path: shot }).catch(() => {});
      }
    }
    console.log(`screenshot: ${path.join(options.out, 'emulator-web.png')}`);
  } catch (error) {
    failed = checks.length;
    console.log(`not ok - setting up: ${error.stack}`);
  } finally {
    if (browser) await browser.close();
    for (const program of programs.reverse()) await program.stop();
  }
  console.log(`${checks.length - failed} passed, ${failed} failed`);
  if (failed) {
    console.log(`the programs' output is in ${options.out}`);
    process.exitCode = 1;
  }
}

await main();
