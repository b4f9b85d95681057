// What the page's own tests (link, controls, keys, phone, loading, bad
// input, words) share beyond browser.mjs: a page opened in a context of the
// test's choosing (a phone's, say), with requests it may answer itself
// before the page loads, and every console message kept.
import {
  STEP_TIMEOUT_MS, LOAD_TIMEOUT_MS, fail, invite, noteStates, waitFor,
} from './browser.mjs';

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

// The warnings and errors in the console, less the GL driver's notes on its
// own performance (chromium's, on some GPUs), which say nothing of the page.
export const consoleComplaints = (page) =>
  page.messages.filter((m) => (m.type === 'warning' || m.type === 'error') && !/GL Driver Message/.test(m.text));
