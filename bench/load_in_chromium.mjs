// How long the published page takes to show the magazine on a 10 Mbit/s
// link (20 ms latency) in headless Chromium, served plain, with gzip and
// with brotli (each as a host with the static copies serves it): the bytes
// over the wire, when the last of them arrived, when the magazine ran and
// when the canvas first showed a pixel that is not black, all counted from
// the navigation. Each way is loaded RUNS times in a fresh profile; the
// figures are the median, the spread beside them.
// Usage: node bench/load_in_chromium.mjs [PUBLISH_FOLDER] [RUNS]   (default build-web/publish, 3)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, loadPuppeteer, servePage, throttle } from '../tests/browser/chromium.mjs';

const publish = path.resolve(process.argv[2] || 'build-web/publish');
const runs = Number(process.argv[3] || 3);
const puppeteer = loadPuppeteer();
if (!puppeteer) {
  console.log('load: puppeteer-core is missing: npm ci --prefix tests/browser');
  process.exit(1);
}
if (!fs.existsSync(path.join(publish, 'velmorax.js'))) {
  console.log(`load: ${publish}/velmorax.js is missing: make web builds it`);
  process.exit(1);
}

// In the page before its own scripts: the moment the canvas, uncovered,
// first holds a pixel that is not black, and the moment it was uncovered.
const watchFirstFrame = () => {
  window.velmoraxLoad = {};
  const look = () => {
    const message = document.getElementById('message');
    if (message && message.hidden) {
      window.velmoraxLoad.running = window.velmoraxLoad.running || performance.now();
      // As the program's screen asks for it, so that this look changes nothing.
      const canvas = document.getElementById('canvas');
      const data = canvas.getContext('2d', { alpha: false }).getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] || data[i + 1] || data[i + 2]) {
          window.velmoraxLoad.firstFrame = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};

async function loadOnce(server) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-load-bench-'));
  const browser = await launchChromium(puppeteer, profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(watchFirstFrame);
    const session = await throttle(page, 10e6, 20);
    let wire = 0;
    let lastByte = 0;
    let start = null;
    session.on('Network.requestWillBeSent', (e) => {
      if (start === null) start = e.timestamp;
    });
    session.on('Network.loadingFinished', (e) => {
      wire += e.encodedDataLength;
      lastByte = Math.max(lastByte, e.timestamp - start);
    });
    await page.goto(server.address);
    await page.waitForFunction(() => window.velmoraxLoad.firstFrame, { timeout: 120000, polling: 50 });
    const { running, firstFrame } = await page.evaluate(() => window.velmoraxLoad);
    return { wire, lastByte: 1000 * lastByte, running, firstFrame };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const ways = [
  { name: 'plain', encodings: [] },
  { name: 'gzip', encodings: ['gzip'] },
  ...(fs.existsSync(path.join(publish, 'velmorax.wasm.br')) ? [{ name: 'brotli', encodings: ['br'] }] : []),
];
const results = [];
for (const way of ways) {
  const server = await servePage(publish, { encodings: way.encodings });
  const loads = [];
  for (let i = 0; i < runs; i++) loads.push(await loadOnce(server));
  server.close();
  results.push({ ...way, loads });
}

const seconds = (ms) => (ms / 1000).toFixed(2);
const cell = (loads, key) => {
  const values = loads.map((load) => load[key]);
  const spread = runs > 1 ? ` (${seconds(Math.min(...values))}-${seconds(Math.max(...values))})` : '';
  return `${seconds(median(values))} s${spread}`.padEnd(22);
};
const column = (text) => String(text).padEnd(22);
console.log(`load: 10 Mbit/s, 20 ms latency, median of ${runs} loads each, from the navigation`);
console.log(`load: ${column('')}${results.map((r) => column(r.name)).join('')}`);
console.log(`load: ${column('bytes over the wire')}${results.map((r) => column(`${(median(r.loads.map((l) => l.wire)) / 1e6).toFixed(2)} MB`)).join('')}`);
console.log(`load: ${column('last byte in')}${results.map((r) => cell(r.loads, 'lastByte')).join('')}`);
console.log(`load: ${column('magazine running')}${results.map((r) => cell(r.loads, 'running')).join('')}`);
console.log(`load: ${column('first frame')}${results.map((r) => cell(r.loads, 'firstFrame')).join('')}`);
const compressed = results.filter((r) => r.name !== 'plain').map((r) => median(r.loads.map((l) => l.firstFrame)));
console.log(`load: the first frame with compressed files ${Math.min(...compressed) < 1500 ? 'is' : 'is NOT'} under the goal of 1.5 s`);
