#!/usr/bin/env node
// The browser's sound heard at a sink, in both engines, from each start time,
// on one core and on two: tests/web/sound/listen.mjs run for each case, its
// figures gathered into one table. It reports and never passes or fails on them.
//
//   node bench/web/run_sound_bench.mjs [--site DIR] [--engines chromium,firefox]
//        [--starts 0,19.8,40,62] [--cores 1,2] [--play SECONDS] [--case-timeout SECONDS]
//        [--json FILE]
//
// --play (default 6 s) is how long each start plays before Escape; a whole
// play is --starts 0 --play 98. Each case is a process of its own, ended
// after --case-timeout (default 240 s): Firefox's driver now and then stops
// answering for minutes on a busy core. A case that gave no figures (ended,
// or its browser's driver stopped answering twice) is run once more, and the
// table says so; one whose checks failed keeps its figures and its lines.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const site = resolve(option('--site', join(root, 'build-web/site')));
const engines = option('--engines', 'chromium,firefox').split(',');
const starts = option('--starts', '0,19.8,40,62').split(',');
const coreCounts = option('--cores', '1,2').split(',').map(Number);
const play = option('--play', '6');
const caseTimeoutMs = Number(option('--case-timeout', '240')) * 1000;
const jsonOut = option('--json', '');

// One case: listen.mjs's figures, or what went wrong.
function runCase(engine, cores, start, out) {
  return new Promise((done) => {
    const child = spawn(process.execPath, [join(root, 'tests/web/sound/listen.mjs'), '--site', site,
      '--capture', join(root, 'build/invite-capture'), '--soundtrack', join(root, 'build/data-win32/data6.dat'),
      '--start', start, '--play', play, '--cores', String(cores), '--json', out],
    { env: { ...process.env, INVITE_ENGINE: engine }, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let text = '';
    child.stdout.on('data', (d) => { text += d; });
    child.stderr.on('data', (d) => { text += d; });
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      // The case's own process group: its browser, display and sound server.
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
      setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }, 5000);
    }, caseTimeoutMs);
    child.on('exit', (status) => {
      clearTimeout(timer);
      let figures = null;
      try {
        figures = JSON.parse(readFileSync(out, 'utf8'))[0] || null;
      } catch { /* none */ }
      const lines = text.split('\n').filter((l) => /^(FAIL|SKIPPED|note)/.test(l));
      done({ status, timedOut, figures, lines });
    });
  });
}

const work = mkdtempSync(join(tmpdir(), 'invite-sound-bench-'));
const rows = [];
try {
  for (const cores of coreCounts) {
    for (const engine of engines) {
      for (const start of starts) {
        let tries = 0, result;
        do {
          ++tries;
          const out = join(work, `${engine}-${cores}-${start}-${tries}.json`);
          result = await runCase(engine, cores, start, out);
          const how = result.timedOut ? `ended after ${caseTimeoutMs / 1000} s` : `exit ${result.status}`;
          console.log(`${engine} ${cores} core(s) from ${start} s, try ${tries}: ${how}`);
          for (const l of result.lines) console.log(`  ${l}`);
        } while (tries < 2 && (result.timedOut || !result.figures));
        rows.push({ engine, coreCount: cores, start: Number(start), tries, ...(result.figures || {}),
          failed: result.timedOut ? 'ended' : result.status !== 0 ? `exit ${result.status}` : '' });
      }
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log('\n| engine | cores | start s | gaps at the sink | their total ms | worklet underrun ms | click to first sound ms | clock error mean / worst ms | farewell worst dB | late | tries |');
console.log('|---|--:|--:|--:|--:|--:|--:|--:|--:|---|--:|');
const v = (x) => (x === undefined || x === null ? '-' : x);
for (const r of rows) {
  console.log(`| ${r.engine} | ${r.coreCount} | ${r.start} | ${v(r.gaps)} | ${v(r.gapTotalMs)} | ${v(r.workletGapMs)} | ` +
    `${v(r.clickToSoundMs)} | ${r.clockMeanMs === undefined ? '-' : `${r.clockMeanMs} / ${r.clockWorstMs}`} | ` +
    `${v(r.farewellWorstDb)} | ${r.joinedLate ? 'yes' : ''} | ${r.tries}${r.failed ? ` (${r.failed})` : ''} |`);
}
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(rows, null, 1));
