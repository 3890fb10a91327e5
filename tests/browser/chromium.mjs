// What the browser tests and the idle measurement share: the page served on
// loopback as any static host serves it, and Debian's chromium, headless,
// with a profile of its own that nothing else touches.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

export const chromium = '/usr/bin/chromium';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};
const suffixes = { br: '.br', gzip: '.gz' };

// Whether an Accept-Encoding header takes `encoding` (a `q=0` refuses it).
function accepts(header, encoding) {
  let verdict = false;
  for (const part of (header || '').split(',')) {
    const [token, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const taken = !q || Number(q.slice(2)) > 0;
    if (token === encoding) return taken;
    if (token === '*') verdict = taken;
  }
  return verdict;
}

// Serves `folder`; answers with its address once listening. As a host with
// nginx's gzip_static would, a file with a compressed copy beside it (NAME.gz,
// NAME.br) is answered with that copy when the request accepts its encoding:
// `encodings` lists those the host serves, first preferred (default gzip
// only; [] serves every file plain).
export async function servePage(folder, { encodings = ['gzip'] } = {}) {
  const server = http.createServer(async (req, res) => {
    const name = new URL(req.url, 'http://host').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(folder, path.normalize(name));
    const headers = { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' };
    const copies = encodings.filter((encoding) => fs.existsSync(file + suffixes[encoding]));
    if (copies.length) headers.Vary = 'Accept-Encoding';
    const chosen = copies.find((encoding) => accepts(req.headers['accept-encoding'], encoding));
    let data;
    try {
      data = await fs.promises.readFile(chosen ? file + suffixes[chosen] : file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    if (chosen) headers['Content-Encoding'] = chosen;
    headers['Content-Length'] = data.length;
    res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : data);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.close();
      server.closeAllConnections();
    },
  };
}

// puppeteer-core as tests/browser pins it; null when it is not installed.
export function loadPuppeteer() {
  try {
    return createRequire(new URL('./package.json', import.meta.url))('puppeteer-core');
  } catch {
    return null;
  }
}

export function launchChromium(puppeteer, profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: false, // the flag below says it, as Debian's chromium takes it
    userDataDir: profile,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
}

// The page's network as a link of `bitsPerSecond` each way with `latency`
// ms, as Chromium's DevTools emulate one; what it counts are the bytes on
// the wire, compressed or not. The cache is off: every load fetches.
export async function throttle(page, bitsPerSecond, latency) {
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  await session.send('Network.emulateNetworkConditions', {
    offline: false,
    latency,
    downloadThroughput: bitsPerSecond / 8,
    uploadThroughput: bitsPerSecond / 8,
  });
  return session;
}

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Share of wall time the page's main thread spent on tasks over `ms`.
export async function mainThreadBusy(page, ms) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const read = async () =>
    Object.fromEntries((await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const from = await read();
  await pause(ms);
  const to = await read();
  return (to.TaskDuration - from.TaskDuration) / (to.Timestamp - from.Timestamp);
}

// What every browser test starts with: a skip (exit 77, which CTest counts
// as skipped) when chromium, the published page or puppeteer-core is
// missing, its list of checks, and a scratch folder of its own.
export function startTest(published, name) {
  const skip = (why) => {
    console.log(`skipped: ${why}`);
    process.exit(77);
  };
  if (!fs.existsSync(chromium)) skip('chromium is not installed (Debian package chromium)');
  if (!fs.existsSync(path.join(published, 'velmorax.js'))) skip(`${published}/velmorax.js is missing: make web builds it`);
  const puppeteer = loadPuppeteer();
  if (!puppeteer) skip('puppeteer-core is missing: npm ci --prefix tests/browser');
  const failures = [];
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    if (!ok) failures.push(what);
  };
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `velmorax-${name}-`));
  return { skip, puppeteer, failures, check, scratch };
}
