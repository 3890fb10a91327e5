// What the browser tests and the idle measurement share: the page served on
// loopback as any static host serves it, and Debian's chromium, headless,
// with a profile of its own that nothing else touches.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';

export const chromium = '/usr/bin/chromium';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves `folder`; answers with its address once listening.
export async function servePage(folder) {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://host').pathname.replace(/^\/$/, '/index.html');
    fs.readFile(path.join(folder, path.normalize(name)), (error, data) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' }).end(data);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { address: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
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
