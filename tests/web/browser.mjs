// What the browser tests share: the browser (Debian's chromium driven by
// playwright-core, or Debian's firefox-esr driven over WebDriver BiDi by
// puppeteer-core: $INVITE_ENGINE, chromium unless it says firefox), the site
// served by a static server of the test's own on a free port of 127.0.0.1,
// pages that note every console error and every state the page passes
// through, and the way a test ends (exit 0 passed, 1 failed, 77 skipped: the
// machine cannot run the test, and the line says why). Firefox runs headful on
// a virtual display of the test's own (Xvfb): headless, it has no WebGL 2 on
// Mesa; chromium runs headless unless a test asks to hear it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

export const SKIPPED = 77;

export function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIPPED);
}

// A part of the test this engine or machine cannot run: said as SKIPPED with
// the reason (scripts/test lists it with the skipped tests), never passed;
// the rest of the test runs.
export function skipPart(reason) {
  console.log(`SKIPPED: ${reason} (the rest of the test runs)`);
}

const failures = [];
export function fail(message) {
  failures.push(message);
  console.log(`FAIL: ${message}`);
}
export function check(ok, message) {
  if (!ok) fail(message);
  return ok;
}
// Whether a check has failed so far.
export const anyFailed = () => failures.length > 0;
export function finish() {
  if (failures.length > 0) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log('passed');
  process.exit(0);
}

// Waits are bounded by the page's own progress (states, frames drawn, the
// browser's animation frames), never by a fixed sleep; the limits are what a
// busy two-core machine may need to load the wasm and draw on SwiftShader.
export const LOAD_TIMEOUT_MS = 180_000;
export const STEP_TIMEOUT_MS = 120_000;

// ---- the browser -------------------------------------------------------------

export const ENGINE = process.env.INVITE_ENGINE || 'chromium';
if (!['chromium', 'firefox'].includes(ENGINE)) {
  console.log(`INVITE_ENGINE is ${ENGINE}: chromium or firefox`);
  process.exit(2);
}

// A program given by the variable, else the first of names on PATH.
function findProgram(variable, names, install) {
  const given = process.env[variable];
  if (given) {
    try {
      fs.accessSync(given, fs.constants.X_OK);
      return given;
    } catch {
      skip(`${variable} is ${given}, which is no program that can be run`);
    }
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        if (fs.statSync(candidate).isFile()) return candidate;
      } catch {
        // not there
      }
    }
  }
  skip(`no ${names.join(' or ')} on PATH and no ${variable} (${install})`);
}

// $INVITE_CHROMIUM, else chromium or chromium-browser on PATH.
export const findChromium = () =>
  findProgram('INVITE_CHROMIUM', ['chromium', 'chromium-browser'], 'scripts/setup installs Debian\'s chromium');
// $INVITE_FIREFOX, else firefox-esr or firefox on PATH.
export const findFirefox = () =>
  findProgram('INVITE_FIREFOX', ['firefox-esr', 'firefox'], 'scripts/setup installs Debian\'s firefox-esr');

// The arguments every run takes; for sound, the page may play without a
// gesture. Playwright adds what headless needs itself (and --no-sandbox).
export const BROWSER_ARGS = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];
export const AUTOPLAY_ARG = '--autoplay-policy=no-user-gesture-required';

// Firefox's own settings for a test run: no first-run pages, no updates; for
// sound, the page may play without a gesture.
const FIREFOX_PREFS = {
  'browser.shell.checkDefaultBrowser': false,
  'app.update.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
};
const FIREFOX_AUTOPLAY_PREFS = { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 };
// A touch screen as firefox's own device emulation makes one: the primary
// and only pointer coarse, with no hover, and touch points. Its driver's
// touch override (hasTouch) gives the page touch events but leaves the
// pointer fine.
const FIREFOX_TOUCH_PREFS = {
  'ui.primaryPointerCapabilities': 1,
  'ui.allPointerCapabilities': 1,
  'dom.maxtouchpoints.testing.value': 5,
};

function firstLine(error) {
  return String(error && error.message ? error.message : error).split('\n').find((l) => l.trim()) || 'no reason given';
}

const projectRequire = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), '../../package.json'));
function nodePackage(name) {
  try {
    return projectRequire(name);
  } catch (error) {
    skip(`${name} cannot be loaded (scripts/setup installs it into node_modules): ${firstLine(error)}`);
  }
}

// What the test's programs end with: the browser's, the display's, the sound
// server's processes, ended by their own ids.
const children = [];
function own(child) {
  children.push(child);
  return child;
}
process.on('exit', () => {
  for (const child of children.reverse()) if (child.exitCode === null) child.kill('SIGTERM');
});
// Ended from outside (ctest's timeout): our processes go with us.
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(1));

// A virtual display of our own (Xvfb, which picks a free number itself), for
// a browser that must run headful; DISPLAY is left as it is when it names one.
// It does not reset when its last client leaves (as between two browsers of
// one test): a reset drops whatever client is connecting just then.
let display = null;
export async function ensureDisplay() {
  if (display) return display;
  const xvfb = findProgram('INVITE_XVFB', ['Xvfb'], 'scripts/setup installs xvfb');
  const child = own(spawn(xvfb, ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] }));
  display = await new Promise((resolve) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    child.once('exit', () => resolve(null));
    setTimeout(() => resolve(null), 30_000);
  });
  if (!display) skip('the virtual display (Xvfb) did not start');
  return display;
}

// The browser of $INVITE_ENGINE. headful: on a display (the virtual one,
// unless env names another), as the sound tests need to be heard; env: the
// browser's environment beside ours (the sound server it plays to).
// touch: the pages of firefox have a touch screen (chromium's contexts ask
// for one themselves, hasTouch).
export async function launchBrowser({ autoplay = false, headful = false, env = {}, touch = false } = {}) {
  if (ENGINE === 'firefox') return launchFirefox({ autoplay, env, touch });
  const { chromium } = nodePackage('playwright-core');
  const executablePath = findChromium();
  const environment = { ...process.env, ...env };
  if (headful && !env.DISPLAY) environment.DISPLAY = await ensureDisplay();
  try {
    return await chromium.launch({
      executablePath,
      headless: !headful,
      env: environment,
      args: autoplay ? [...BROWSER_ARGS, AUTOPLAY_ARG] : BROWSER_ARGS,
      timeout: STEP_TIMEOUT_MS,
    });
  } catch (error) {
    skip(`${executablePath} could not start: ${firstLine(error)}`);
  }
}

async function launchFirefox({ autoplay, env, touch }) {
  const puppeteer = nodePackage('puppeteer-core');
  const executablePath = findFirefox();
  const environment = { ...process.env, ...env };
  if (!env.DISPLAY) environment.DISPLAY = await ensureDisplay();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath,
      headless: false,
      env: environment,
      defaultViewport: null,
      extraPrefsFirefox: { ...FIREFOX_PREFS, ...(autoplay ? FIREFOX_AUTOPLAY_PREFS : {}), ...(touch ? FIREFOX_TOUCH_PREFS : {}) },
      timeout: STEP_TIMEOUT_MS,
      protocolTimeout: LOAD_TIMEOUT_MS,
    });
  } catch (error) {
    skip(`${executablePath} could not start: ${firstLine(error)}`);
  }
  return firefoxBrowser(browser);
}

// Puppeteer's Firefox in the shape of playwright's browser, for what the
// tests call: contexts with a viewport (and a touch screen), init scripts,
// waits on a function or an event, keys as playwright names them, requests
// the test answers itself.
function firefoxBrowser(browser) {
  const newContext = async ({ viewport, deviceScaleFactor, isMobile, hasTouch } = {}) => {
    const context = await browser.createBrowserContext();
    const contextShape = {
      close: () => context.close(),
      // Where the driver cannot grant a permission, the page asks as it
      // would; what the test reads afterwards tells.
      grantPermissions: (permissions, { origin }) =>
        context.overridePermissions(origin, permissions).catch(() => {}),
    };
    return {
      newPage: async () => {
        const page = await context.newPage();
        if (viewport) {
          await page.setViewport({ ...viewport, deviceScaleFactor: deviceScaleFactor || 1,
            isMobile: Boolean(isMobile), hasTouch: Boolean(hasTouch), isLandscape: viewport.width > viewport.height });
        }
        return firefoxPage(page, contextShape);
      },
      close: () => context.close(),
    };
  };
  return {
    newContext,
    newPage: async () => (await newContext({ viewport: { width: 512, height: 256 } })).newPage(),
    close: () => browser.close(),
  };
}

// playwright's key names where puppeteer's differ, and its chords
// ("Shift+Tab": the modifiers held while the last key is pressed).
const FIREFOX_KEYS = { Space: ' ' };
function firefoxKeyboard(keyboard) {
  return new Proxy(keyboard, {
    get(target, key) {
      if (key === 'press') {
        return async (chord, options) => {
          const keys = chord.length > 1 ? chord.split('+').map((k) => FIREFOX_KEYS[k] || k) : [chord];
          const last = keys.pop();
          for (const k of keys) await target.down(k);
          await target.press(last, options);
          for (const k of keys.reverse()) await target.up(k);
        };
      }
      const value = target[key];
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

// A URL pattern as playwright writes it ("**/invite.data") as a test on URLs.
function urlPattern(glob) {
  const text = glob.replace(/[.+?^${}()|[\]\\]/g, '\\$&').replace(/\*\*/g, '\u0000').replace(/\*/g, '[^/]*')
    .replace(/\u0000/g, '.*');
  return new RegExp(`^${text}$`);
}

function firefoxPage(page, contextShape) {
  const routes = [];
  let intercepting = false;
  const route = async (glob, handler) => {
    routes.push({ pattern: urlPattern(glob), handler });
    if (intercepting) return;
    intercepting = true;
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const match = routes.find((r) => r.pattern.test(request.url()));
      if (!match) {
        request.continue().catch(() => {});
        return;
      }
      // The request as playwright's route gives it: fetched from the server
      // as it stands, answered with what the test makes of it.
      match.handler({
        request: () => request,
        fetch: async () => {
          const response = await fetch(request.url(), { method: request.method() });
          const body = Buffer.from(await response.arrayBuffer());
          return { status: () => response.status, headers: () => Object.fromEntries(response.headers), body: async () => body };
        },
        fulfill: ({ status = 200, headers = {}, body }) => request.respond({ status, headers, body }),
        continue: () => request.continue(),
      }).catch((error) => {
        page.errors?.push(`the test's answer to ${request.url()} failed: ${firstLine(error)}`);
        request.abort().catch(() => {});
      });
    });
  };
  const extra = {
    addInitScript: (fn) => page.evaluateOnNewDocument(fn),
    waitForFunction: (fn, arg, { timeout, polling } = {}) => page.waitForFunction(fn, { timeout, polling }, arg),
    waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    waitForEvent: (name, { timeout = STEP_TIMEOUT_MS } = {}) => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${name} in ${timeout} ms`)), timeout);
      page.once(name, (value) => { clearTimeout(timer); resolve(value); });
    }),
    waitForURL: async (pattern, { timeout = STEP_TIMEOUT_MS } = {}) => {
      const until = Date.now() + timeout;
      const at = () => (typeof pattern === 'function' ? pattern(new URL(page.url())) : pattern.test(page.url()));
      while (!at()) {
        if (Date.now() > until) throw new Error(`the page is at ${page.url()}, not ${pattern}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    setViewportSize: ({ width, height }) =>
      page.setViewport({ ...page.viewport(), width, height, isLandscape: width > height }),
    route,
    context: () => contextShape,
    keyboard: firefoxKeyboard(page.keyboard),
    mouse: new Proxy(page.mouse, {
      get(target, key) {
        if (key === 'dblclick') return (x, y) => target.click(x, y, { count: 2 });
        const value = target[key];
        return typeof value === 'function' ? value.bind(target) : value;
      },
    }),
    locator: (selector) => ({
      screenshot: async (options) => (await page.$(selector)).screenshot(options),
      click: () => page.click(selector),
    }),
  };
  return new Proxy(page, {
    get(target, key) {
      if (key in extra) return extra[key];
      const value = target[key];
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

// What the browser draws WebGL 2 with; a browser without WebGL 2 cannot run
// the tests that look at the demo, so they say SKIPPED.
export async function requireWebgl2(browser) {
  const page = await browser.newPage();
  const renderer = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    if (!gl) return null;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  });
  await page.close();
  if (!renderer) skip(`this ${ENGINE} gives no WebGL 2 context`);
  console.log(`WebGL 2 by ${renderer}`);
  return renderer;
}

// ---- the site ----------------------------------------------------------------

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
};

// The folder's files over HTTP on 127.0.0.1, on a port the system picks: as
// a plain static host serves them, with no special headers.
export function siteFolder(folder) {
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    fail(`no browser build in ${folder} (index.html missing): scripts/build --web makes it`);
    finish();
  }
  return path.resolve(folder);
}

// line: { bytesPerSecond, latencyMs } serves through a slow line of that
// speed shared by every response under way, each answered after the
// latency: for a browser whose driver cannot slow its network itself.
export async function serve(folder, { line = null } = {}) {
  const root = siteFolder(folder);
  const send = line ? slowLine(line) : (response, body) => response.end(body);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      if (request.method === 'HEAD') response.end();
      else send(response, body);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Bodies sent through one line: each tick of 20 ms the line's bytes for it
// are shared among the bodies under way.
function slowLine({ bytesPerSecond, latencyMs = 0 }) {
  const tickMs = 20;
  const sending = new Set();
  let timer = null;
  const tick = () => {
    const share = Math.max(1, Math.floor(bytesPerSecond * tickMs / 1000 / sending.size));
    for (const item of [...sending]) {
      const part = item.body.subarray(item.at, item.at + share);
      item.at += part.length;
      if (item.at >= item.body.length) {
        sending.delete(item);
        item.response.end(part);
      } else {
        item.response.write(part);
      }
    }
    if (sending.size === 0) {
      clearInterval(timer);
      timer = null;
    }
  };
  return (response, body) => {
    setTimeout(() => {
      const item = { response, body, at: 0 };
      response.once('close', () => sending.delete(item));
      sending.add(item);
      if (timer === null) timer = setInterval(tick, tickMs);
    }, latencyMs);
  };
}

// ---- pages -------------------------------------------------------------------

// Run in every page before its own scripts: notes each state the page takes
// with the frames drawn by then, as it is set (window.invite.state) and as
// the document shows it (document.documentElement.dataset.state), so that a
// state held only within one task is seen however busy the machine is.
export function noteStates() {
  const seen = window.__inviteStates = [];
  const note = (state) => {
    if (state && (seen.length === 0 || seen[seen.length - 1].state !== state))
      seen.push({ state, framesDrawn: window.invite ? window.invite.framesDrawn : 0 });
  };
  let invite;
  Object.defineProperty(window, 'invite', {
    configurable: true,
    get: () => invite,
    set: (value) => {
      invite = value;
      if (!value || typeof value !== 'object') return;
      let state = value.state;
      note(state);
      Object.defineProperty(value, 'state', {
        configurable: true, enumerable: true, get: () => state, set: (s) => { state = s; note(s); },
      });
    },
  });
  const fromDocument = () => note(document.documentElement && document.documentElement.dataset.state);
  new MutationObserver(fromDocument).observe(document, {
    attributes: true, attributeFilter: ['data-state'], childList: true, subtree: true,
  });
  fromDocument();
}

// A page of its own browser context (a 512 x 256 window: the canvas fills it
// at its own size), with its console errors, uncaught exceptions and failed
// requests gathered in page.errors.
export async function openPage(browser, site, query = '', { initScript } = {}) {
  const context = await browser.newContext({ viewport: { width: 512, height: 256 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const where = message.location() && message.location().url;
    page.errors.push(`console error: ${message.text()}${where ? ` (${where})` : ''}`);
  });
  // An exception the page did not catch ends any wait at once.
  page.thrown = new Promise((resolve) => page.on('pageerror', (error) => {
    page.errors.push(`uncaught: ${firstLine(error)}`);
    resolve(false);
  }));
  page.on('requestfailed', (request) =>
    page.errors.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
  page.on('response', (response) => {
    if (response.status() >= 400) page.errors.push(`HTTP ${response.status()} for ${response.url()}`);
  });
  await page.addInitScript(noteStates);
  if (initScript) await page.addInitScript(initScript);
  page.setDefaultTimeout(STEP_TIMEOUT_MS);
  await page.goto(site.url + (query ? `?${query}` : ''), { timeout: LOAD_TIMEOUT_MS });
  return page;
}

export const stateOf = (page) => page.evaluate(() => document.documentElement.dataset.state);
export const statesSeen = (page) => page.evaluate(() => window.__inviteStates.map((s) => s.state));
export const invite = (page) => page.evaluate(() => {
  const i = window.invite;
  return i ? { state: i.state, framesDrawn: i.framesDrawn, lastFrameMs: i.lastFrameMs, heardMs: i.heardMs } : null;
});

// Waits until the page is in one of the states; a page that lands in
// another end state (failed, no-webgl2, ended) instead, or does not get
// there in time, fails the test with what the page shows.
const END_STATES = ['failed', 'no-webgl2', 'ended'];
export async function waitForState(page, wanted, timeout = LOAD_TIMEOUT_MS) {
  const states = [].concat(wanted);
  await untilThrown(page, page.waitForFunction(
    ([want, ends]) => {
      const s = document.documentElement.dataset.state;
      return want.includes(s) || ends.includes(s);
    },
    [states, END_STATES.filter((s) => !states.includes(s))],
    { timeout, polling: 50 }));
  const state = await stateOf(page);
  if (states.includes(state)) return true;
  const text = (await page.evaluate(() => document.body ? document.body.innerText : '')).trim().replace(/\s+/g, ' ');
  fail(`the page is in state "${state}", not ${states.map((s) => `"${s}"`).join(' or ')}` +
    ` (states: ${(await statesSeen(page)).join(' > ')}; it shows: "${text.slice(0, 200)}")`);
  return false;
}

// Waits until fn(arg) holds in the page, tried at each animation frame;
// false when it did not hold in time.
export const waitFor = (page, fn, arg, timeout = STEP_TIMEOUT_MS) =>
  untilThrown(page, page.waitForFunction(fn, arg, { timeout, polling: 'raf' }));

// A wait's outcome: true when it held, false when it timed out or the page
// threw first.
function untilThrown(page, waiting) {
  return Promise.race([waiting.then(() => true, () => false), page.thrown]);
}

// Resolves after the browser has run count animation frames in the page:
// a wait measured in the browser's own frames, so that a busy machine
// stretches it instead of cutting it short.
export const animationFrames = (page, count) => page.evaluate((n) => new Promise((resolve) => {
  const step = () => (n-- > 0 ? requestAnimationFrame(step) : resolve());
  step();
}), count);

// Whether any element that shows on the page holds the text (any case).
export const showsText = (page, text) => page.evaluate((wanted) => {
  const want = wanted.toLowerCase();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.toLowerCase().includes(want)) continue;
    const element = node.parentElement;
    const box = element.getBoundingClientRect();
    if (box.width > 0 && box.height > 0 &&
        element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return true;
  }
  return false;
}, text);

export function checkNoErrors(page, when) {
  for (const error of page.errors) fail(`${when}: ${error}`);
  page.errors.length = 0;
}
