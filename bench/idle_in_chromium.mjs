// How busy an idle magazine keeps the page's main thread: the page in
// headless Chromium on the menu, no input for ten seconds, with the music
// playing and with ?NOSOUND (the waiting alone), at pixel ratios 1 and 2.
// Usage: node bench/idle_in_chromium.mjs [PUBLISHED_FOLDER]   (default build-web/publish)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, loadPuppeteer, mainThreadBusy, pause, servePage } from '../tests/browser/chromium.mjs';

const web = path.resolve(process.argv[2] || 'build-web/publish');
const puppeteer = loadPuppeteer();
if (!puppeteer) {
  console.log('idle: puppeteer-core is missing: npm ci --prefix tests/browser');
  process.exit(1);
}
const server = await servePage(web);
for (const [ratio, words] of [[1, ''], [2, ''], [1, 'NOSOUND'], [2, 'NOSOUND']]) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-idle-'));
  const browser = await launchChromium(puppeteer, profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: ratio });
    await page.goto(`${server.address}${words ? `?${words}` : ''}`);
    await page.waitForFunction(() => document.getElementById('message').hidden, { timeout: 30000 });
    await pause(1000);
    // The sound set-up's defaults (a first visit with sound), then the title.
    for (let i = 0; i < (words ? 0 : 6); i++) {
      await page.keyboard.press('Enter');
      await pause(100);
    }
    await pause(1500);
    await page.keyboard.press('Enter');
    await pause(2000);
    const busy = await mainThreadBusy(page, 10000);
    console.log(`idle: the menu ${words ? 'without sound' : 'with its music'} at pixel ratio ${ratio}: main thread ${(100 * busy).toFixed(1)} % busy over 10 s`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
server.close();
