// The issue as a website, looked at in Chromium beside the reader's own
// screens: the site is written from the built issue, checked for valid HTML,
// links that lead nowhere, headings, titles and the pictures' names, then
// every page of the three long articles is reached in the headless reader
// from the menu by links and the next-page key, and must show the same
// pixels in Chromium (the pointer and the highlighted link left out). Then
// the pages in a phone's, a turned phone's and desktops' windows, and the
// page keys.
//
// usage: node site_test.mjs READER ISSUE_TOOL BUILT_ISSUE [--all] [--shot PAGE.html OUT.png]
//   --all    also measures every other page of the issue, reached by links from the menu
//   --shot   also saves Chromium's picture of one page (the README's screenshot)

import {execFileSync, spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {chromium, launchChromium, loadPuppeteer} from './chromium.mjs';

const kArticles = ['vezer', 'jatek', 'szikra'];
const kNeeded = 0.99;
// The reader's pointer, parked where no page has anything, and the cells it covers.
const kPark = {x: 600, y: 20};
const kPointerBox = {x: kPark.x - 2, y: kPark.y - 2, w: 24, h: 28};

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const [reader, issueTool, builtIssue] = args.slice(0, 3).map((a) => path.resolve(a));
const all = args.includes('--all');
const shotAt = args.indexOf('--shot');

if (!fs.existsSync(chromium)) {
  console.log(`site: skipped, ${chromium} is not installed (Debian package chromium)`);
  process.exit(77);
}
const puppeteer = loadPuppeteer();
if (!puppeteer) {
  console.log('site: skipped, puppeteer-core is not installed (npm ci --prefix tests/browser)');
  process.exit(77);
}
const {PNG} = createRequire(import.meta.url)('pngjs');
const {HtmlValidate} = await import(pathToFileURL(path.join(here, 'node_modules/html-validate/dist/es/index.js')));

const failures = [];
function fail(message) {
  failures.push(message);
  console.log(`FAIL ${message}`);
}

// The reader's shots and Chromium's screenshots, as RGBA pixels.
const decodePng = (bytes) => PNG.sync.read(bytes);

// --- the site

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-site-'));
const issue = path.join(work, 'issue');
const site = path.join(work, 'site');
fs.mkdirSync(issue);
for (const file of fs.readdirSync(builtIssue)) fs.copyFileSync(path.join(builtIssue, file), path.join(issue, file));
const made = spawnSync(issueTool, ['html', site], {cwd: issue, encoding: 'utf8'});
if (made.status !== 0) fail(`velmorax-issue html ended with ${made.status}: ${made.stderr}`);
const htmlFiles = fs.readdirSync(site).filter((f) => f.endsWith('.html')).sort();

const validator = new HtmlValidate({extends: ['html-validate:recommended'], rules: {'no-inline-style': 'off'}});
for (const file of htmlFiles) {
  const report = await validator.validateFile(path.join(site, file));
  for (const result of report.results) {
    for (const m of result.messages) fail(`${file}:${m.line}:${m.column}: ${m.message} (${m.ruleId})`);
  }
}
for (const file of [...htmlFiles, 'velmorax.css']) {
  const text = fs.readFileSync(path.join(site, file), 'utf8');
  for (const [, target] of text.matchAll(/(?:href|src)="([^"]*)"/g)) {
    if (/^[a-z]+:|^\/|\.\./i.test(target) || !fs.existsSync(path.join(site, target))) fail(`${file}: ${target} leads nowhere`);
  }
  for (const [, target] of text.matchAll(/url\("([^"]*)"\)/g)) {
    if (!fs.existsSync(path.join(site, target))) fail(`${file}: ${target} leads nowhere`);
  }
}

// Pages by text and number: the menu's first page is index.html.
const pageCount = (base) => htmlFiles.filter((f) => new RegExp(`^${base}-\\d+\\.html$`).test(f)).length;
const textOf = (file) => (file === 'index.html' ? 'fomenu' : file.replace(/-\d+\.html$/, ''));
const numberOf = (file) => (file === 'index.html' ? 1 : Number(file.match(/-(\d+)\.html$/)[1]));
const fileOf = (base, n) => (base === 'fomenu' && n === 1 ? 'index.html' : `${base}-${n}.html`);

// Each page names its text in one heading: a text page's title is the heading and the
// page counter, a picture's page's heading ends in the link's words that name the picture.
// The pictures in a text are named by its title and their numbers, which count them all,
// and the pages of a text link their neighbours and every page the icon.
const inlineNumbers = new Map();
for (const file of htmlFiles) {
  const text = fs.readFileSync(path.join(site, file), 'utf8');
  const headings = [...text.matchAll(/<h1[^>]*>(.*?)<\/h1>/g)].map((m) => m[1].replace(/<[^>]*>/g, '').trim());
  const heading = headings[0];
  const title = text.match(/<title>(.*)<\/title>/)?.[1];
  if (headings.length !== 1 || !heading) {
    fail(`${file}: ${headings.length} headings, the first "${heading}"`);
    continue;
  }
  if (!text.includes('<link rel="icon" href="favicon.png" type="image/png">')) fail(`${file}: no icon`);
  const counter = text.match(/<div class="counter c230">(.*?)<\/div>/)?.[1];
  if (!counter) {
    const alt = text.match(/<img src="[^"]*" alt="([^"]*)"/)?.[1];
    if (!alt || !heading.endsWith(` – ${alt}`)) fail(`${file}: the heading "${heading}" does not end in the picture's name "${alt}"`);
    continue;
  }
  if (title !== `${heading} ${counter}`) fail(`${file}: the title "${title}" is not the heading "${heading}" and ${counter}`);
  const base = textOf(file), n = numberOf(file);
  for (const [rel, to] of [['prev', fileOf(base, n - 1)], ['next', fileOf(base, n + 1)]]) {
    const linked = text.match(new RegExp(`<link rel="${rel}" href="([^"]*)">`))?.[1];
    const want = htmlFiles.includes(to) ? to : undefined;
    if (linked !== want) fail(`${file}: rel=${rel} leads to ${linked}, not ${want}`);
  }
  const numbers = inlineNumbers.get(base) ?? [];
  for (const [, alt] of text.matchAll(/<img class="picture" src="[^"]*" alt="([^"]*)"/g)) {
    const number = alt.startsWith(`${heading} – `) && alt.slice(heading.length + 3).match(/^(\d+)\. kép$/)?.[1];
    if (number) numbers.push(Number(number));
    else fail(`${file}: a picture is named "${alt}"`);
  }
  inlineNumbers.set(base, numbers);
}
for (const [base, numbers] of inlineNumbers) {
  if (numbers.sort((a, b) => a - b).some((number, i) => number !== i + 1)) fail(`${base}: its pictures are numbered ${numbers}`);
}
if ([...inlineNumbers.values()].flat().length === 0) fail('no text has a picture');

// --- Chromium

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmorax-chromium-'));
const browser = await launchChromium(puppeteer, profile);
const tab = await browser.newPage();
await tab.setViewport({width: 640, height: 480});

async function open(file) {
  await tab.goto(pathToFileURL(path.join(site, file)).href);
  await tab.evaluate(() => document.fonts.ready);
}

// Where each link of an open page is, by what it leads to, and the cells of its first link.
async function linksOfPage() {
  return tab.evaluate(() => {
    const links = {};
    for (const a of document.querySelectorAll('.line a')) {
      const r = a.getBoundingClientRect();
      if (!(a.getAttribute('href') in links)) links[a.getAttribute('href')] = {x: Math.round(r.x + 4), y: Math.round(r.y + 8)};
    }
    const first = [...document.querySelectorAll('[data-link="1"]')];
    let highlight = null;
    if (first.length > 0 && !first[0].closest('.spill')) {
      const r = first[0].getBoundingClientRect();
      const cells = Math.min(80, first.filter((e) => !e.closest('.spill')).reduce((n, e) => n + [...e.textContent].length, 0));
      highlight = {x: Math.round(r.x), y: Math.round(r.y), cells};
    }
    return {links, highlight};
  });
}

// Pages by name, each with the way the reader gets there from the menu:
// links to click (with the page turns before each) and page turns after.
const routes = new Map([['index.html', []]]);
const info = new Map();
const queue = ['index.html'];
while (queue.length > 0) {
  const file = queue.shift();
  await open(file);
  info.set(file, await linksOfPage());
  const route = routes.get(file);
  const steps = [];
  const next = fileOf(textOf(file), numberOf(file) + 1);
  if (htmlFiles.includes(next)) steps.push([next, [...route, {turn: true}]]);
  for (const [href, at] of Object.entries(info.get(file).links)) {
    if (htmlFiles.includes(href) && (href === 'index.html' || /-1\.html$/.test(href))) steps.push([href, [...route, {click: at}]]);
  }
  for (const [to, way] of steps) {
    if (!routes.has(to) && (all || kArticles.includes(textOf(to)) || to === 'index.html')) {
      routes.set(to, way);
      queue.push(to);
    }
  }
}

// One run of the reader takes every page's shot, going back to the menu between them.
// The menu first, as the reader starts.
const measured = [...routes.keys()].filter((f) => f === 'index.html' || all || kArticles.includes(textOf(f)));
const script = ['key Space', 'wait 300'];
for (const [i, file] of measured.entries()) {
  if (file === 'index.html') {
    // The menu as the reader starts with it.
    script.push(`move ${kPark.x} ${kPark.y}`, 'wait 100', `shot page-${i}`);
    continue;
  }
  for (const step of routes.get(file)) {
    if (step.turn) script.push('key PgDn', 'wait 200');
    else script.push(`move ${step.click.x} ${step.click.y}`, 'click left', 'wait 300');
  }
  script.push(`move ${kPark.x} ${kPark.y}`, 'wait 100', `shot page-${i}`, 'key F', 'wait 300');
}
const shots = path.join(work, 'shots');
fs.mkdirSync(shots);
fs.writeFileSync(path.join(issue, 'site.script'), script.join('\n') + '\n');
spawnSync(reader, ['NOSOUND'], {
  cwd: issue,
  env: {...process.env, VELMORAX_VIDEO: 'headless', VELMORAX_AUDIO: 'none', VELMORAX_INPUT: 'site.script', VELMORAX_SHOTS: shots},
  encoding: 'utf8',
});

const figures = [];
for (const [i, file] of measured.entries()) {
  const shotFile = path.join(shots, `page-${i}.png`);
  if (!fs.existsSync(shotFile)) {
    fail(`${file}: the reader took no shot`);
    continue;
  }
  const screen = decodePng(fs.readFileSync(shotFile));
  await open(file);
  const page = decodePng(Buffer.from(await tab.screenshot({type: 'png'})));
  const masked = new Uint8Array(640 * 480);
  const mask = (x, y, w, h) => {
    for (let row = Math.max(0, y); row < Math.min(480, y + h); ++row) {
      for (let col = Math.max(0, x); col < Math.min(640, x + w); ++col) masked[row * 640 + col] = 1;
    }
  };
  mask(kPointerBox.x, kPointerBox.y, kPointerBox.w, kPointerBox.h);
  const h = info.get(file).highlight;
  if (h) {
    // The highlight is one run of cells from the link's start; past the
    // right edge it lands one pixel row lower, from the left.
    if ((h.x - 11) / 8 + h.cells > 78) mask(0, h.y, 640, 17);
    else mask(h.x, h.y, h.cells * 8, 16);
  }
  let same = 0, counted = 0;
  for (let p = 0; p < 640 * 480; ++p) {
    if (masked[p]) continue;
    ++counted;
    if (screen.data[p * 4] === page.data[p * 4] && screen.data[p * 4 + 1] === page.data[p * 4 + 1] &&
        screen.data[p * 4 + 2] === page.data[p * 4 + 2]) ++same;
  }
  const figure = same / counted;
  figures.push(`${file}\t${(100 * figure).toFixed(2)} %\t${counted - same} of ${counted} pixels differ`);
  if (kArticles.includes(textOf(file)) && figure < kNeeded) {
    fail(`${file}: ${(100 * figure).toFixed(2)} % of the pixels match the reader's screen`);
    fs.copyFileSync(shotFile, path.join(os.tmpdir(), `velmorax-site-${file}-READER.png`));
    fs.writeFileSync(path.join(os.tmpdir(), `velmorax-site-${file}-CHROMIUM.png`), await tab.screenshot({type: 'png'}));
  }
}
for (const base of kArticles) {
  const missing = pageCount(base) - measured.filter((f) => textOf(f) === base).length;
  if (pageCount(base) === 0 || missing !== 0) fail(`${base}: ${missing} of ${pageCount(base)} pages were not reached`);
}
console.log(figures.join('\n'));

// --- Any window: the page is the screen scaled as a whole to the largest 4:3 size the window
// holds, centred, with nothing to scroll; a phone lays it out at its own width.
const gallery = htmlFiles.find((f) => fs.readFileSync(path.join(site, f), 'utf8').includes('class="back"'));
const kWindows = [
  {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  {width: 1920, height: 1080},
  {width: 1000, height: 1200},
];
for (const view of kWindows) {
  await tab.setViewport(view);
  const scale = Math.min(view.width / 640, view.height / 480);
  const want = {x: (view.width - 640 * scale) / 2, y: (view.height - 480 * scale) / 2, width: 640 * scale, height: 480 * scale};
  for (const file of ['index.html', `${kArticles[0]}-2.html`, gallery]) {
    await open(file);
    const got = await tab.evaluate(() => {
      const r = document.querySelector('main').getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height, innerWidth,
        scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
        line: document.querySelector('.line')?.getBoundingClientRect().height};
    });
    const where = `${file} in ${view.width} x ${view.height}`;
    if (got.innerWidth !== view.width) fail(`${where}: laid out ${got.innerWidth} px wide`);
    if (got.scrollWidth > view.width || got.scrollHeight > view.height) fail(`${where}: scrolls, ${got.scrollWidth} x ${got.scrollHeight}`);
    for (const [k, v] of Object.entries(want)) {
      if (Math.abs(got[k] - v) > 1) fail(`${where}: the page's ${k} is ${got[k]}, not ${v}`);
    }
    if (got.line !== undefined && Math.abs(got.line - 16 * scale) > 0.5) fail(`${where}: a line is ${got.line} px high`);
  }
}

// --- The page keys follow the page's links, through an article and back from a picture;
// the icon is the issue's, 64 pixels square.
await tab.setViewport({width: 640, height: 480});
const a = kArticles[0];
const back = fs.readFileSync(path.join(site, gallery), 'utf8').match(/class="back" href="([^"]*)"/)[1];
for (const [from, key, to] of [[`${a}-1.html`, 'ArrowRight', `${a}-2.html`], [`${a}-2.html`, 'PageDown', `${a}-3.html`],
  [`${a}-3.html`, 'PageUp', `${a}-2.html`], [`${a}-2.html`, 'ArrowLeft', `${a}-1.html`], [gallery, 'Escape', back]]) {
  await open(from);
  await Promise.all([tab.waitForNavigation({timeout: 30000}), tab.keyboard.press(key)]).catch(() => {});
  const at = path.basename(new URL(tab.url()).pathname);
  if (at !== to) fail(`${from}: ${key} leads to ${at}, not ${to}`);
}
const icon = await tab.evaluate(async () => {
  const image = new Image();
  image.src = document.querySelector('link[rel=icon]').href;
  await image.decode();
  return `${image.naturalWidth} x ${image.naturalHeight}`;
});
if (icon !== '64 x 64') fail(`the icon is ${icon}`);

if (shotAt >= 0) {
  await open(args[shotAt + 1]);
  fs.writeFileSync(args[shotAt + 2], await tab.screenshot({type: 'png'}));
}
await browser.close();
fs.rmSync(profile, {recursive: true, force: true});
if (failures.length === 0) fs.rmSync(work, {recursive: true, force: true});
console.log(failures.length === 0 ? `site: ${htmlFiles.length} pages, ${measured.length} compared, all well`
                                  : `site: ${failures.length} failures (work folder ${work})`);
process.exit(failures.length === 0 ? 0 : 1);
