// The magazine's page in headless Chromium, read as a reader would: the
// sound set-up, the title and the menu as the native reader draws them,
// music reaching Web Audio, an article and a link clicked in one instant
// and left with Backspace, an F2 export arriving as a download with the
// native reader's bytes, a bookmark that outlives a tab closed without Esc,
// the screen filling the canvas at pixel ratios 1, 1.25, 2 and 3 (and anew
// when the ratio changes) with clicks landing where they point, the keys
// shared with the browser, Alt and a digit by the keyboard's layout and the
// page's copy, the KIMENT
// batch arriving as one zip of the native batch's files, and a data file
// cut short or missing named on the page.
//
//   node page_test.mjs PUBLISHED_DIR GOLDEN_DIR NATIVE_READER ISSUE_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, pause, servePage, startTest } from './chromium.mjs';

const [web, golden, nativeReader, issue] = process.argv.slice(2).map((p) => path.resolve(p));
const { puppeteer, failures, check, scratch } = startTest(web, 'page');
const server = await servePage(web);
const address = server.address;

const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);
const browser = await launchChromium(puppeteer, path.join(scratch, 'profile'));
const cdp = await browser.target().createCDPSession();
await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });

// --- screens: the canvas against the native reader's pictures

// What the test reads of the page, put in before the page's own scripts:
// the loudest sample SDL has handed to Web Audio.
function listenToTheAudio() {
  let peak = 0;
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() {
      return handler.get.call(this);
    },
    set(fill) {
      handler.set.call(this, (e) => {
        fill(e);
        for (let c = 0; c < e.outputBuffer.numberOfChannels; c++) {
          for (const sample of e.outputBuffer.getChannelData(c)) peak = Math.max(peak, Math.abs(sample));
        }
      });
    },
  });
  window.velmoraxTest = { audioPeak: () => peak, resetAudioPeak: () => { peak = 0; } };
}

// Every key event the page sees, kept to be read once dispatched.
function keepKeyEvents() {
  window.keysSeen = [];
  window.addEventListener('keydown', (e) => window.keysSeen.push(e), true);
}

// The screen is 640 x 480 CSS pixels, so that at a pixel ratio r the
// program's frame fills a canvas of 640r x 480r.
async function openPage(ratio = 1) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(listenToTheAudio);
  await page.evaluateOnNewDocument(keepKeyEvents);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: ratio });
  await page.goto(address);
  await page.waitForFunction(() => document.getElementById('message').hidden, { timeout: 30000 });
  return page;
}

const pictureOf = (name) => `data:image/png;base64,${fs.readFileSync(path.join(golden, `${name}.png`)).toString('base64')}`;

// Canvas pixels that do not show the picture, within its rows [top, bottom).
// At a whole pixel ratio every canvas pixel of a screen pixel's square is
// that pixel; between whole ratios the sharp fill blends at most the two
// screen pixels on either side of an edge, so each canvas pixel lies between
// the screen pixels around it (give or take rounding).
function differing(page, picture, top = 0, bottom = 480) {
  return page.evaluate(async (src, from, to) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    const scratchCanvas = new OffscreenCanvas(640, 480);
    const context = scratchCanvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, 640, 480).data;
    const canvas = document.getElementById('canvas');
    const ratio = canvas.width / 640;
    if (canvas.height !== 480 * ratio) return -1;
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const whole = Number.isInteger(ratio);
    let count = 0;
    for (let y = Math.floor(from * ratio); y < Math.ceil(to * ratio); y++) {
      const sy = whole ? Math.floor(y / ratio) : (y + 0.5) / ratio - 0.5;
      const rows = whole ? [sy] : [Math.max(0, Math.floor(sy)), Math.min(479, Math.ceil(sy))];
      for (let x = 0; x < canvas.width; x++) {
        const sx = whole ? Math.floor(x / ratio) : (x + 0.5) / ratio - 0.5;
        const columns = whole ? [sx] : [Math.max(0, Math.floor(sx)), Math.min(639, Math.ceil(sx))];
        const at = (y * canvas.width + x) * 4;
        let wrong = false;
        for (let c = 0; c < 3 && !wrong; c++) {
          let low = 255, high = 0;
          for (const ry of rows) {
            for (const rx of columns) {
              const v = want[(ry * 640 + rx) * 4 + c];
              low = Math.min(low, v);
              high = Math.max(high, v);
            }
          }
          const tolerance = whole ? 0 : 3;
          wrong = have[at + c] < low - tolerance || have[at + c] > high + tolerance;
        }
        if (wrong) count++;
      }
    }
    return count;
  }, picture, top, bottom);
}

async function waitForScreen(page, name, top, bottom) {
  const picture = pictureOf(name);
  let left = -1;
  for (let tries = 0; tries < 100; tries++) {
    left = await differing(page, picture, top, bottom);
    if (left === 0) return true;
    await pause(100);
  }
  const shot = path.join(os.tmpdir(), `velmorax-page-${name}.png`);
  await page.screenshot({ path: shot });
  console.log(`${name}: ${left} pixels still differ; the page is in ${shot}`);
  return false;
}

const canvasPixels = (page) =>
  page.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);

// Waits until the canvas stays the same over three looks 100 ms apart.
async function settled(page) {
  const look = () =>
    page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let sum = 0;
      for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      return sum;
    });
  let last = await look();
  for (let same = 0, tries = 0; same < 3 && tries < 100; tries++) {
    await pause(100);
    const now = await look();
    same = now === last ? same + 1 : 0;
    last = now;
  }
}

const typeKey = async (page, key, times = 1) => {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    await pause(60);
  }
};
const withAlt = async (page, key) => {
  await page.keyboard.down('Alt');
  await page.keyboard.press(key);
  await page.keyboard.up('Alt');
};
// The pointer where the native runs leave it, so that whole screens compare.
const pointerHome = (page) => page.mouse.move(320, 240);

// What the native reader's F2 writes on the editorial.
function nativeExport() {
  const folder = path.join(scratch, 'native');
  fs.mkdirSync(folder);
  for (const file of ['VELMORAX.DAT', 'vmx97_1.mod', 'vmx97_2.mod']) fs.copyFileSync(path.join(issue, file), path.join(folder, file));
  fs.writeFileSync(path.join(folder, 'export.txt'), 'key Enter\nkey Enter\nkey F2\nkey Esc\nkey i\n');
  execFileSync(nativeReader, ['nosound'], {
    cwd: folder,
    env: { ...process.env, VELMORAX_VIDEO: 'headless', VELMORAX_INPUT: 'export.txt', VELMORAX_AUDIO: 'none' },
    stdio: 'ignore',
  });
  return fs.readFileSync(path.join(folder, 'VEZER.TXT'));
}

// A folder's files, name to bytes, but those named in `except`.
function filesIn(folder, except = []) {
  const files = new Map();
  for (const name of fs.readdirSync(folder).sort()) {
    if (!except.includes(name)) files.set(name, fs.readFileSync(path.join(folder, name)));
  }
  return files;
}

const sameFiles = (a, b) => a.size === b.size && [...a].every(([name, bytes]) => b.get(name)?.equals(bytes));

// What the native reader's KIMENT writes beside the archive.
function nativeBatch() {
  const folder = path.join(scratch, 'native-batch');
  fs.mkdirSync(folder);
  fs.copyFileSync(path.join(issue, 'VELMORAX.DAT'), path.join(folder, 'VELMORAX.DAT'));
  execFileSync(nativeReader, ['kiment'], {
    cwd: folder,
    env: { ...process.env, VELMORAX_VIDEO: 'headless', VELMORAX_AUDIO: 'none' },
    stdio: 'ignore',
  });
  return filesIn(folder, ['VELMORAX.DAT']);
}

// The members of a downloaded zip, as unzip takes them out.
function unzipped(bytes) {
  const folder = fs.mkdtempSync(path.join(scratch, 'unzipped-'));
  fs.writeFileSync(path.join(folder, 'batch.zip'), bytes);
  execFileSync('unzip', ['-q', 'batch.zip', '-d', 'members'], { cwd: folder });
  return filesIn(path.join(folder, 'members'));
}

async function downloaded(name) {
  const at = path.join(downloads, name);
  for (let tries = 0; tries < 100 && !fs.existsSync(at); tries++) await pause(100);
  return fs.existsSync(at) ? fs.readFileSync(at) : null;
}

try {
  // --- the first visit
  let page = await openPage();
  const setUp = await page.evaluate(() => {
    const at = (x, y) => Array.from(document.getElementById('canvas').getContext('2d').getImageData(x, y, 1, 1).data);
    return { bar: at(320, 6), back: at(320, 200) };
  });
  check(setUp.bar[0] > 150 && setUp.back[2] > 100 && setUp.back[0] < 60, 'the first visit opens on the sound set-up screen');
  await typeKey(page, 'Enter', 6);
  check(await waitForScreen(page, 'title'), 'the title as the native reader shows it');
  await typeKey(page, 'Enter');
  check(await waitForScreen(page, 'menu'), 'the menu as the native reader shows it');

  await page.evaluate(() => window.velmoraxTest.resetAudioPeak());
  await pause(2000);
  const peak = await page.evaluate(() => window.velmoraxTest.audioPeak());
  check(peak > 0.01, `the menu's music reaches Web Audio (peak ${peak.toFixed(3)} of full scale in 2 s)`);

  await typeKey(page, 'Enter');
  await typeKey(page, 'ArrowDown');
  check(await waitForScreen(page, 'article'), 'the editorial, its second link chosen');
  // A press and release in one event turn, as a quick reader's click arrives.
  await page.mouse.click(260, 362);
  let followed = false;
  for (let tries = 0; tries < 50 && !followed; tries++) {
    followed = (await differing(page, pictureOf('article'), 70, 100)) > 0;
    if (!followed) await pause(100);
  }
  check(followed, 'an instant click follows the link under it');
  await typeKey(page, 'Backspace');
  check(await waitForScreen(page, 'article', 70, 100), 'Backspace comes back to the editorial');

  await typeKey(page, 'F2');
  const exported = await downloaded('VEZER.TXT');
  check(exported !== null && exported.equals(nativeExport()), 'F2 offers the article as a download with the native bytes');

  // Back to the menu; the tenth article's second page gets bookmark 3.
  await typeKey(page, 'Backspace');
  await typeKey(page, 'ArrowDown', 9);
  await typeKey(page, 'Enter');
  await typeKey(page, 'PageDown');
  // On a loaded machine the reader may still be drawing the keys typed so
  // far; the bookmark belongs to the page they end on.
  await settled(page);
  await withAlt(page, 'Digit3');
  // A closing tab starts its own keep, but IndexedDB may drop a write still
  // in flight when the tab goes; the page's keep every second is what a
  // reader can count on, so the tab closes after one of those.
  await pause(2000);
  await page.close(); // no Esc, no exit box: the tab just goes

  // --- the next visit: no set-up screen, the bookmark kept
  page = await openPage();
  check(await waitForScreen(page, 'title'), 'the next visit opens on the title: the sound settings were kept');
  await typeKey(page, 'Enter');
  await typeKey(page, 'Backquote');
  await pointerHome(page);
  check(await waitForScreen(page, 'bookmarks'), 'the bookmark outlives a tab closed without Esc');
  await page.close();

  // --- every pixel ratio: the screen fills the canvas, and a click lands on
  // the link under it. Each visit comes after the first, so the title opens it.
  for (const ratio of [1, 1.25, 2, 3]) {
    page = await openPage(ratio);
    await typeKey(page, 'Enter');
    await pointerHome(page);
    const pixels = await canvasPixels(page);
    check(pixels === `${640 * ratio}x${480 * ratio}`, `at pixel ratio ${ratio} the canvas has a pixel for each device pixel (${pixels})`);
    check(await waitForScreen(page, 'menu'), `the menu fills the canvas at pixel ratio ${ratio}`);
    await typeKey(page, 'Enter');
    await typeKey(page, 'ArrowDown');
    await page.mouse.click(260, 362);
    let opened = false;
    for (let tries = 0; tries < 50 && !opened; tries++) {
      opened = (await differing(page, pictureOf('article'), 70, 100)) > 0;
      if (!opened) await pause(100);
    }
    check(opened, `a click at pixel ratio ${ratio} follows the link under it`);
    await page.close();
  }
  // A ratio that changes while the page runs (zoom, another display).
  page = await openPage(1);
  await typeKey(page, 'Enter');
  await pointerHome(page);
  await settled(page);
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 2 });
  await pointerHome(page);
  let resized = '';
  for (let tries = 0; tries < 50 && resized !== '1280x960'; tries++) {
    await pause(100);
    resized = await canvasPixels(page);
  }
  check(resized === '1280x960' && (await waitForScreen(page, 'menu')),
    `the menu fills the canvas anew when the ratio changes from 1 to 2 (${resized})`);
  await page.close();

  // --- keys: the magazine's own stay the magazine's, the browser keeps the rest
  page = await openPage(1);
  await typeKey(page, 'Enter');
  await settled(page);
  const keyTable = [
    // [code, modifier, whether the page keeps the browser from it]; Tab,
    // which the browser answers by moving the focus on, comes last.
    ['F1', null, true], ['Backspace', null, true], ['Escape', null, true], ['PageDown', null, true],
    ['F11', null, false], ['F12', null, false],
    ['KeyF', 'Control', false], ['KeyL', 'Control', false], ['KeyT', 'Control', false], ['Equal', 'Control', false],
    ['ArrowLeft', 'Alt', false], ['Tab', null, false],
  ];
  for (const [code, modifier] of keyTable) {
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(code);
    if (modifier) await page.keyboard.up(modifier);
    await pause(60);
    if (code === 'Escape') await typeKey(page, 'n'); // the exit box it opened
  }
  // Read once each event has been dispatched to the end.
  const seen = await page.evaluate(() => window.keysSeen.map((e) => [e.code, e.ctrlKey, e.altKey, e.defaultPrevented]));
  const wrongKeys = keyTable.filter(([code, modifier, taken]) => {
    const event = seen.find(([c, ctrl, alt]) => c === code && (modifier === 'Control') === ctrl && (modifier === 'Alt') === alt);
    return !event || event[3] !== taken;
  });
  check(wrongKeys.length === 0, `the magazine keeps its own keys and the browser the rest (wrong: ${wrongKeys.map((k) => k.slice(0, 2).filter(Boolean).join('+')).join(', ') || 'none'})`);
  await page.click('#canvas');

  // Alt with the key whose character is a digit: on a Hungarian keyboard the
  // key left of 1 types 0; its own key, the digit row's tenth, types ö.
  // Bookmark 0 on the menu, with the key that types 0; then on the help
  // page, the key that types ö must leave it there.
  const altWith = (key, code) =>
    page.evaluate((k, c) => {
      const canvas = document.getElementById('canvas');
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: c, altKey: true, bubbles: true, cancelable: true }));
      canvas.dispatchEvent(new KeyboardEvent('keyup', { key: k, code: c, altKey: true, bubbles: true, cancelable: true }));
    }, key, code);
  await settled(page);
  await altWith('0', 'Backquote');
  await typeKey(page, 'F1');
  await settled(page);
  await altWith('ö', 'Digit0');
  await typeKey(page, 'Backquote');
  await settled(page);
  const copied = await page.evaluate(() => {
    let text = null;
    window.addEventListener('copy', (e) => { text = e.clipboardData.getData('text/plain'); }, { once: true });
    document.execCommand('copy');
    return text;
  });
  check(/0/.test(copied ?? '') && /Velmorax #7 - F\u0151men\u00fc|F\u0151men\u00fc/.test(copied ?? ''),
    `Alt and the key that types 0 on the layout set bookmark 0, and the page's copy takes the bookmark page's text (${JSON.stringify((copied ?? '').slice(0, 120))})`);
  await page.close();

  // --- every article at once: one download that holds what the native batch writes
  page = await browser.newPage();
  await page.goto(`${address}?KIMENT`);
  const batch = await downloaded('velmorax-kiment.zip');
  const batchFiles = batch && unzipped(batch);
  const expected = nativeBatch();
  check(batchFiles !== null && expected.size > 1 && sameFiles(batchFiles, expected),
    `?KIMENT offers one zip of the ${expected.size} files the native batch writes`);
  const alone = fs.readdirSync(downloads).filter((name) => !['VEZER.TXT', 'velmorax-kiment.zip'].includes(name));
  check(alone.length === 0, `the batch's files leave only inside the zip (${alone.join(', ') || 'no other download'})`);
  await page.close();

  // --- an issue that did not arrive whole: a message, never a black canvas
  for (const [what, data] of [
    ['cut short', (bytes) => bytes.subarray(0, bytes.length >> 1)],
    ['missing', () => null],
  ]) {
    const folder = path.join(scratch, `data-${what.replace(' ', '-')}`);
    fs.mkdirSync(folder);
    for (const file of ['index.html', 'velmorax.js', 'velmorax.wasm']) fs.copyFileSync(path.join(web, file), path.join(folder, file));
    const bytes = data(fs.readFileSync(path.join(web, 'velmorax.data')));
    if (bytes) fs.writeFileSync(path.join(folder, 'velmorax.data'), bytes);
    const broken = await servePage(folder);
    page = await browser.newPage();
    await page.goto(broken.address);
    let said = '';
    for (let tries = 0; tries < 100 && !/velmorax\.data/.test(said); tries++) {
      await pause(100);
      said = await page.evaluate(() => (document.getElementById('message').hidden ? '' : document.getElementById('message-text').textContent));
    }
    check(/velmorax\.data/.test(said), `a ${what} velmorax.data is named on the page (${said || 'nothing shown'})`);
    await page.close();
    broken.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('the page passed');
