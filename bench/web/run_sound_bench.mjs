#!/usr/bin/env node
// The browser's sound heard at a sink, in both engines, from each start time,
// on one core and on two: tests/web/sound/listen.mjs run for each, its figures
// gathered into one table. It reports and never passes or fails on them.
//
//   node bench/web/run_sound_bench.mjs [--site DIR] [--engines chromium,firefox]
//        [--starts 0,19.8,40,62] [--cores 1,2] [--play SECONDS] [--json FILE]
//
// --play (default 6 s) is how long each start plays before Escape; a whole
// play is --starts 0 --play 98.
import { spawnSync } from 'node:child_process';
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
const starts = option('--starts', '0,19.8,40,62');
const coreCounts = option('--cores', '1,2').split(',').map(Number);
const play = option('--play', '6');
const jsonOut = option('--json', '');

const work = mkdtempSync(join(tmpdir(), 'invite-sound-bench-'));
const rows = [];
try {
  for (const cores of coreCounts) {
    for (const engine of engines) {
      const out = join(work, `${engine}-${cores}.json`);
      const run = spawnSync(process.execPath, [join(root, 'tests/web/sound/listen.mjs'), '--site', site,
        '--capture', join(root, 'build/invite-capture'), '--soundtrack', join(root, 'build/data-win32/data6.dat'),
        '--start', starts, '--play', play, '--cores', String(cores), '--json', out],
      { encoding: 'utf8', env: { ...process.env, INVITE_ENGINE: engine } });
      process.stdout.write(run.stdout.split('\n').filter((l) => /^(FAIL|SKIPPED|note|ok)/.test(l)).map((l) => `${engine} ${cores}: ${l}\n`).join(''));
      try {
        rows.push(...JSON.parse(readFileSync(out, 'utf8')).map((r) => ({ ...r, coreCount: cores })));
      } catch {
        rows.push({ engine, coreCount: cores, failed: run.status });
      }
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log('\n| engine | cores | start s | gaps at the sink | their total ms | worklet underrun ms | click to first sound ms | farewell worst dB | late |');
console.log('|---|--:|--:|--:|--:|--:|--:|--:|---|');
for (const r of rows) {
  console.log(`| ${r.engine} | ${r.coreCount} | ${r.start ?? '-'} | ${r.gaps ?? '-'} | ${r.gapTotalMs ?? '-'} | ${r.workletGapMs ?? '-'} | ` +
    `${r.clickToSoundMs ?? '-'} | ${r.farewellWorstDb ?? '-'} | ${r.joinedLate ? 'yes' : ''} |`);
}
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(rows, null, 1));
