// What the page's own tests (link, controls, keys, phone, loading, bad
// input, words) share beyond browser.mjs: a page opened in a context of the
// test's choosing (a phone's, say), with requests it may answer itself
// before the page loads, and every console message kept.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  ENGINE, STEP_TIMEOUT_MS, LOAD_TIMEOUT_MS, fail, invite, noteStates, skip, waitFor,
} from './browser.mjs';

// Where the page's sound is to play (its clock goes on only while it does):
// headless chromium has an output of its own; firefox plays to a sound
// server of the test's own (sound/sound_server.mjs: a PulseAudio null sink),
// in a folder of its own that goes when the test ends. The environment the
// browser takes.
export async function soundOutput() {
  if (ENGINE !== 'firefox') return {};
  let startSoundServer;
  try {
    ({ startSoundServer } = await import('./sound/sound_server.mjs'));
  } catch (error) {
    skip(`firefox needs a sound server to play to, and sound/sound_server.mjs cannot be loaded: ${error.message}`);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'invite-page-sound-'));
  process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
  const sound = await startSoundServer(work, 44100);
  if (sound.reason) skip(`firefox has no sound to play to: ${sound.reason}`);
  return sound.env;
}

// opts: context (browser.newContext's options; a 512 x 256 window by
// default), before(page) (run before the page is loaded: routes, init
// scripts), initScript.
export async function openPageWith(browser, site, query = '', opts = {}) {
  const context = await browser.newContext({ viewport: { width: 512, height: 256 }, deviceScaleFactor: 1, ...opts.context });
  const page = await context.newPage();
  page.errors = [];
  page.messages = [];
  page.on('console', (message) => {
    page.messages.push({ type: message.type(), text: message.text() });
    if (message.type() === 'error') page.errors.push(`console error: ${message.text()}`);
  });
  // An exception the page did not catch ends any wait at once (browser.mjs's
  // waits race page.thrown).
  page.thrown = new Promise((resolve) => page.on('pageerror', (error) => {
    page.errors.push(`uncaught: ${String(error && error.message ? error.message : error)}`);
    resolve(false);
  }));
  await page.addInitScript(noteStates);
  if (opts.initScript) await page.addInitScript(opts.initScript);
  if (opts.before) await opts.before(page);
  page.setDefaultTimeout(STEP_TIMEOUT_MS);
  await page.goto(site.url + (query ? `?${query}` : ''), { timeout: LOAD_TIMEOUT_MS });
  return page;
}

// Waits until the demo has drawn past the demo time.
export async function playsPast(page, ms, what) {
  const ok = await waitFor(page, (t) => window.invite && window.invite.lastFrameMs >= t, ms);
  if (!ok) fail(`${what}: the demo did not draw past ${ms} ms (drew up to ${(await invite(page))?.lastFrameMs} ms)`);
  return ok;
}

// The page's text that shows, in one line.
export const shownText = (page) =>
  page.evaluate(() => (document.body ? document.body.innerText : '').replace(/\s+/g, ' ').trim());

// The warnings and errors in the console ("warning" in playwright's words,
// "warn" in puppeteer's), less the GL driver's notes on its own performance
// (chromium's, on some GPUs), which say nothing of the page.
export const consoleComplaints = (page) =>
  page.messages.filter((m) => ['warning', 'warn', 'error'].includes(m.type) && !/GL Driver Message/.test(m.text));
