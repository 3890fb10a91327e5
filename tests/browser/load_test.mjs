// The published page on a slow link, in headless Chromium: at 10 Mbit/s,
// served compressed as a host with gzip_static serves it and served plain,
// the three files are asked for at once and each once, the page counts their
// bytes against the sizes it was built with, never shows an error, and the
// magazine starts, whatever a script throws in passing. A file missing, cut short or broken off on the way is
// named on the page, in the first and only error it shows.
//
//   node load_test.mjs PUBLISH_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchChromium, pause, servePage, startTest, throttle } from './chromium.mjs';

const publish = path.resolve(process.argv[2] || 'build-web/publish');
const { puppeteer, failures, check, scratch } = startTest(publish, 'load');
const files = ['velmorax.data', 'velmorax.js', 'velmorax.wasm'];
const total = files.reduce((sum, file) => sum + fs.statSync(path.join(publish, file)).size, 0);
const megabytes = (n) => (n / 1e6).toFixed(1).replace('.', ',');

// Every state of the page's message from the first parse on, as a list of
// { hidden, kind, text, bytes }, read by the page's own observer so that no
// message shown between two looks of the test goes unseen.
const recordMessages = () => {
  const shown = (window.velmoraxShown = []);
  const look = () => {
    const message = document.getElementById('message');
    const text = document.getElementById('message-text');
    if (!message || !text) return;
    const bytes = document.getElementById('bytes');
    const now = {
      hidden: message.hidden,
      kind: message.getAttribute('data-kind'),
      text: text.textContent.replace(/\s+/g, ' ').trim(),
      bytes: !bytes || bytes.hidden ? '' : bytes.textContent,
    };
    const last = shown[shown.length - 1];
    if (!last || Object.keys(now).some((key) => now[key] !== last[key])) shown.push(now);
  };
  new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
};

// A script of the page that throws now and then while the files arrive, as
// the program's own timers once did before its wasm was there: an error in
// passing, which is no reason to say the magazine cannot start.
const throwInPassing = () => {
  window.velmoraxThrown = 0;
  const timer = setInterval(() => {
    const message = document.getElementById('message');
    if (message && message.hidden) return clearInterval(timer);
    window.velmoraxThrown++;
    throw new TypeError("Cannot read properties of undefined (reading 'ze')");
  }, 100);
};

// Whether a state of the message is an error: the page marks its errors,
// and its words say so too.
const errorWords = /cannot start|stopped|nem tud elindulni|leállt/i;
const isError = (s) => !s.hidden && (s.kind === 'error' || errorWords.test(s.text));

// A copy of the published folder, changed by `change(folder)`.
function brokenCopy(name, change) {
  const folder = path.join(scratch, name);
  fs.cpSync(publish, folder, { recursive: true });
  change(folder);
  return folder;
}
// A file gone with its compressed copies, as a host that never got it.
const without = (file) => (folder) => {
  for (const suffix of ['', '.gz', '.br']) fs.rmSync(path.join(folder, file + suffix), { force: true });
};

const browser = await launchChromium(puppeteer, path.join(scratch, 'profile'));

// Opens the page from `folder` and waits until it either runs (its message
// hidden and the canvas drawn) or shows a message that stays.
async function load(folder, { encodings, slow }) {
  const server = await servePage(folder, { encodings });
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(recordMessages);
  if (slow) await page.evaluateOnNewDocument(throwInPassing);
  const requests = [];
  const responses = [];
  page.on('request', (request) => requests.push(new URL(request.url()).pathname.slice(1) || 'index.html'));
  page.on('response', (response) => {
    const name = new URL(response.url()).pathname.slice(1);
    if (files.includes(name)) responses.push({ name, requestsBefore: requests.length, encoding: response.headers()['content-encoding'] || '' });
  });
  if (slow) await throttle(page, 10e6, 20);
  await page.goto(server.address);
  const outcome = await page
    .waitForFunction((words) => {
      const message = document.getElementById('message');
      if (message.hidden) {
        const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
        for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return 'running';
        return false;
      }
      const kind = message.getAttribute('data-kind');
      if (kind === 'error' || new RegExp(words, 'i').test(message.textContent)) return 'error';
      return kind === 'ended' ? kind : false;
    }, { timeout: 60000, polling: 100 }, errorWords.source)
    .then((handle) => handle.jsonValue(), () => 'nothing within 60 s');
  const { shown, thrown } = await page.evaluate(() => ({ shown: window.velmoraxShown, thrown: window.velmoraxThrown }));
  return { page, server, outcome, shown, thrown, requests, responses };
}

async function keepShot(page, name) {
  const shot = path.join(os.tmpdir(), `velmorax-load-${name}.png`);
  await page.screenshot({ path: shot });
  console.log(`  the page is in ${shot}`);
}

try {
  // --- whole loads at 10 Mbit/s
  for (const { what, encodings, encoding } of [
    { what: 'served with gzip', encodings: ['gzip'], encoding: 'gzip' },
    { what: 'served plain', encodings: [], encoding: '' },
  ]) {
    const { page, server, outcome, shown, thrown, requests, responses } = await load(publish, { encodings, slow: true });
    console.log(`${what}: ${shown.length} states of the message, the last "${shown.at(-1)?.text}" ${shown.at(-1)?.bytes}`);
    check(outcome === 'running', `${what}: the magazine starts and draws (${outcome})`);
    const errors = shown.filter(isError);
    check(thrown > 0 && errors.length === 0,
      `${what}: no error is shown while it loads, ${thrown} errors in passing thrown meanwhile ` +
        `(${errors.map((s) => s.text).join(' | ') || 'none shown'})`);
    const counts = shown
      .map((s) => s.bytes.match(/^(\d+,\d) \/ (\d+,\d) MB$/))
      .filter(Boolean)
      .map((m) => [Number(m[1].replace(',', '.')), m[2]]);
    const partway = counts.filter(([have, of]) => of === megabytes(total) && have > 0 && have < total / 1e6);
    check(partway.length > 0 && counts.every(([, of]) => of === megabytes(total)),
      `${what}: the progress shows the bytes so far against the files' ${megabytes(total)} MB ` +
        `(${partway.length} of ${counts.length} counts part of the way)`);
    check(files.every((file) => requests.filter((r) => r === file).length === 1),
      `${what}: each file is fetched once (${requests.join(', ')})`);
    check(responses.length === 3 && responses.every((r) => r.requestsBefore >= 1 + files.length),
      `${what}: the three files are all asked for before the first answer arrives`);
    check(responses.every((r) => r.encoding === encoding),
      `${what}: the files arrive ${encoding || 'uncompressed'} (${responses.map((r) => `${r.name} ${r.encoding || 'plain'}`).join(', ')})`);
    if (failures.length) await keepShot(page, what.replace(/ /g, '-'));
    await page.close();
    server.close();
  }

  // --- files that do not arrive whole
  const half = (bytes) => bytes.subarray(0, bytes.length >> 1);
  for (const { what, change, names } of [
    { what: 'a missing velmorax.wasm', change: without('velmorax.wasm'), names: /velmorax\.wasm is missing/ },
    { what: 'a missing velmorax.js', change: without('velmorax.js'), names: /velmorax\.js is missing/ },
    {
      what: 'a velmorax.data cut short',
      change: (folder) => {
        const cut = half(fs.readFileSync(path.join(folder, 'velmorax.data')));
        without('velmorax.data')(folder);
        fs.writeFileSync(path.join(folder, 'velmorax.data'), cut);
        fs.writeFileSync(path.join(folder, 'velmorax.data.gz'), zlib.gzipSync(cut));
      },
      names: new RegExp(`velmorax\\.data is cut short \\(${fs.statSync(path.join(publish, 'velmorax.data')).size >> 1} of`),
    },
    {
      // Whole by its length, but not the program.
      what: 'a velmorax.js that throws as it starts',
      change: (folder) => {
        const size = fs.statSync(path.join(folder, 'velmorax.js')).size;
        const code = Buffer.from("throw new Error('not the reader');".padEnd(size, ' '));
        without('velmorax.js')(folder);
        fs.writeFileSync(path.join(folder, 'velmorax.js'), code);
        fs.writeFileSync(path.join(folder, 'velmorax.js.gz'), zlib.gzipSync(code));
      },
      names: /velmorax\.js failed \(not the reader\)/,
    },
    {
      // The host's compressed copy ends in the middle of its stream.
      what: 'a velmorax.wasm.gz broken off',
      change: (folder) => {
        const gz = path.join(folder, 'velmorax.wasm.gz');
        fs.writeFileSync(gz, half(fs.readFileSync(gz)));
      },
      names: /velmorax\.wasm (is cut short|broke off)/,
    },
  ]) {
    const folder = brokenCopy(what.replace(/ /g, '-'), change);
    const { page, server, outcome, shown } = await load(folder, { encodings: ['gzip'], slow: false });
    const errors = shown.filter(isError);
    check(outcome === 'error' && errors.length >= 1 && names.test(errors[0].text) && errors.every((s) => s.text === errors[0].text),
      `${what} is named on the page, and nothing else (${errors.map((s) => s.text).join(' | ') || outcome})`);
    if (failures.length) await keepShot(page, what.replace(/ /g, '-'));
    await page.close();
    server.close();
  }
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('the page loads');
