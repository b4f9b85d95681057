#!/usr/bin/env node
// The browser build's frame benchmark: the heaviest moments of the demo
// drawn by the native program on Mesa (build/bench/invite_frame_probe) and by
// the browser build in headless Chromium (build-web/bench/frame_probe.*),
// in one run, on the same cores (the whole run is pinned with taskset, the
// browser's processes and the native probe included), rounds interleaved
// so both sides see the same machine. Then the page's transfer size and its
// start-up (load to start card, click to first frame) over a few loads.
// It reports figures; it passes or fails on none of them.
//
//   node bench/web/run_frame_bench.mjs [--cores 2,3] [--frames 20] [--rounds 3]
//        [--times 19800,45000,50000,55000,62000] [--startup-runs 5] [--json FILE]
//        [--rasterisers swiftshader,llvmpipe] [--browser-arg ARG]...
// The browser side runs once per rasteriser named (see rasterisers below);
// --browser-arg adds a switch for chromium.
//
// Needs scripts/build (build/bench/invite_frame_probe), scripts/build --web
// (build-web/site, build-web/bench) and playwright-core (the project's
// node_modules, or a folder on NODE_PATH). The browser is $INVITE_CHROMIUM,
// else the chromium on PATH.
import { spawnSync, execFileSync } from 'node:child_process';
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
const llvmpipeSwitches = ['--headless=new', '--enable-gpu', '--use-angle=gl-egl', '--ignore-gpu-blocklist'];
const rasterisers = {
  swiftshader: { switches: [], query: '' },
  llvmpipe: { switches: llvmpipeSwitches, query: '' },
  'swiftshader-alpha': { switches: [], query: '?alpha' },
};

function parseArgs(argv) {
  const o = { cores: '2,3', frames: 10, rounds: 3, times: [19800, 45000, 50000, 55000, 62000], startupRuns: 5,
              json: null, browserArgs: [], rasterisers: ['swiftshader', 'llvmpipe'] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i], v = argv[i + 1];
    if (a === '--cores') { o.cores = v; ++i; }
    else if (a === '--frames') { o.frames = Number(v); ++i; }
    else if (a === '--rounds') { o.rounds = Number(v); ++i; }
    else if (a === '--times') { o.times = v.split(',').map(Number); ++i; }
    else if (a === '--startup-runs') { o.startupRuns = Number(v); ++i; }
    else if (a === '--json') { o.json = v; ++i; }
    else if (a === '--browser-arg') { o.browserArgs.push(v); ++i; }
    else if (a === '--rasterisers') { o.rasterisers = v.split(','); ++i; }
    else { console.error(`run_frame_bench: unknown option ${a}`); process.exit(2); }
  }
  if (!(o.frames > 0 && o.rounds > 0 && o.times.every(Number.isInteger) &&
        o.rasterisers.every((r) => Object.hasOwn(rasterisers, r)))) {
    console.error('run_frame_bench: --frames and --rounds must be positive, --times whole milliseconds, ' +
                  `--rasterisers some of ${Object.keys(rasterisers).join(', ')}`);
    process.exit(2);
  }
  return o;
}

const opts = parseArgs(process.argv.slice(2));

// The whole run on the chosen cores: the browser and the native probe are
// children of this process and inherit its affinity.
if (process.env.INVITE_FRAME_BENCH_PINNED !== opts.cores) {
  const r = spawnSync('taskset', ['-c', opts.cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit', env: { ...process.env, INVITE_FRAME_BENCH_PINNED: opts.cores } });
  process.exit(r.status === null ? 1 : r.status);
}

function loadPlaywright() {
  const places = [path.join(root, 'package.json'),
                  ...(process.env.NODE_PATH || '').split(':').filter(Boolean).map((p) => path.join(p, 'x.js'))];
  for (const place of places) {
    try { return createRequire(place)('playwright-core'); } catch (e) { /* the next place */ }
  }
  console.error('run_frame_bench: no playwright-core (scripts/setup installs it into node_modules)');
  process.exit(1);
}

function chromiumPath() {
  if (process.env.INVITE_CHROMIUM) return process.env.INVITE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  console.error('run_frame_bench: no chromium on PATH (scripts/setup installs it)');
  process.exit(1);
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
  const out = execFileSync(nativeProbe, ['--frames', String(opts.frames), '--times', opts.times.join(',')],
                           { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' },
                             maxBuffer: 64 << 20 });
  return JSON.parse(out);
}


async function openProbe(chromium, base, name) {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           ...rasterisers[name].switches, ...opts.browserArgs],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  // The page's main thread's CPU time (the DevTools protocol's ThreadTime).
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${base}/bench/frame_probe.html${rasterisers[name].query}`);
  await page.waitForFunction(() => window.frameProbe.state !== 'loading', null, { timeout: 120000 });
  const probe = await page.evaluate(() => ({ state: window.frameProbe.state, error: window.frameProbe.error,
                                             renderer: window.frameProbe.renderer }));
  if (probe.state !== 'ready') throw new Error(`the browser probe failed (${name}): ${probe.error} ${errors.join('; ')}`);
  return { name, browser, page, cdp, errors, result: { renderer: probe.renderer, chromium: browser.version(),
           switches: [...rasterisers[name].switches, ...opts.browserArgs], query: rasterisers[name].query, times: {}, calls: {}, layer: {}, without: {}, profile: {} } };
}

const add = (side, key, times) => { (side[key] = side[key] || []).push(...times); };

async function threadSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((x) => x.name === 'ThreadTime').value;
}

async function measureRound(probe, round) {
  const { page, cdp, result } = probe;
  for (const ms of opts.times) {
    for (const [mode, name] of [[0, 'whole'], [1, 'issue'], [2, 'null']]) {
      const cpu0 = await threadSeconds(cdp);
      const times = await page.evaluate(([t, n, m]) => {
        window.frameProbe.nullNames = [];
        window.Module._probeFrames(t, n, m);
        return window.frameProbe.times;
      }, [ms, opts.frames, mode]);
      // The run's frames, the three that settle it and its waits included.
      const cpuMs = (await threadSeconds(cdp) - cpu0) * 1000 / (opts.frames + 3);
      add(result.times, `${ms}/${name}`, times);
      add(result.times, `${ms}/${name}/cpu`, [cpuMs]);
    }
    if (round !== 0) continue;
    const counted = await page.evaluate((t) => {
      window.Module._probeFrames(t, 1, 3);
      return { calls: window.frameProbe.calls, layer: window.frameProbe.layer };
    }, ms);
    result.calls[ms] = counted.calls;
    result.layer[ms] = counted.layer;
    result.profile[ms] = await page.evaluate((t) => {
      window.Module._probeFrames(t, 1, 5);
      return window.frameProbe.profile;
    }, ms);
    // Where the whole frame's time goes: the frame again with some kinds of
    // call left out.
    result.without[ms] = {};
    for (const names of withoutSets) {
      const times = await page.evaluate(([t, n, list]) => {
        window.frameProbe.nullNames = list;
        window.Module._probeFrames(t, n, 4);
        window.frameProbe.nullNames = [];
        return window.frameProbe.times;
      }, [ms, Math.min(opts.frames, 5), names]);
      result.without[ms][names.join('+')] = median(times);
    }
  }
}

async function main() {
  const { chromium } = loadPlaywright();
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const report = { cores: opts.cores, frames: opts.frames, rounds: opts.rounds, times: opts.times,
                   native: { times: {} }, web: {}, startup: {} };
  const probes = [];
  try {
    for (const name of opts.rasterisers) probes.push(await openProbe(chromium, base, name));
    for (let round = 0; round < opts.rounds; ++round) {
      const native = runNative();
      report.native.renderer = native.renderer;
      for (const r of native.results) add(report.native.times, `${r.timeMs}/${r.mode}`, r.times);
      for (const probe of probes) await measureRound(probe, round);
      process.stderr.write(`round ${round + 1} of ${opts.rounds} done\n`);
    }
    for (const probe of probes) {
      if (probe.errors.length) probe.result.pageErrors = probe.errors;
      report.web[probe.name] = probe.result;
      await probe.page.close();
      // The page as it is (no ?alpha variant of it).
      if (!rasterisers[probe.name].query) report.startup[probe.name] = await measureStartup(probe.browser, base);
    }
  } finally {
    for (const probe of probes) await probe.browser.close();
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
  const m = (side, key) => (side[key] ? median(side[key]) : NaN);
  const t = (ms) => (ms / 1000).toFixed(1).padStart(6);
  const coreCount = r.cores.split(',').reduce((n, part) => {
    const [a, b] = part.split('-').map(Number);
    return n + (b === undefined ? 1 : b - a + 1);
  }, 0);
  console.log(`cores ${r.cores} (taskset -c, ${coreCount} cores; the machine has ${os.cpus().length}), ` +
              `${r.frames} frames x ${r.rounds} rounds per moment and way, medians of all frames`);
  console.log(`native: the program's GL 1.1 on ${r.native.renderer}`);
  for (const [name, w] of Object.entries(r.web)) {
    console.log('');
    console.log(`web (${name}): Chromium ${w.chromium} headless, ${w.renderer}` +
                (w.switches.length ? `, switches ${w.switches.join(' ')}` : '') +
                (w.query ? `, page ${w.query}` : ''));
    console.log('time s | native ms/frame | web ms/frame | web/native | native issue ms | web main-thread ms | ' +
                'of it wasm+glue | main-thread CPU | WebGL calls | draws | vertices');
    for (const ms of r.times) {
      const nw = m(r.native.times, `${ms}/whole`), ww = m(w.times, `${ms}/whole`);
      const c = w.calls[ms];
      const calls = c ? Object.values(c).reduce((a, b) => a + b, 0) : NaN;
      const draws = c ? (c.drawArrays || 0) + (c.drawElements || 0) : NaN;
      console.log([t(ms), f(nw).padStart(15), f(ww).padStart(12), f(ww / nw, 2).padStart(10),
                   f(m(r.native.times, `${ms}/issue`)).padStart(15), f(m(w.times, `${ms}/issue`), 2).padStart(18),
                   f(m(w.times, `${ms}/null`), 2).padStart(15), f(m(w.times, `${ms}/issue/cpu`), 2).padStart(15),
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
    const s = r.startup[name];
    if (!s) continue;
    console.log(`start-up over ${s.runs.length} loads (median): load to start card ${f(s.loadToCardMs, 0)} ms; ` +
                `click to first frame given ${f(s.clickToFirstFrameMs, 0)} ms, shown ${f(s.clickToFirstShownMs, 0)} ms`);
    console.log(`  runs (card/given/shown): ${s.runs.map((x) => `${f(x.loadToCardMs, 0)}/${f(x.clickToFirstFrameMs, 0)}/` +
                `${f(x.clickToFirstShownMs, 0)}`).join(' ')}`);
    if (w.pageErrors) console.log(`  page errors: ${w.pageErrors.join('; ')}`);
  }
  const first = Object.values(r.web)[0];
  if (first) {
    console.log('');
    console.log('WebGL calls per frame by name (one frame, counted by wrappers on the context):');
    for (const ms of r.times) {
      const top = Object.entries(first.calls[ms] || {}).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v}`);
      console.log(`  ${(ms / 1000).toFixed(1)} s: ${top.join(', ')}`);
    }
  }
  console.log('');
  console.log('native ms/frame, web ms/frame: the frame\'s calls and a one-pixel read that waits for the frame drawn;');
  console.log('issue / main-thread: the frame\'s calls alone, started with nothing left to draw (in the browser:');
  console.log('the program\'s drawing code and the gl11 layer in wasm, Emscripten\'s GL glue and the WebGL calls on');
  console.log('the page\'s thread; rasterising is in the GPU process); wasm+glue: the same with the WebGL calls made');
  console.log('into nothing. main-thread CPU: the page thread\'s CPU time (DevTools\' ThreadTime) over the issue');
  console.log('run, per frame drawn (its one-pixel reads included). Card: the "invite-card" mark from navigation start; given: "invite-start" to');
  console.log('"invite-first-frame"; shown: "invite-start" to the second animation frame after it.');
  console.log('');
  console.log(`page transfer (build-web/site): ${r.transfer.raw} bytes raw, ${r.transfer.gzip} gzip -9`);
  for (const x of r.transfer.files) console.log(`  ${x.file.padEnd(18)} ${String(x.raw).padStart(9)} ${String(x.gzip).padStart(9)}`);
}

main().catch((e) => { console.error(`run_frame_bench: ${e.stack || e}`); process.exit(1); });
