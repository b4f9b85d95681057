#!/usr/bin/env node
// The browser build's frame benchmark: the heaviest moments of the demo, and
// a few light ones, drawn by the native program on Mesa
// (build/bench/invite_frame_probe) and by the browser build
// (build-web/bench/frame_probe.*) in headless Chromium and in Firefox, in one
// run, on the same cores (the whole run is pinned with taskset, the browsers'
// processes, their virtual display and the native probe included), rounds
// interleaved so every way sees the same machine. Then the page's transfer
// size and its start-up in Chromium (load to start card, click to first
// frame) over a few loads. It reports figures; it passes or fails on none of
// them.
//
//   node bench/web/run_frame_bench.mjs [--cores 2,3] [--frames 10] [--rounds 3]
//        [--times 19800,45000,50000,55000,62000] [--light-times 2000,4500,...|none]
//        [--startup-runs 5] [--json FILE] [--step-timeout SECONDS]
//        [--rasterisers swiftshader,llvmpipe,firefox] [--browser-arg ARG]...
// The browser side runs once per rasteriser named (see rasterisers below);
// --browser-arg adds a switch for chromium.
//
// Needs scripts/build (build/bench/invite_frame_probe), scripts/build --web
// (build-web/site, build-web/bench), playwright-core and, for firefox,
// puppeteer-core (the project's node_modules, or a folder on NODE_PATH). The
// browsers are $INVITE_CHROMIUM, else the chromium on PATH, and
// $INVITE_FIREFOX, else firefox-esr (or firefox) on PATH, with Xvfb.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The browser's rasterisers: plain headless Chromium draws WebGL with
// SwiftShader (ANGLE over its Vulkan), as a machine without a GPU does; the
// new headless mode with the GPU switched on draws it with Mesa's llvmpipe
// (ANGLE over EGL and OpenGL ES), the rasteriser the native side uses.
// swiftshader-alpha: SwiftShader with the canvas given an alpha channel (the
// probe page's ?alpha), so the layer's screen copies are RGBA, not RGB.
// firefox: Firefox headful on a virtual display of the run's own (headless it
// has no WebGL 2 on Mesa), drawing WebGL with Mesa's llvmpipe.
const llvmpipeSwitches = ['--headless=new', '--enable-gpu', '--use-angle=gl-egl', '--ignore-gpu-blocklist'];
const rasterisers = {
  swiftshader: { engine: 'chromium', switches: [], query: '' },
  llvmpipe: { engine: 'chromium', switches: llvmpipeSwitches, query: '' },
  'swiftshader-alpha': { engine: 'chromium', switches: [], query: '?alpha' },
  firefox: { engine: 'firefox', switches: [], query: '' },
};

// The light scenes, for whether they make the display's rate: the title
// overlay alone, the sky and the first model behind the fading title, the
// two models bouncing under the noise sky, the same with the sky spinning,
// the board seen from above before the focus blur starts, the third model
// alone under the sky, the first and the third rising together.
const lightScenes = {
  2000: 'title overlay alone',
  4500: 'sky, model behind the title',
  7400: 'models bouncing under the sky',
  12000: 'models, the sky spinning',
  15500: 'board from above, no blur',
  27000: 'model alone under the sky',
  30000: 'two models rising',
};
const DISPLAY_RATE_HZ = 60;
const FRAME_BUDGET_MS = 1000 / DISPLAY_RATE_HZ;

const list = (v, what) => {
  if (v === undefined || v.startsWith('--')) {
    console.error(`run_frame_bench: ${what} needs a value`);
    process.exit(2);
  }
  return v;
};
const numbers = (v) => (v === 'none' || v === '' ? [] : v.split(',').map(Number));

function parseArgs(argv) {
  const o = { cores: '2,3', frames: 10, rounds: 3, times: [19800, 45000, 50000, 55000, 62000],
              lightTimes: Object.keys(lightScenes).map(Number), startupRuns: 5, json: null, browserArgs: [],
              rasterisers: ['swiftshader', 'llvmpipe', 'firefox'], stepTimeoutS: 120 };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i], v = argv[i + 1];
    if (a === '--cores') { o.cores = list(v, a); ++i; }
    else if (a === '--frames') { o.frames = Number(list(v, a)); ++i; }
    else if (a === '--rounds') { o.rounds = Number(list(v, a)); ++i; }
    else if (a === '--times') { o.times = numbers(list(v, a)); ++i; }
    else if (a === '--light-times') { o.lightTimes = numbers(list(v, a)); ++i; }
    else if (a === '--startup-runs') { o.startupRuns = Number(list(v, a)); ++i; }
    else if (a === '--json') { o.json = list(v, a); ++i; }
    else if (a === '--browser-arg') { o.browserArgs.push(list(v, a)); ++i; }
    else if (a === '--rasterisers') { o.rasterisers = list(v, a).split(','); ++i; }
    else if (a === '--step-timeout') { o.stepTimeoutS = Number(list(v, a)); ++i; }
    else { console.error(`run_frame_bench: unknown option ${a}`); process.exit(2); }
  }
  const whole = (xs) => xs.every((x) => Number.isInteger(x) && x >= 0);
  if (!(Number.isInteger(o.frames) && o.frames > 0 && Number.isInteger(o.rounds) && o.rounds > 0 &&
        Number.isInteger(o.startupRuns) && o.startupRuns >= 0 && o.stepTimeoutS > 0 &&
        whole(o.times) && whole(o.lightTimes) && o.times.length + o.lightTimes.length > 0 &&
        o.rasterisers.length > 0 && o.rasterisers.every((r) => Object.hasOwn(rasterisers, r)))) {
    console.error('run_frame_bench: --frames and --rounds must be whole and positive, --startup-runs whole, ' +
                  '--step-timeout positive, --times and --light-times whole milliseconds (at least one moment), ' +
                  `--rasterisers some of ${Object.keys(rasterisers).join(', ')}`);
    process.exit(2);
  }
  // A moment in both lists is measured once, as a heavy one.
  o.lightTimes = o.lightTimes.filter((t) => !o.times.includes(t));
  return o;
}

const opts = parseArgs(process.argv.slice(2));
const allTimes = [...opts.times, ...opts.lightTimes];
const stepMs = opts.stepTimeoutS * 1000;

// The whole run on the chosen cores: the browsers, the virtual display and
// the native probe are children of this process and inherit its affinity.
if (process.env.INVITE_FRAME_BENCH_PINNED !== opts.cores) {
  const r = spawnSync('taskset', ['-c', opts.cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit', env: { ...process.env, INVITE_FRAME_BENCH_PINNED: opts.cores } });
  process.exit(r.status === null ? 1 : r.status);
}

function loadPackage(name) {
  const places = [path.join(root, 'package.json'),
                  ...(process.env.NODE_PATH || '').split(':').filter(Boolean).map((p) => path.join(p, 'x.js'))];
  for (const place of places) {
    try { return createRequire(place)(name); } catch (e) { /* the next place */ }
  }
  return null;
}

// A program named by the variable, else the first of names on PATH; null
// when there is none.
function findProgram(variable, names) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

function chromiumPath() {
  const p = findProgram('INVITE_CHROMIUM', ['chromium']);
  if (p) return p;
  console.error('run_frame_bench: no chromium on PATH (scripts/setup installs it)');
  process.exit(1);
}

// What this run started and has not ended yet (the virtual display, Firefox),
// ended by their own ids when the run ends, however it ends.
const started = new Set();
function endStarted() {
  for (const child of started) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch (e) {
      try { child.kill('SIGKILL'); } catch (e2) { /* gone */ }
    }
  }
  started.clear();
}
process.on('exit', endStarted);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

const firstLine = (e) => String(e && e.message ? e.message : e).split('\n').find((l) => l.trim()) || 'no reason given';

// A promise that rejects when the other has not settled within ms.
function within(promise, ms, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${Math.round(ms / 1000)} s (${what})`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A virtual display of the run's own: Xvfb picks a free number itself.
let display = null;
async function ensureDisplay() {
  if (display) return display;
  const xvfb = findProgram('INVITE_XVFB', ['Xvfb']);
  if (!xvfb) throw new Error('no Xvfb on PATH (scripts/setup installs xvfb)');
  const child = spawn(xvfb, ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
                      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'], detached: true });
  started.add(child);
  child.once('exit', () => { started.delete(child); display = null; });
  const number = await new Promise((resolve) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.once('exit', () => resolve(null));
    setTimeout(() => resolve(null), 30000);
  });
  if (!number) throw new Error('the virtual display (Xvfb) did not start');
  display = `:${number}`;
  return display;
}

const nativeProbe = path.join(root, 'build', 'bench', 'invite_frame_probe');
const webDir = path.join(root, 'build-web');
for (const need of [nativeProbe, path.join(webDir, 'bench', 'frame_probe.js'), path.join(webDir, 'site', 'index.html')]) {
  if (!fs.existsSync(need)) {
    console.error(`run_frame_bench: ${need} is missing: scripts/build and scripts/build --web make it`);
    process.exit(1);
  }
}

// build-web/ served as it stands (bench/ and site/).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(rel));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;

const withoutSets = [['copyTexSubImage2D'], ['drawArrays'], ['clear'], ['copyTexSubImage2D', 'drawArrays', 'clear']];

function runNative() {
  const out = execFileSync(nativeProbe, ['--frames', String(opts.frames), '--times', allTimes.join(',')],
                           { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' },
                             maxBuffer: 64 << 20 });
  return JSON.parse(out);
}

const emptyResult = (name) => ({ engine: rasterisers[name].engine, renderer: '', version: '',
  switches: rasterisers[name].engine === 'chromium' ? [...rasterisers[name].switches, ...opts.browserArgs] : [],
  query: rasterisers[name].query, times: {}, calls: {}, layer: {}, without: {}, profile: {}, missing: [], events: [] });

// The probe page in headless Chromium: the page's thread's CPU time comes
// from the DevTools protocol (ThreadTime).
async function openChromiumProbe(chromium, base, name) {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           ...rasterisers[name].switches, ...opts.browserArgs],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${base}/bench/frame_probe.html${rasterisers[name].query}`);
  await page.waitForFunction(() => window.frameProbe.state !== 'loading', null, { timeout: 120000 });
  const result = emptyResult(name);
  result.version = `Chromium ${browser.version()} headless`;
  const probe = { name, engine: 'chromium', browser, page, errors, result,
                  evaluate: (fn, arg) => page.evaluate(fn, arg),
                  threadSeconds: async () => {
                    const { metrics } = await cdp.send('Performance.getMetrics');
                    return metrics.find((x) => x.name === 'ThreadTime').value;
                  },
                  close: () => browser.close() };
  await probeReady(probe);
  return probe;
}

async function probeReady(probe) {
  const ready = await probe.evaluate(() => ({ state: window.frameProbe.state, error: window.frameProbe.error,
                                              renderer: window.frameProbe.renderer }));
  if (ready.state !== 'ready') {
    throw new Error(`the browser probe failed (${probe.name}): ${ready.error} ${probe.errors.join('; ')}`);
  }
  probe.result.renderer = ready.renderer;
}

// Firefox's settings for the run: no first-run pages or updates, and
// performance.now() at its full precision (it is rounded to a millisecond
// otherwise, too coarse for a light frame).
const FIREFOX_PREFS = {
  'browser.shell.checkDefaultBrowser': false,
  'app.update.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'privacy.reduceTimerPrecision': false,
};

// The probe page in Firefox over WebDriver BiDi (puppeteer-core), headful
// on the run's virtual display. Every call to the page is bounded by
// --step-timeout: the driver may stop answering on a busy core.
async function openFirefoxProbe(base, result) {
  const puppeteer = loadPackage('puppeteer-core');
  if (!puppeteer) throw new Error('no puppeteer-core (scripts/setup installs it into node_modules)');
  const executablePath = findProgram('INVITE_FIREFOX', ['firefox-esr', 'firefox']);
  if (!executablePath) throw new Error('no firefox-esr or firefox on PATH (scripts/setup installs firefox-esr)');
  const env = { ...process.env, DISPLAY: await ensureDisplay() };
  const browser = await within(puppeteer.launch({
    browser: 'firefox', executablePath, headless: false, env, defaultViewport: null,
    extraPrefsFirefox: FIREFOX_PREFS, timeout: stepMs, protocolTimeout: stepMs + 5000,
  }), stepMs + 10000, 'starting Firefox');
  const child = browser.process();
  if (child) started.add(child);
  const probe = { name: 'firefox', engine: 'firefox', browser, child, errors: [], result, threadSeconds: null };
  try {
    const page = await within(browser.newPage(), stepMs, 'a new page');
    probe.page = page;
    page.on('pageerror', (e) => probe.errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') probe.errors.push(m.text()); });
    probe.evaluate = (fn, arg) => within(page.evaluate(fn, arg), stepMs, 'a call into the page');
    probe.close = () => closeFirefox(probe);
    await within(page.goto(`${base}/bench/frame_probe.html${rasterisers.firefox.query}`), stepMs, 'loading the probe page');
    await within(page.waitForFunction(() => window.frameProbe.state !== 'loading', { timeout: stepMs }), stepMs + 5000,
                 'the probe page loading');
    result.version = `Firefox ${(await within(browser.version(), stepMs, 'the version')).replace(/^firefox\//i, '')} ` +
                     `headful on Xvfb ${env.DISPLAY}`;
    await probeReady(probe);
  } catch (e) {
    await closeFirefox(probe);
    throw e;
  }
  return probe;
}

// Firefox ended: asked to close, and killed (its process group, which
// puppeteer starts it in) when it does not within 10 s.
async function closeFirefox(probe) {
  try { await within(probe.browser.close(), 10000, 'closing Firefox'); } catch (e) { /* killed below */ }
  const child = probe.child;
  if (child) {
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch (e) {
        try { child.kill('SIGKILL'); } catch (e2) { /* gone */ }
      }
    }
    started.delete(child);
  }
}

// Notes what happened to a way, in the run's output at once and in the
// report.
function tell(probe, text) {
  probe.result.events.push(text);
  process.stderr.write(`${probe.name}: ${text}\n`);
}

// Runs one measurement. In Firefox a call that gets no answer (or fails)
// ends that browser; a new one is started and the measurement tried once
// more. What fails twice is thrown.
async function attempt(probe, what, run, reopen) {
  for (let tries = 0; ; ++tries) {
    try {
      return await run();
    } catch (e) {
      if (probe.engine !== 'firefox') throw e;
      if (tries >= 1) throw new Error(`${what}: ${firstLine(e)}, on the second try`);
      tell(probe, `${what}: ${firstLine(e)}; trying once more in a new Firefox`);
      await probe.close();
      Object.assign(probe, await reopen());
    }
  }
}

const add = (side, key, times) => { (side[key] = side[key] || []).push(...times); };

async function measureRound(probe, round, reopen) {
  const { result } = probe;
  for (const ms of allTimes) {
    const heavy = opts.times.includes(ms);
    for (const [mode, name] of [[0, 'whole'], [1, 'issue'], [2, 'null']]) {
      const what = `round ${round + 1}, ${(ms / 1000).toFixed(1)} s, ${name}`;
      const { times, cpuMs } = await attempt(probe, what, async () => {
        const cpu0 = probe.threadSeconds ? await probe.threadSeconds() : NaN;
        const frameTimes = await probe.evaluate(([t, n, m]) => {
          window.frameProbe.nullNames = [];
          window.Module._probeFrames(t, n, m);
          return window.frameProbe.times;
        }, [ms, opts.frames, mode]);
        // The run's frames, the three that settle it and its waits included.
        const cpu = probe.threadSeconds ? (await probe.threadSeconds() - cpu0) * 1000 / (opts.frames + 3) : NaN;
        if (!Array.isArray(frameTimes) || frameTimes.length !== opts.frames) {
          throw new Error(`the page gave ${Array.isArray(frameTimes) ? frameTimes.length : 'no'} frame times`);
        }
        return { times: frameTimes, cpuMs: cpu };
      }, reopen);
      add(result.times, `${ms}/${name}`, times);
      if (!Number.isNaN(cpuMs)) add(result.times, `${ms}/${name}/cpu`, [cpuMs]);
    }
    if (round !== 0) continue;
    const where = `round 1, ${(ms / 1000).toFixed(1)} s`;
    const counted = await attempt(probe, `${where}, calls counted`, () => probe.evaluate((t) => {
      window.Module._probeFrames(t, 1, 3);
      return { calls: window.frameProbe.calls, layer: window.frameProbe.layer };
    }, ms), reopen);
    result.calls[ms] = counted.calls;
    result.layer[ms] = counted.layer;
    if (!heavy) continue;
    result.profile[ms] = await attempt(probe, `${where}, calls timed alone`, () => probe.evaluate((t) => {
      window.Module._probeFrames(t, 1, 5);
      return window.frameProbe.profile;
    }, ms), reopen);
    // Where the whole frame's time goes: the frame again with some kinds of
    // call left out.
    result.without[ms] = {};
    for (const names of withoutSets) {
      const times = await attempt(probe, `${where}, without ${names.join('+')}`, () => probe.evaluate(([t, n, list]) => {
        window.frameProbe.nullNames = list;
        window.Module._probeFrames(t, n, 4);
        window.frameProbe.nullNames = [];
        return window.frameProbe.times;
      }, [ms, Math.min(opts.frames, 5), names]), reopen);
      result.without[ms][names.join('+')] = median(times);
    }
  }
}

// Firefox's round: what fails twice in a round loses the rest of that round
// (the rows then hold fewer rounds' frames, and say so); the next round starts
// a new Firefox. One that cannot be started twice over is missing from then on.
async function firefoxRound(state, base, round) {
  const missing = (text) => {
    state.result.missing.push(text);
    tell(state.probe || { name: 'firefox', result: state.result }, text);
  };
  if (state.gone) {
    missing(`round ${round + 1}: not run (${state.gone})`);
    return;
  }
  const reopen = () => openFirefoxProbe(base, state.result);
  if (!state.probe) {
    const none = { name: 'firefox', engine: 'firefox', result: state.result, close: async () => {} };
    try {
      state.probe = await attempt(none, `round ${round + 1}, starting Firefox`, reopen, reopen);
    } catch (e) {
      state.gone = firstLine(e);
      missing(`round ${round + 1}: Firefox could not be started (${state.gone}); its rows are missing from here on`);
      return;
    }
  }
  try {
    await measureRound(state.probe, round, reopen);
  } catch (e) {
    missing(`round ${round + 1}: ${firstLine(e)}; the rest of this round is missing`);
    await state.probe.close();
    state.probe = null;
  }
}

async function main() {
  const report = { cores: opts.cores, frames: opts.frames, rounds: opts.rounds, times: opts.times,
                   lightTimes: opts.lightTimes, loadAverage: { start: os.loadavg() },
                   native: { times: {} }, web: {}, startup: {} };
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const probes = [];
  let firefox = null;
  try {
    const chromiumNames = opts.rasterisers.filter((n) => rasterisers[n].engine === 'chromium');
    if (chromiumNames.length) {
      const playwright = loadPackage('playwright-core');
      if (!playwright) {
        console.error('run_frame_bench: no playwright-core (scripts/setup installs it into node_modules)');
        process.exit(1);
      }
      for (const name of chromiumNames) probes.push(await openChromiumProbe(playwright.chromium, base, name));
    }
    if (opts.rasterisers.includes('firefox')) firefox = { result: emptyResult('firefox'), probe: null, gone: null };
    for (let round = 0; round < opts.rounds; ++round) {
      const native = runNative();
      report.native.renderer = native.renderer;
      for (const r of native.results) add(report.native.times, `${r.timeMs}/${r.mode}`, r.times);
      for (const name of opts.rasterisers) {
        if (name === 'firefox') await firefoxRound(firefox, base, round);
        else await measureRound(probes.find((p) => p.name === name), round, null);
      }
      process.stderr.write(`round ${round + 1} of ${opts.rounds} done (load average ${os.loadavg()[0].toFixed(1)})\n`);
    }
    report.loadAverage.end = os.loadavg();
    if (firefox) {
      if (firefox.probe && firefox.probe.errors.length) firefox.result.pageErrors = firefox.probe.errors;
      if (firefox.probe) await firefox.probe.close();
      firefox.probe = null;
      if (firefox.gone) firefox.result.gone = firefox.gone;
    }
    for (const probe of probes) {
      if (probe.errors.length) probe.result.pageErrors = probe.errors;
      await probe.page.close();
      // The page as it is (no ?alpha variant of it).
      if (!rasterisers[probe.name].query && opts.startupRuns > 0) {
        report.startup[probe.name] = await measureStartup(probe.browser, base);
      }
    }
    for (const name of opts.rasterisers) {
      report.web[name] = name === 'firefox' ? firefox.result : probes.find((p) => p.name === name).result;
    }
  } finally {
    for (const probe of probes) await probe.browser.close();
    if (firefox && firefox.probe) await firefox.probe.close();
    endStarted();
    server.close();
  }
  report.transfer = transferSizes(path.join(webDir, 'site'));
  printReport(report);
  if (opts.json) fs.writeFileSync(opts.json, JSON.stringify(report, null, 1));
}

// Load to start card (the page's "invite-card" mark, from navigation start)
// and click to first frame ("invite-start" to "invite-first-frame"), each
// load in a fresh context (nothing cached).
async function measureStartup(browser, base) {
  const runs = [];
  for (let i = 0; i < opts.startupRuns; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    // The time of the second animation frame after the first frame's mark:
    // by then the browser has shown that frame.
    await page.addInitScript(() => {
      new PerformanceObserver((list) => {
        if (!list.getEntries().some((e) => e.name === 'invite-first-frame')) return;
        requestAnimationFrame(() => requestAnimationFrame(() => { window.inviteFirstShownMs = performance.now(); }));
      }).observe({ entryTypes: ['mark'] });
    });
    await page.goto(`${base}/site/index.html`);
    await page.waitForFunction(() => window.invite && window.invite.state === 'card', null, { timeout: 120000 });
    await page.mouse.click(256, 128);
    await page.waitForFunction(() => window.inviteFirstShownMs !== undefined, null, { timeout: 60000 });
    runs.push(await page.evaluate(() => {
      const at = (name) => performance.getEntriesByName(name)[0].startTime;
      return { loadToCardMs: at('invite-card'), clickToFirstFrameMs: at('invite-first-frame') - at('invite-start'),
               clickToFirstShownMs: window.inviteFirstShownMs - at('invite-start') };
    }));
    await context.close();
  }
  return { runs, loadToCardMs: median(runs.map((r) => r.loadToCardMs)),
           clickToFirstFrameMs: median(runs.map((r) => r.clickToFirstFrameMs)),
           clickToFirstShownMs: median(runs.map((r) => r.clickToFirstShownMs)) };
}

function transferSizes(dir) {
  const files = fs.readdirSync(dir).filter((f) => fs.statSync(path.join(dir, f)).isFile()).sort();
  const rows = files.map((f) => {
    const file = path.join(dir, f);
    const gz = execFileSync('sh', ['-c', 'gzip -9 -c "$1" | wc -c', 'sh', file], { encoding: 'utf8' });
    return { file: f, raw: fs.statSync(file).size, gzip: Number(gz.trim()) };
  });
  return { files: rows, raw: rows.reduce((a, r) => a + r.raw, 0), gzip: rows.reduce((a, r) => a + r.gzip, 0) };
}

function printReport(r) {
  const f = (x, d = 1) => (x === undefined || Number.isNaN(x) ? '-' : x.toFixed(d));
  const m = (side, key) => (side[key] && side[key].length ? median(side[key]) : NaN);
  const t = (ms) => (ms / 1000).toFixed(1).padStart(6);
  const coreCount = r.cores.split(',').reduce((n, part) => {
    const [a, b] = part.split('-').map(Number);
    return n + (b === undefined ? 1 : b - a + 1);
  }, 0);
  const wanted = r.frames * r.rounds;
  // A cell of a way that lost frames (Firefox's driver stalled): the median
  // of those it has and how many; "missing" where it has none.
  const cell = (w, key, d = 1) => {
    const n = w.times[key] ? w.times[key].length : 0;
    if (n === 0) return w.engine === 'firefox' ? 'missing' : '-';
    return f(median(w.times[key]), d) + (n < wanted && !key.endsWith('/cpu') ? ` (${n} fr)` : '');
  };
  const loads = (l) => (l ? l.map((x) => x.toFixed(1)).join(' ') : '-');
  console.log(`cores ${r.cores} (taskset -c, ${coreCount} cores; the machine has ${os.cpus().length}), ` +
              `${r.frames} frames x ${r.rounds} rounds per moment and way, medians of all frames; ` +
              `load average (1, 5, 15 min) ${loads(r.loadAverage.start)} at the start, ${loads(r.loadAverage.end)} at the end`);
  console.log(`native: the program's GL 1.1 on ${r.native.renderer}`);
  for (const [name, w] of Object.entries(r.web)) {
    console.log('');
    console.log(`web (${name}): ${w.version || (w.engine === 'firefox' ? 'Firefox' : 'Chromium')}, ${w.renderer || 'renderer unknown'}` +
                (w.switches.length ? `, switches ${w.switches.join(' ')}` : '') +
                (w.query ? `, page ${w.query}` : ''));
    for (const text of w.events) console.log(`  ${text}`);
    console.log('time s | native ms/frame | web ms/frame | web/native | native issue ms | web main-thread ms | ' +
                'of it wasm+glue | main-thread CPU | WebGL calls | draws | vertices');
    for (const ms of [...r.times, ...r.lightTimes]) {
      const nw = m(r.native.times, `${ms}/whole`), ww = m(w.times, `${ms}/whole`);
      const c = w.calls[ms];
      const calls = c ? Object.values(c).reduce((a, b) => a + b, 0) : NaN;
      const draws = c ? (c.drawArrays || 0) + (c.drawElements || 0) : NaN;
      console.log([t(ms), f(nw).padStart(15), cell(w, `${ms}/whole`).padStart(12), f(ww / nw, 2).padStart(10),
                   f(m(r.native.times, `${ms}/issue`)).padStart(15), cell(w, `${ms}/issue`, 2).padStart(18),
                   cell(w, `${ms}/null`, 2).padStart(15), f(m(w.times, `${ms}/issue/cpu`), 2).padStart(15),
                   f(calls, 0).padStart(11), f(draws, 0).padStart(5),
                   (w.layer[ms] ? f(w.layer[ms].vertices, 0) : '-').padStart(8)].join(' | '));
    }
    console.log(`web ms/frame with some WebGL calls made into nothing (median of ${Math.min(r.frames, 5)} frames, round 1):`);
    console.log(`  time s |   all | ${withoutSets.map((n) => 'without ' + n.join('+')).join(' | ')}`);
    for (const ms of r.times) {
      const wo = w.without[ms] || {};
      console.log(`  ${t(ms)} | ${f(m(w.times, `${ms}/whole`)).padStart(5)} | ` +
                  withoutSets.map((n) => f(wo[n.join('+')]).padStart(9 + n.join('+').length)).join(' | '));
    }
    console.log('one frame with each draw, clear and copy timed alone (the drawing waited for around it), ' +
                'by call: count, ms in all');
    for (const ms of r.times) {
      const by = {};
      for (const p of w.profile[ms] || []) {
        const key = p.call.replace(/ \d+ vertices/, (v) => (Number(v.split(' ')[1]) >= 6 ? ' >=6 vertices' : ' <6 vertices'));
        by[key] = by[key] || { n: 0, ms: 0 };
        by[key].n += 1;
        by[key].ms += p.ms;
      }
      const all = Object.values(by).reduce((a, b) => a + b.ms, 0);
      const rows = Object.entries(by).sort((a, b) => b[1].ms - a[1].ms).map(([k, v]) => `${k}: ${v.n}, ${f(v.ms)}`);
      const top = [...(w.profile[ms] || [])].sort((a, b) => b.ms - a.ms).slice(0, 3).map((p) => `${p.call} ${f(p.ms)}`);
      console.log(`  ${t(ms)} | ${f(all)} ms: ${rows.join('; ')}`);
      console.log(`         | dearest: ${top.join('; ')}`);
    }
    if (w.pageErrors) console.log(`  page errors: ${w.pageErrors.join('; ')}`);
    const s = r.startup[name];
    if (!s) continue;
    console.log(`start-up over ${s.runs.length} loads (median): load to start card ${f(s.loadToCardMs, 0)} ms; ` +
                `click to first frame given ${f(s.clickToFirstFrameMs, 0)} ms, shown ${f(s.clickToFirstShownMs, 0)} ms`);
    console.log(`  runs (card/given/shown): ${s.runs.map((x) => `${f(x.loadToCardMs, 0)}/${f(x.clickToFirstFrameMs, 0)}/` +
                `${f(x.clickToFirstShownMs, 0)}`).join(' ')}`);
  }
  const first = Object.values(r.web).find((w) => Object.keys(w.calls).length);
  if (first) {
    console.log('');
    console.log('WebGL calls per frame by name (one frame, counted by wrappers on the context):');
    for (const ms of [...r.times, ...r.lightTimes]) {
      const top = Object.entries(first.calls[ms] || {}).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v}`);
      console.log(`  ${(ms / 1000).toFixed(1)} s: ${top.join(', ')}`);
    }
  }

  // Every way side by side: the whole frame (ms, web/native).
  const ways = Object.entries(r.web);
  const header = (first) => `${first} | native llvmpipe | ${ways.map(([n]) => n).join(' | ')}`;
  const ratio = (w, ms) => {
    const nw = m(r.native.times, `${ms}/whole`), ww = m(w.times, `${ms}/whole`);
    return Number.isNaN(ww) ? cell(w, `${ms}/whole`) : `${cell(w, `${ms}/whole`)} (${f(ww / nw, 2)})`;
  };
  if (r.times.length) {
    console.log('');
    console.log('the heavy moments, whole frame ms (web/native):');
    console.log(header('time s'));
    for (const ms of r.times) {
      console.log(`${t(ms)} | ${f(m(r.native.times, `${ms}/whole`))} | ${ways.map(([, w]) => ratio(w, ms)).join(' | ')}`);
    }
  }
  // The light scenes against the display's rate: the median frame, and the
  // share of all frames drawn within one refresh.
  if (r.lightTimes.length) {
    const within = (times) => (times && times.length
      ? `${Math.round(100 * times.filter((x) => x <= FRAME_BUDGET_MS).length / times.length)} %` : '');
    const rate = (times) => {
      if (!times || !times.length) return null;
      const med = median(times);
      return `${f(med)} ${med <= FRAME_BUDGET_MS ? 'yes' : 'no'} ${within(times)}`;
    };
    console.log('');
    console.log(`the light scenes at the display's rate (${DISPLAY_RATE_HZ} Hz: ${FRAME_BUDGET_MS.toFixed(1)} ms a frame): ` +
                'whole frame ms (median), "yes" where it is within one refresh, and the share of all frames that are');
    console.log(`${header('time s | scene')} | web main-thread ms (${ways.map(([n]) => n).join(', ')})`);
    for (const ms of r.lightTimes) {
      const native = rate(r.native.times[`${ms}/whole`]) || '-';
      const web = ways.map(([, w]) => {
        const x = rate(w.times[`${ms}/whole`]);
        if (!x) return w.engine === 'firefox' ? 'missing' : '-';
        const n = w.times[`${ms}/whole`].length;
        return n < wanted ? `${x} (${n} fr)` : x;
      });
      const issue = ways.map(([, w]) => f(m(w.times, `${ms}/issue`), 2)).join(', ');
      console.log(`${t(ms)} | ${lightScenes[ms] || ''} | ${native} | ${web.join(' | ')} | ${issue}`);
    }
    console.log('(the frames are drawn back to back in one task of the page: the browser\'s compositing of the ' +
                'canvas to the screen is not in them)');
  }
  for (const [name, w] of ways) {
    if (!w.missing.length && !w.gone) continue;
    console.log(`${name}: ${w.gone ? `could not be run (${w.gone}); ` : ''}missing: ${w.missing.join('; ')}`);
  }

  console.log('');
  console.log('native ms/frame, web ms/frame: the frame\'s calls and a one-pixel read that waits for the frame drawn;');
  console.log('issue / main-thread: the frame\'s calls alone, started with nothing left to draw (in the browser:');
  console.log('the program\'s drawing code and the gl11 layer in wasm, Emscripten\'s GL glue and the WebGL calls on');
  console.log('the page\'s thread; rasterising is in the GPU process); wasm+glue: the same with the WebGL calls made');
  console.log('into nothing. main-thread CPU: the page thread\'s CPU time (DevTools\' ThreadTime, Chromium only) over');
  console.log('the issue run, per frame drawn (its one-pixel reads included). "(N fr)": a way that has only N of the');
  console.log('frames (Firefox\'s driver stalled; see its lines); "missing": none. Card: the "invite-card" mark from');
  console.log('navigation start; given: "invite-start" to "invite-first-frame"; shown: "invite-start" to the second');
  console.log('animation frame after it (Chromium only).');
  console.log('');
  console.log(`page transfer (build-web/site): ${r.transfer.raw} bytes raw, ${r.transfer.gzip} gzip -9`);
  for (const x of r.transfer.files) console.log(`  ${x.file.padEnd(18)} ${String(x.raw).padStart(9)} ${String(x.gzip).padStart(9)}`);
}

main().catch((e) => { console.error(`run_frame_bench: ${e.stack || e}`); process.exit(1); });
