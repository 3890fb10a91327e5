// The published page on a phone, read by touch alone, in headless Chromium:
// the sound set-up, the title, the menu and an article tapped open, pages
// turned by swipes, back, a search typed through the page's own field as a
// phone keyboard composes it, a bookmark set and followed with the strip's
// controls, the screen whole with the phone turned, and the exit tapped. Then
// a bookmark set just before its tab closes, kept for the next visit, over
// and over.
//
//   node phone_test.mjs PUBLISH_DIR GOLDEN_DIR NATIVE_READER ISSUE_DIR
//
// Each screen of the tour is held against the native reader's given the same
// input (its taps as clicks on the same screen pixels, its swipes and the
// strip's buttons as the keys they stand for), and against the sample's
// golden pictures where one shows that screen. The measure: the canvas is
// read back at the centre of every screen pixel. At a phone's ratio the
// reader enlarges the screen by a fraction (1168 device pixels for 640), and
// its sharp scaling blends only the two screen pixels on either side of an
// edge, so a pixel's centre keeps its colour to within a tenth of the range.
// A pixel differs when a channel is off by more than 48; a screen matches
// when no pixel differs outside the places where the two pointers stand when
// they stand apart, but for the 16 of the text screen's cursor, which
// blinks. An accent missing from a letter is a few pixels.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, pause, servePage, startTest } from './chromium.mjs';

const [publish, golden, nativeReader, issue] = process.argv.slice(2).map((p) => path.resolve(p));
const { skip, puppeteer, failures, check, scratch } = startTest(publish, 'phone');
if (!nativeReader || !fs.existsSync(nativeReader)) skip('the native reader is missing: make builds it');
const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-phone-shots-'));
const server = await servePage(publish);
const browser = await launchChromium(puppeteer, path.join(scratch, 'profile'));

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const turned = { ...phone, width: 844, height: 390, isLandscape: true };
const desktop = { width: 640, height: 480, deviceScaleFactor: 1 };

// --- the screen read back from the canvas

// Put into the page before its own scripts. Pictures are kept by name as
// grids of RGBA; the canvas is sampled on a picture's own grid (the text
// screen is 640 x 400 stretched to the 4:3 canvas).
function screenReader() {
  const pictures = {};
  const sample = (w, h) => {
    const canvas = document.getElementById('canvas');
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) {
      const row = Math.floor(((y + 0.5) * canvas.height) / h) * canvas.width;
      for (let x = 0; x < w; x++) {
        const from = (row + Math.floor(((x + 0.5) * canvas.width) / w)) * 4;
        const to = (y * w + x) * 4;
        out[to] = have[from];
        out[to + 1] = have[from + 1];
        out[to + 2] = have[from + 2];
      }
    }
    return { w, h, data: out };
  };
  // The browser's own back and forward within the page, which address.js
  // answers with the magazine's back.
  window.velmoraxHistoryMoves = 0;
  window.addEventListener('popstate', () => window.velmoraxHistoryMoves++);
  window.velmoraxScreen = {
    async learn(name, src) {
      const image = new Image();
      image.src = src;
      await image.decode();
      const scratchCanvas = new OffscreenCanvas(image.width, image.height);
      const context = scratchCanvas.getContext('2d');
      context.drawImage(image, 0, 0);
      pictures[name] = { w: image.width, h: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
    },
    keep(name) {
      pictures[name] = sample(640, 480);
    },
    // Pixels that differ from the picture, outside the masks ([left, top,
    // right, bottom) in 640 x 480 screen pixels), within `region` if given,
    // less what may blink.
    differing(name, masks = [], region = [0, 0, 640, 480]) {
      const want = pictures[name];
      const have = sample(want.w, want.h);
      const sy = want.h / 480;
      let count = 0;
      for (let y = Math.floor(region[1] * sy); y < Math.ceil(region[3] * sy); y++) {
        for (let x = region[0]; x < region[2]; x++) {
          const masked = masks.some((m) => x >= m[0] && x < m[2] && y / sy >= m[1] && y / sy < m[3]);
          if (masked) continue;
          const i = (y * want.w + x) * 4;
          if (Math.abs(want.data[i] - have.data[i]) > 48 || Math.abs(want.data[i + 1] - have.data[i + 1]) > 48 ||
              Math.abs(want.data[i + 2] - have.data[i + 2]) > 48) count++;
        }
      }
      // The text screen's cursor blinks: one character cell's two lines.
      return Math.max(0, count - (want.h === 480 ? 0 : 16));
    },
  };
}

const dataUrl = (file) => `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;
const learn = (page, name, file) => page.evaluate((n, src) => window.velmoraxScreen.learn(n, src), name, dataUrl(file));
const differing = (page, name, masks, region) =>
  page.evaluate((n, m, r) => window.velmoraxScreen.differing(n, m, r), name, masks, region);

// Waits, with a generous bound, until the screen matches the picture.
async function showsScreen(page, name, { masks = [], region } = {}) {
  let left = -1;
  for (let tries = 0; tries < 100; tries++) {
    left = await differing(page, name, masks, region);
    if (left === 0) return true;
    await pause(100);
  }
  const shot = path.join(shots, `${name}-differs.png`);
  await page.screenshot({ path: shot });
  console.log(`  ${name}: ${left} pixels differ; the page is in ${shot}`);
  return false;
}

// The pointer as the reader draws it, from where it points.
const pointerAt = (x, y) => [x - 2, y - 2, x + 22, y + 26];

async function until(condition, tries = 100) {
  for (let i = 0; i < tries; i++) {
    if (await condition()) return true;
    await pause(100);
  }
  return false;
}

async function openPage(viewport) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(screenReader);
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  await page.setViewport(viewport);
  await page.goto(server.address);
  await page.waitForFunction(() => document.getElementById('message').hidden, { timeout: 60000 });
  return page;
}

// --- touch

const canvasBox = (page) =>
  page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, pixelsWide: canvas.width, pixelsHigh: canvas.height };
  });

// Where a finger aimed at screen pixel (x, y) lands: on whole CSS pixels, as
// touches arrive, and the screen pixel the page and the reader make of that.
function landing(box, x, y) {
  const cx = Math.round(box.left + ((x + 0.5) * box.width) / 640);
  const cy = Math.round(box.top + ((y + 0.5) * box.height) / 480);
  const px = Math.floor(((cx - box.left) * box.pixelsWide) / box.width);
  const py = Math.floor(((cy - box.top) * box.pixelsHigh) / box.height);
  return {
    cx, cy,
    x: Math.floor(((px + 0.5) * 640) / box.pixelsWide),
    y: Math.floor(((py + 0.5) * 480) / box.pixelsHigh),
  };
}

// A finger drawn across the screen's middle, `dx` CSS pixels, in a few moves.
async function swipe(page, dx) {
  const box = await canvasBox(page);
  const session = await page.createCDPSession();
  const y = box.top + box.height / 2;
  const from = box.left + box.width / 2 - dx / 2;
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from, y }] });
  for (let i = 1; i <= 5; i++) {
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from + (dx * i) / 5, y: y + i }] });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

// A control of the page's own, by its label: where a finger taps it, and
// whether the finger would touch it there rather than something above it.
const control = (page, within, label) =>
  page.evaluate((w, l) => {
    const b = [...document.querySelectorAll(`${w} button`)].find((e) => e.textContent === l);
    if (!b) return null;
    const r = b.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    return { x, y, uncovered: b.contains(document.elementFromPoint(x, y)) };
  }, within, label);

async function tapControl(page, within, label) {
  const at = await control(page, within, label);
  if (!at) throw new Error(`no button "${label}" in ${within}`);
  if (!at.uncovered) check(false, `  the ${within} button "${label}" is under something else where a finger taps it`);
  await page.touchscreen.tap(at.x, at.y);
}

// A phone keyboard's word: the field's value grows and is replaced as the
// composition goes, each change an `input` event of its own.
async function compose(page, values) {
  await page.evaluate(async (steps) => {
    const field = document.querySelector('#typing input');
    field.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
    for (const value of steps) {
      field.value = value;
      field.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: value, isComposing: true, bubbles: true }));
      await new Promise((r) => setTimeout(r, 20));
    }
    field.dispatchEvent(new CompositionEvent('compositionend', { data: steps[steps.length - 1] }));
  }, values);
}

const shown = (page, selector) =>
  page.evaluate((s) => {
    const e = document.querySelector(s);
    return !!e && !e.hidden && e.getBoundingClientRect().width > 0;
  }, selector);

// --- the native reader given the same input

function nativeShots(script, name, words = []) {
  const folder = path.join(scratch, name);
  fs.mkdirSync(folder);
  for (const file of ['VELMORAX.DAT', 'vmx97_1.mod', 'vmx97_2.mod']) fs.copyFileSync(path.join(issue, file), path.join(folder, file));
  fs.writeFileSync(path.join(folder, 'script.txt'), script);
  try {
    execFileSync(nativeReader, words, {
      cwd: folder,
      env: { ...process.env, VELMORAX_VIDEO: 'headless', VELMORAX_INPUT: 'script.txt', VELMORAX_AUDIO: 'none' },
      stdio: 'ignore',
    });
  } catch (e) {
    // A script used up while the reader waits ends it with 250; its shots are there.
    if (e.status !== 250) throw e;
  }
  return folder;
}

// The word searched for: in the sample's articles, with both of the letters
// a phone keyboard composes from a long press. The keyboard's steps: the
// plain letter replaced by the accented one, as a long press does it.
const word = 'művelődési';
const composing = ['m', 'mu', 'mű', 'műv', 'műve', 'művel', 'művelo', 'művelő', 'művelőd', 'művelődé', 'művelődés', word];

// The browser has an output more to offer than a headless native run: the
// set-up's list of choices (rows 13 to 17) is its own.
const setupChoices = [[0, 249, 640, 346]];

let native = null; // the native reader's screens of the tour
try {
  // ---------------------------------------------------------------- the tour
  const page = await openPage(phone);
  const box = await canvasBox(page);
  const touch = {
    soundCard: landing(box, 200, 278), // "Default output", the set-up's first choice (row 14)
    accept: landing(box, 160, 470), // the help line's "Enter Accept" (row 24, columns 14-25)
    title: landing(box, 320, 240),
    editorial: landing(box, 60, 186), // "Vezércikk" on the menu
    menuButton: landing(box, 233, 460), // the screen's MENÜ button
  };

  // Each step: what it shows, what the finger does, the same for the native
  // reader, and the picture its screen must match.
  let pointer = null; // where the last tap left the page's pointer
  const tap = (at) => async () => {
    await page.touchscreen.tap(at.cx, at.cy);
    pointer = at;
  };
  // The headless reader is handed its next line while a release still waits
  // to be read: a moment more lets it take the click before its shot.
  const click = (at) => `move ${at.x} ${at.y}\nclick left\nwait 10\n`;
  const steps = [
    { what: 'the first visit opens on the sound set-up', native: '', masks: setupChoices },
    { what: 'a tap on "Default output" takes it', act: tap(touch.soundCard), native: click(touch.soundCard) },
    ...[2, 3, 4, 5].map((n) => ({
      what: `a tap on the help line's "Enter Accept" takes step ${n} of the set-up`, act: tap(touch.accept), native: click(touch.accept),
    })),
    { what: 'a tap on the last step\'s "Enter Accept" shows the title', act: tap(touch.accept), native: click(touch.accept), golden: ['title', 320, 240] },
    { what: 'a tap on the title opens the menu', act: tap(touch.title), native: click(touch.title), golden: ['menu', 320, 240] },
    { what: 'a tap on "Vezércikk" opens the editorial', act: tap(touch.editorial), native: click(touch.editorial), name: 'editorial' },
    {
      what: 'a swipe to the left shows the next page', act: () => swipe(page, -220), native: 'key PgDn\n', name: 'second',
      // Told apart from the editorial's first page by what changed: the
      // same title, another page number, other text.
      also: async () => {
        const title = await differing(page, 'editorial', [], [41, 80, 457, 96]);
        const counter = await differing(page, 'editorial', [], [525, 80, 576, 96]);
        const body = await differing(page, 'editorial', [], [0, 116, 640, 400]);
        check(title === 0 && counter > 20 && body > 5000,
          `  the next page has the editorial's title, not its page number or text (${title}, ${counter}, ${body} pixels differ)`);
      },
    },
    {
      what: 'the strip\'s "Könyvjelző", "Beállítás" and 4 set bookmark 4 here',
      act: async () => {
        await tapControl(page, '#controls', 'Könyvjelző');
        check(await until(() => shown(page, '#bookmarks')), 'the bookmark picker opens');
        await tapControl(page, '#bookmarks', 'Beállítás');
        check(await until(() => page.evaluate(() => /ide/.test(document.querySelector('#bookmarks p').textContent))),
          'its "Beállítás" turns it to setting a bookmark');
        await tapControl(page, '#bookmarks', '4');
        check(await until(async () => !(await shown(page, '#bookmarks'))), 'a digit closes the picker');
      },
      native: 'key Alt+4\n',
    },
    // Come back to, the page has another of its links chosen.
    { what: 'a swipe to the right shows the previous page', act: () => swipe(page, 220), native: 'key PgUp\n',
      same: ['editorial', [0, 0, 640, 116]] },
    {
      what: 'the picker\'s 4 follows bookmark 4 to the page it was set on',
      act: async () => {
        await tapControl(page, '#controls', 'Könyvjelző');
        check(await until(() => shown(page, '#bookmarks')), 'the bookmark picker opens again, to go to a bookmark');
        await tapControl(page, '#bookmarks', '4');
      },
      native: 'key 4\n',
      same: ['second'],
    },
    { what: 'the strip\'s "Vissza" goes back', act: () => tapControl(page, '#controls', 'Vissza'), native: 'key Backspace\n' },
    {
      what: `"Keresés", "${word}" composed in the page's field and its OK show what the native reader finds`,
      act: async () => {
        await tapControl(page, '#controls', 'Keresés');
        check(await until(() => page.evaluate(() => {
          const field = document.querySelector('#typing input');
          return !document.getElementById('typing').hidden && document.activeElement === field;
        })), 'the strip\'s "Keresés" opens the page\'s field, focused for the keyboard');
        check((await control(page, '#typing', 'Mégse'))?.uncovered, 'the field\'s "Mégse" is there for a finger, uncovered');
        await compose(page, composing);
        check(await page.evaluate(() => document.querySelector('#typing input').value) === word, 'the field holds the composed word');
        await page.screenshot({ path: path.join(shots, 'typed.png') });
        await tapControl(page, '#typing', 'OK');
        check(await until(async () => !(await shown(page, '#typing'))), 'the search done, the field goes');
      },
      native: `type k\ntype ${word}\nkey Enter\n`,
    },
    { what: 'a tap on the screen\'s MENÜ button opens the menu', act: tap(touch.menuButton), native: click(touch.menuButton) },
    { what: 'the strip\'s "Esc" asks whether to leave', act: () => tapControl(page, '#controls', 'Esc'), native: 'key Esc\n', name: 'leaving',
      // The menu behind the box has its buttons as this visit left them.
      golden: ['exit_yes', 355, 225, [200, 200, 430, 280]] },
  ];
  let script = '';
  steps.forEach((step, i) => {
    script += `${step.native}shot step${i}\n`;
  });
  native = nativeShots(script, 'native-tour');
  for (let i = 0; i < steps.length; i++) await learn(page, `step${i}`, path.join(native, `step${i}.png`));
  for (const name of ['title', 'menu', 'exit_yes']) await learn(page, name, path.join(golden, `${name}.png`));

  // A finger's move that the browser takes for its back or forward gesture
  // as well comes to the magazine as one more step back.
  const historyMoves = () => page.evaluate(() => window.velmoraxHistoryMoves);
  const movedHistory = [];
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i];
    const moves = await historyMoves();
    if (step.act) await step.act();
    check(await showsScreen(page, `step${i}`, { masks: step.masks }), `${step.what} (as the native reader shows it)`);
    const made = (await historyMoves()) - moves;
    if (made) console.log(`  the browser moved in its history ${made} time(s) at "${step.what}"`);
    if (made) movedHistory.push(step.what);
    // The golden pictures have their pointer elsewhere.
    if (step.golden) {
      const [name, x, y, region] = step.golden;
      check(await showsScreen(page, name, { masks: [pointerAt(x, y), pointerAt(pointer.x, pointer.y)], region }),
        `  the screen as the sample's golden ${name}.png has it`);
    }
    if (step.same) {
      const [name, region] = step.same;
      check(await showsScreen(page, name, { region }),
        `  the same ${region ? 'title and page number' : 'screen'} as at "${steps.find((s) => s.name === name).what}"`);
    }
    if (step.name) await page.evaluate((n) => window.velmoraxScreen.keep(n), step.name);
    await page.screenshot({ path: path.join(shots, `step${String(i).padStart(2, '0')}.png`) });
    if (step.also) await step.also();
  }
  check(movedHistory.length === 0,
    `no tap, swipe or control of the tour moves the browser's history (${movedHistory.join('; ') || 'none did'})`);

  // The phone turned: the whole screen in the viewport, the strip beside it.
  await page.setViewport(turned);
  // The page lays itself out anew on the resize that follows.
  await until(() => page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return Math.abs(canvas.getBoundingClientRect().height * window.devicePixelRatio - canvas.height) < 1 &&
      canvas.getBoundingClientRect().bottom <= window.innerHeight;
  }));
  const layout = await page.evaluate(() => {
    const r = (e) => e.getBoundingClientRect();
    const canvas = r(document.getElementById('canvas'));
    const buttons = [...document.querySelectorAll('#controls button')].map(r);
    const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= window.innerWidth + 0.5 && b.bottom <= window.innerHeight + 0.5;
    const apart = (b) => b.right <= canvas.left + 0.5 || b.left >= canvas.right - 0.5;
    const screen = document.getElementById('canvas');
    const corners = [[0.02, 0.02], [0.98, 0.02], [0.5, 0.5], [0.02, 0.98], [0.98, 0.98]];
    return {
      canvas: [canvas.left, canvas.top, canvas.width, canvas.height],
      inside: inside(canvas),
      uncovered: corners.every(([x, y]) =>
        document.elementFromPoint(canvas.left + x * canvas.width, canvas.top + y * canvas.height) === screen),
      buttons: buttons.length,
      beside: buttons.filter((b) => inside(b) && apart(b) && b.width > 0).length,
      left: buttons.filter((b) => b.right <= canvas.left + 0.5).length,
      right: buttons.filter((b) => b.left >= canvas.right - 0.5).length,
    };
  });
  check(layout.inside && Math.abs(layout.canvas[2] * 3 - layout.canvas[3] * 4) < 4,
    `turned, the whole 4:3 screen is in the viewport (${layout.canvas.map((n) => n.toFixed(1)).join(', ')})`);
  check(layout.uncovered, 'turned, nothing of the page lies over the screen where a finger taps it');
  check(layout.beside === layout.buttons && layout.left > 0 && layout.right > 0,
    `turned, the strip's ${layout.buttons} buttons stand beside the screen, in view (${layout.left} left, ${layout.right} right)`);
  check(await showsScreen(page, 'leaving'), 'turned, the screen is drawn anew, as it was');
  await page.screenshot({ path: path.join(shots, 'leaving-turned.png') });

  // The exit box's "yes" (345..370, 215..245 on the screen), tapped.
  const yes = landing(await canvasBox(page), 357, 230);
  await page.touchscreen.tap(yes.cx, yes.cy);
  const ended = await until(() => page.evaluate(() => {
    const message = document.getElementById('message');
    return !message.hidden && message.getAttribute('data-kind') === 'ended';
  }));
  check(ended, 'a tap on the exit box\'s "yes" ends the magazine with its goodbye');
  if (!ended) {
    const shot = path.join(shots, 'after-yes.png');
    await page.screenshot({ path: shot });
    // Which half went wrong: the box taking the tap for a no leaves the
    // menu on the screen; a magazine that left clears it.
    const dark = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      if (!canvas.width || !canvas.height) return true; // SDL, leaving, gives its canvas back empty
      return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.every((v, i) => i % 4 === 3 || v < 16);
    });
    console.log(dark ? `  the screen went dark but the page says nothing; it is in ${shot}`
      : `  the magazine reads on: the box took the tap for a no; the page is in ${shot}`);
  }
  await page.close();

  // ------------------------------------- a bookmark kept by a closing tab
  // Run r sets bookmark r % 10 on page r / 10 + 1 of the editorial; the next
  // visit reads the settings the page keeps in IndexedDB for it.
  const pages = nativeShots('key Enter\nkey Enter\nkey Down\nshot page1\nkey PgDn\nshot page2\nkey PgDn\nshot page3\nkey Esc\nkey i\n', 'native-pages', ['nosound']);
  const readBookmarks = (tab) =>
    tab.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('/velmorax');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/velmorax/VELMORAX.CFG');
        get.onerror = () => reject(get.error);
        get.onsuccess = () => {
          const bytes = get.result ? get.result.contents : new Uint8Array(0);
          const slots = [];
          for (let slot = 0; slot < 10; slot++) {
            const at = 2 + slot * 77;
            slots.push(bytes.length >= at + 77 && bytes[at] ? bytes[at + 74] | (bytes[at + 75] << 8) : 0);
          }
          open.result.close();
          resolve(slots);
        };
      };
    }));
  const runs = 30;
  let kept = 0;
  const lost = [];
  const verify = async (tab, r) => {
    const slots = await readBookmarks(tab);
    if (slots[r % 10] === Math.floor(r / 10) + 1) kept++;
    else lost.push(`run ${r}: bookmark ${r % 10} on page ${slots[r % 10]}, not ${Math.floor(r / 10) + 1}`);
  };
  for (let r = 0; r <= runs; r++) {
    const tab = await openPage(desktop);
    if (r > 0) await verify(tab, r - 1);
    if (r === runs) {
      await tab.close();
      break;
    }
    for (const name of ['title', 'menu', 'article']) await learn(tab, name, path.join(golden, `${name}.png`));
    for (const n of [2, 3]) await learn(tab, `page${n}`, path.join(pages, `page${n}.png`));
    const onPage = Math.floor(r / 10) + 1;
    if (r === 0) {
      // The sound set-up comes once to a profile: the tour took it, unless
      // it stopped before.
      await learn(tab, 'setup', path.join(native, 'step0.png'));
      const title = async () => (await differing(tab, 'title')) === 0;
      await until(async () => (await title()) || (await differing(tab, 'setup', setupChoices)) === 0);
      if (!(await title())) for (let i = 0; i < 6; i++) await tab.keyboard.press('Enter');
    }
    let ready = await showsScreen(tab, 'title');
    await tab.keyboard.press('Enter');
    ready = ready && (await showsScreen(tab, 'menu'));
    await tab.keyboard.press('Enter');
    await tab.keyboard.press('ArrowDown');
    ready = ready && (await showsScreen(tab, 'article'));
    for (let n = 2; n <= onPage; n++) {
      await tab.keyboard.press('PageDown');
      ready = ready && (await showsScreen(tab, `page${n}`));
    }
    if (!ready) {
      check(false, `run ${r}: the editorial's page ${onPage} shows before the bookmark`);
      await tab.close();
      break;
    }
    await tab.keyboard.down('Alt');
    await tab.keyboard.press(`Digit${r % 10}`);
    await tab.keyboard.up('Alt');
    await pause(50);
    await tab.close();
  }
  for (const what of lost) console.log(`  lost: ${what}`);
  check(kept === runs, `a bookmark set 50 ms before its tab closes is there on the next visit in ${kept} of ${runs} runs`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(`the screenshots are in ${shots}`);
if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('the phone passed');
