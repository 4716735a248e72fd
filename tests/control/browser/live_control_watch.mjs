// Keeps the Live Control page open in Debian's Chromium and reports what it
// shows while a harness floods the server (bench/door_floods.py --browser).
//
//   node live_control_watch.mjs <base url>
//
// Prints JSON lines: {"ready":…} once the page is connected, then
// {"t":<ms since the epoch>,"chip":…,"conn":…} whenever the playback chip or
// the connection text changes. Reads lines on standard input: "fresh" opens
// the page in a second, fresh browser and prints {"fresh":{"loaded":…}};
// "end" closes everything and exits. Exit status 77 when the browser could
// not be started, 1 when the page never connected.
import { createInterface } from 'node:readline';
import { launchChromium } from './chromium.mjs';

const base = process.argv[2];
const say = (value) => console.log(JSON.stringify(value));
const STATES = ['Running', 'Paused', 'Stopped'];

// The page loaded and the playback state shown, within `timeout` ms.
async function openPage(browser, timeout) {
  const page = await browser.newPage();
  await page.goto(base + '/', { waitUntil: 'load', timeout });
  await page.waitForFunction((states) => document.getElementById('connText').textContent === 'connected' &&
    states.some((s) => document.getElementById('chipText').textContent.startsWith(s)), { timeout }, STATES);
  return page;
}

async function freshPage() {
  const started = Date.now();
  let chromium;
  try {
    chromium = await launchChromium();
    const page = await openPage(chromium.browser, 15000);
    const chip = await page.$eval('#chipText', (e) => e.textContent);
    return { loaded: true, ms: Date.now() - started, chip };
  } catch (e) {
    return { loaded: false, ms: Date.now() - started, error: String(e && e.message || e) };
  } finally {
    if (chromium) await chromium.close();
  }
}

let watcher;
try {
  watcher = await launchChromium();
} catch (e) {
  say({ skipped: 'browser did not start: ' + e.message });
  process.exit(77);
}

let page;
try {
  page = await openPage(watcher.browser, 15000);
} catch (e) {
  say({ ready: false, error: String(e && e.message || e) });
  await watcher.close();
  process.exit(1);
}
// The page writes a text only when it changes, so every mutation is a change.
await page.exposeFunction('reportShown', (chip, conn) => say({ t: Date.now(), chip, conn }));
await page.evaluate(() => {
  const chip = document.getElementById('chipText');
  const conn = document.getElementById('connText');
  const report = () => window.reportShown(chip.textContent, conn.textContent);
  const observer = new MutationObserver(report);
  for (const node of [chip, conn]) observer.observe(node, { childList: true, characterData: true, subtree: true });
  report();
});
say({ ready: true });

for await (const line of createInterface({ input: process.stdin })) {
  const command = line.trim();
  if (command === 'fresh') say({ fresh: await freshPage() });
  else if (command === 'end') break;
}
await watcher.close();
say({ end: true });
process.exit(0);
