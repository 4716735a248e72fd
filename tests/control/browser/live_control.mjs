// Loads the Live Control page from a running program in Debian's Chromium
// and checks what a user sees and what a click sends.
//
//   node live_control.mjs <base url> <screenshot file> <cue number to click>
//
// Prints one JSON line with what was seen. Exit status: 0 when every check
// held, 1 when one failed, 77 when the browser could not be started.
import { launchChromium } from './chromium.mjs';

const [base, screenshot, cueNumber] = process.argv.slice(2);
let chromium;
try {
  chromium = await launchChromium();
} catch (e) {
  console.log(JSON.stringify({ skipped: 'browser did not start: ' + e.message }));
  process.exit(77);
}
const { browser } = chromium;

const failures = [];
const seen = {};
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 800 });
  const posts = [];
  const foreign = [];
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(base) && !url.startsWith('data:')) foreign.push(url);
    if (r.method() === 'POST') posts.push(new URL(url).pathname);
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));

  await page.goto(base + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('connText').textContent === 'connected', { timeout: 10000 });
  await page.waitForSelector('.cue-card', { timeout: 10000 });
  seen.title = await page.title();
  seen.chip = await page.$eval('#chipText', (e) => e.textContent);
  seen.timecode = await page.$eval('#timecode', (e) => e.textContent);
  seen.percent = await page.$eval('#pct', (e) => e.textContent);
  seen.count = await page.$eval('#cueCount', (e) => e.textContent);
  seen.cards = await page.$$eval('.cue-card', (cards) => cards.map((c) => ({
    number: c.dataset.number,
    label: c.querySelector('.cue-label').textContent,
    markup: c.querySelector('.cue-label').children.length,
    kind: c.querySelector('.badge').textContent,
  })));

  const card = await page.$(`.cue-card[data-number="${cueNumber}"]`);
  if (!card) throw new Error('no card for cue ' + cueNumber);
  await card.click();
  await page.waitForFunction((n) => {
    const c = document.querySelector(`.cue-card[data-number="${n}"]`);
    return c && c.classList.contains('active');
  }, { timeout: 10000 }, cueNumber);
  await page.waitForFunction(() => !document.getElementById('nowPlaying').classList.contains('hidden'), { timeout: 10000 });
  seen.nowPlaying = await page.$eval('#npLabel', (e) => e.textContent);
  seen.toast = await page.$eval('#toast', (e) => e.textContent);
  seen.posts = posts;
  seen.foreign = foreign;
  seen.errors = errors;
  await page.screenshot({ path: screenshot, fullPage: true });

  if (!posts.includes(`/api/cue/${encodeURIComponent(cueNumber)}/go`)) failures.push('no POST for the clicked cue');
  if (foreign.length) failures.push('requests to other places: ' + foreign.join(', '));
  if (errors.length) failures.push('script errors: ' + errors.join('; '));
} catch (e) {
  failures.push(String(e && e.stack || e));
} finally {
  await chromium.close();
}
console.log(JSON.stringify({ seen, failures }));
process.exit(failures.length ? 1 : 0);
