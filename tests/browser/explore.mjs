import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const root = process.argv[2];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '/index.html'));
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const port = server.address().port;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-chromium-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: false, userDataDir: profile,
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
         ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
const page = await browser.newPage();
page.on('console', (m) => console.log('page:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.setViewport({ width: 800, height: 600 });
await page.goto(`http://127.0.0.1:${port}/${process.argv[3] || ''}`);
await new Promise((r) => setTimeout(r, 3000));
await page.screenshot({ path: '/tmp/i19-shot1.png' });
for (let i = 0; i < 6; i++) { await page.keyboard.press('Enter'); await new Promise((r) => setTimeout(r, 200)); }
await new Promise((r) => setTimeout(r, 2000));
await page.screenshot({ path: '/tmp/i19-shot2.png' });
await page.keyboard.press('Enter');
await new Promise((r) => setTimeout(r, 2000));
await page.screenshot({ path: '/tmp/i19-shot3.png' });
await browser.close();
server.close();
