#!/usr/bin/env node
// The browser's sound as a listener hears it: played to a PulseAudio null
// sink of the test's own, the browser headful on a virtual display, in the
// engine of $INVITE_ENGINE (chromium or firefox).
//
//   node tests/web/sound/listen.mjs [--site DIR] [--capture PATH]
//        [--soundtrack FILE] [--start S[,S...]] [--play SECONDS] [--cores N]
//        [--strict-gaps] [--json FILE] [--keep DIR]
//   node tests/web/sound/listen.mjs --silent suspended|no-server [--site DIR]
//
// Each start time: the page loaded at ?t=S&record, its start card clicked,
// PLAY seconds of the demo, Escape, the ended state. Measured at the sink:
//   - click to first sound (goal: within 150 ms): from the sink's frame at
//     the speaker at the moment of the page's pointerdown (the sink's play
//     line, tests/web/sound/sound_server.mjs) to the first sound there;
//   - the clock's error: each reading the page was given (invite.heardMs,
//     at its moment) against the soundtrack's moment at the speaker then;
//   - silent stretches of 3 ms or more from the first sound to Escape (gaps;
//     failures with --strict-gaps, else noted, as the worklet's own record
//     says why);
//   - the music heard against invite-capture --sound-only of the same
//     stretch: aligned by cross-correlation, each 0.5 s of it matched again
//     within a few ms (correlation at least 0.9);
//   - the farewell: found in the sink by cross-correlation with the engine's
//     offline farewell begun on the soundtrack frame where the browser's
//     began (as the worklet's record says), its level per 10 ms within 1 dB.
// --silent: the sound forced not to run (suspended: a context whose resume
// never runs it; no-server: no sound server at all, which in Firefox leaves
// the context suspended): the page says it plays silent, the demo time
// follows the wall clock within 5 %, and Escape gives the farewell's length
// and the ended state.
// --cores N runs it all (browser, display, sound server) on N of the cores
// this process may use (taskset). Exit 0 passed, 1 failed, 77 skipped.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  ENGINE, STEP_TIMEOUT_MS, anyFailed, check, fail, finish, launchBrowser, openPage, requireWebgl2, serve, showsText,
  skip, skipPart, waitFor, waitForState,
} from '../browser.mjs';
import { nativeSound } from './native_sound.mjs';
import { align, levels, writeWav } from './sound_measures.mjs';
import { epochMs, startSoundServer } from './sound_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const rate = 44100;

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// ---- on N cores --------------------------------------------------------------

const cores = Number(option('--cores', '0'));
if (cores > 0 && !process.env.INVITE_LISTEN_PINNED) {
  const mine = spawnSync('taskset', ['-pc', String(process.pid)], { encoding: 'utf8' });
  const list = (mine.stdout.split(':')[1] || '').trim().split(',').flatMap((part) => {
    const [a, b] = part.split('-').map(Number);
    return Number.isFinite(b) ? Array.from({ length: b - a + 1 }, (_, k) => a + k) : [a];
  }).filter(Number.isFinite);
  if (list.length < cores) skip(`${cores} cores asked for, this process may use ${list.length}`);
  const pinned = list.slice(0, cores).join(',');
  const run = spawnSync('taskset', ['-c', pinned, process.execPath, ...process.argv.slice(1)],
    { stdio: 'inherit', env: { ...process.env, INVITE_LISTEN_PINNED: pinned } });
  process.exit(run.status ?? 1);
}
const pinnedTo = process.env.INVITE_LISTEN_PINNED || 'any';

const site = resolve(option('--site', join(root, 'build-web/site')));
const capture = resolve(option('--capture', join(root, 'build/invite-capture')));
const soundtrack = resolve(option('--soundtrack', join(root, 'build/data-win32/data6.dat')));
const starts = option('--start', '19.8').split(',').map(Number);
const playS = Number(option('--play', '4'));
const silent = option('--silent', '');
const strictGaps = process.argv.includes('--strict-gaps');
const jsonOut = option('--json', '');
const keep = option('--keep', '');
if (silent && !['suspended', 'no-server'].includes(silent)) {
  console.log('--silent suspended or --silent no-server');
  process.exit(2);
}
if (!silent) {
  if (!existsSync(capture)) skip(`no ${capture} (scripts/build makes it)`);
  if (!existsSync(soundtrack)) skip(`no ${soundtrack} (scripts/build makes it)`);
}

const work = keep ? (mkdirSync(keep, { recursive: true }), resolve(keep)) : mkdtempSync(join(tmpdir(), 'invite-listen-'));
process.on('exit', () => { if (!keep) rmSync(work, { recursive: true, force: true }); });

// ---- measures at the sink ----------------------------------------------------

const loud = (s, i) => Math.abs(s[2 * i]) > 64 || Math.abs(s[2 * i + 1]) > 64;
const quiet = (s, i) => Math.abs(s[2 * i]) <= 2 && Math.abs(s[2 * i + 1]) <= 2;

// Runs of near-silence of at least minFrames in frames [from, to).
function silentStretches(s, from, to, minFrames) {
  const runs = [];
  let start = -1;
  for (let i = from; i <= to; ++i) {
    if (i < to && quiet(s, i)) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (i - start >= minFrames) runs.push([start, i - start]);
      start = -1;
    }
  }
  return runs;
}

// Normalised correlation of the left channels, a[ai..] against b[bi..].
function correlation(a, ai, b, bi, frames) {
  let ab = 0, aa = 0, bb = 0;
  for (let k = 0; k < frames; ++k) {
    const x = a[2 * (ai + k)], y = b[2 * (bi + k)];
    ab += x * y; aa += x * x; bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / Math.sqrt(aa * bb) : 0;
}

// The offset d in [lo, hi] where a[ai + d ..] best matches b[bi ..].
function bestOffset(a, ai, b, bi, frames, lo, hi) {
  let best = -2, at = lo;
  for (let d = lo; d <= hi; ++d) {
    if (ai + d < 0 || ai + d + frames > a.length / 2) continue;
    const c = correlation(a, ai + d, b, bi, frames);
    if (c > best) { best = c; at = d; }
  }
  return { offset: at, correlation: best };
}

const ms = (frames) => (frames * 1000) / rate;

// Waits until fn(arg) holds in the page, tried every 50 ms (not at each
// animation frame: a wait on those is one long call to the browser's driver,
// which Firefox's now and then leaves unanswered on a busy core); false when
// it did not hold in time.
const waitEvery = (page, fn, arg, timeout) =>
  page.waitForFunction(fn, arg, { timeout, polling: 50 }).then(() => true, () => false);

// ---- one start time, heard ---------------------------------------------------

async function listen(startS, native, sound, httpSite) {
  const figures = { engine: ENGINE, start: startS, cores: pinnedTo };
  const browser = await launchBrowser({ headful: true, env: sound.env });
  let page;
  try {
    await requireWebgl2(browser);
    page = await openPage(browser, httpSite, `t=${startS}&record`);
    if (!await waitForState(page, 'card')) return figures;
    // Where the farewell begins: the frames handed to the worklet when the
    // page's state turns to farewell (the program sets it as it starts the
    // farewell, before any block is mixed again).
    await page.evaluate(() => {
      new MutationObserver(() => {
        if (document.documentElement.dataset.state === 'farewell' && window.farewellSent === undefined)
          window.farewellSent = !window.inviteSound ? -1
            : window.inviteSound.cutAt !== undefined ? window.inviteSound.cutAt : window.inviteSound.sent;
      }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-state'] });
    });
    // The page's moments on the system's clock (Date.now() beside
    // performance.now()), the gesture's moment, and each clock reading the
    // page is given, with its moment.
    await page.evaluate(() => {
      window.__epochPairs = [];
      setInterval(() => window.__epochPairs.push(Date.now() - performance.now()), 4);
      window.__gestureAt = null;
      window.addEventListener('pointerdown', (e) => { if (window.__gestureAt === null) window.__gestureAt = performance.now(); }, true);
      window.__clockLog = [];
      const inv = window.invite;
      let heardMs = inv.heardMs;
      Object.defineProperty(inv, 'heardMs', {
        configurable: true, enumerable: true, get: () => heardMs,
        set: (v) => {
          heardMs = v;
          const c = window.Module && window.Module.inviteAudioContext;
          window.__clockLog.push([performance.now(), v, c ? c.currentTime : 0, c ? c.outputLatency || 0 : 0]);
        },
      });
    });
    const recorder = sound.record();
    await new Promise((r) => setTimeout(r, 300));   // the recorder under way
    const clickFrame = recorder.frames();
    // Not waited for (see Escape below): the page's state says it came.
    page.mouse.click(256, 128).catch(() => {});
    if (!await waitForState(page, 'playing', 60_000)) { await recorder.stop(); return figures; }
    const untilMs = (startS + playS) * 1000;
    const played = await waitEvery(page, (t) => window.invite && window.invite.lastFrameMs >= t, untilMs,
      (playS + 60) * 1000);
    const escapeFrame = recorder.frames();
    // Firefox's driver may not answer an input action for minutes while the
    // page is busy: Escape is a key event the page's own script sends, and
    // the driver's key only if that was not taken; the page's end is what is
    // waited for.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) {
        const e = new KeyboardEvent(type, { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true });
        Object.defineProperty(e, 'keyCode', { get: () => 27 });
        Object.defineProperty(e, 'which', { get: () => 27 });
        (document.activeElement || document.body).dispatchEvent(e);
      }
    });
    if (!await waitEvery(page, () => ['farewell', 'ended'].includes(document.documentElement.dataset.state), null, 3000))
      page.keyboard.press('Escape').catch(() => {});
    const ended = await waitForState(page, 'ended', 20_000);
    await new Promise((r) => setTimeout(r, 400));   // the end of the farewell through the sink
    const heard = await recorder.stop();
    const page_ = await page.evaluate(() => ({
      sent: window.farewellSent, sound: window.invite.sound, reason: window.invite.silentReason || '',
      joinedAtMs: window.invite.soundJoinedAtMs, cuts: window.inviteSound ? window.inviteSound.cuts || [] : [],
      underruns: window.inviteSound ? window.inviteSound.underruns : -1,
      starts: window.inviteSound ? window.inviteSound.starts : [],
      lengths: window.inviteSound ? window.inviteSound.chunks.map((c) => c.length / 2) : [],
      gestureAt: window.__gestureAt, clockLog: window.__clockLog,
      pageToEpoch: window.__epochPairs.reduce((t, d) => t + d, 0) / window.__epochPairs.length + 0.5,
    }));
    if (!played || !ended) fail(`from ${startS} s: the demo did not play ${playS} s and end`);
    writeWav(join(work, `heard-${ENGINE}-${startS}.wav`), rate, heard);
    if (!check(page_.sound !== 'silent', `from ${startS} s the page played silent: ${page_.reason}`)) return figures;

    // The worklet's own record: the silence it played for want of blocks
    // after its first block (a main thread held up longer than its queue).
    let workletGap = 0;
    page_.starts.forEach(([, before, after], j) => { if (after - before !== page_.lengths[j] && before > 0) workletGap += page_.lengths[j]; });
    figures.workletUnderruns = page_.underruns;
    figures.workletGapMs = +ms(workletGap).toFixed(1);
    // The mixer kept ahead of the worklet however long the frames took.
    check(workletGap === 0, `from ${startS} s the worklet played ${figures.workletGapMs} ms of silence for want of blocks ` +
      `(${page_.underruns} quanta short)`);

    const frames = heard.length / 2;
    let first = clickFrame;
    while (first < frames && !loud(heard, first)) ++first;
    if (!check(first < escapeFrame, `from ${startS} s nothing was heard before Escape`)) return figures;
    // From the sink's frame at the speaker when the page had the gesture;
    // else (no moment) from the recording's length when the click was sent,
    // known only to the recorder's pieces of some 30 ms.
    const gestureFrame = page_.gestureAt !== null ? recorder.speakerFrame(page_.gestureAt + page_.pageToEpoch) : NaN;
    // A recorder that had nothing yet when the click was sent cannot place it.
    figures.clickToSoundMs = Number.isFinite(gestureFrame) || clickFrame > 0
      ? +ms(first - (Number.isFinite(gestureFrame) ? gestureFrame : clickFrame)).toFixed(1) : null;
    if (process.env.INVITE_SOUND_DEBUG) console.log(`gesture frame ${gestureFrame}, click sent at ${clickFrame}, first sound ${first}`);
    figures.clickToSoundBy = Number.isFinite(gestureFrame) ? 'gesture' : 'recorder';
    if (process.env.INVITE_SOUND_DEBUG) {
      const rms = [];
      for (let f = clickFrame; f < Math.min(escapeFrame, clickFrame + 3 * rate); f += 441) {
        let e = 0;
        for (let k = 0; k < 441; ++k) e += heard[2 * (f + k)] ** 2;
        rms.push(Math.round(Math.sqrt(e / 441)));
      }
      console.log(`rms per 10 ms from the click: ${rms.join(' ')}`);
    }

    // The music: where in the native render the first sound heard is, then
    // every 0.5 s matched again near where it should be (a gap moves it on).
    const startMs = Math.round(startS * 1000);
    // Our frame p is soundtrack frame seekFrame + p; after a sound that
    // joined late (a context slow to run), from the frame it joined on.
    let seekFrame = Math.floor((startMs * rate) / 1000);
    figures.joinedLate = page_.sound === 'joined';
    if (figures.joinedLate) console.log(`note: from ${startS} s the page saw the sound late (${page_.reason})`);
    if (page_.joinedAtMs !== undefined) {
      const joinCut = page_.cuts[page_.cuts.length - 2];
      seekFrame = Math.floor((page_.joinedAtMs * rate) / 1000) - joinCut;
      console.log(`note: the sound was moved on to the demo's ${page_.joinedAtMs} ms`);
    }
    const nativePlayed = native.capture(['--start', `${startMs}ms`, '--end', `${startMs + Math.ceil(playS * 1000) + 3000}ms`],
      `native-${startS}.wav`);
    const firstNative = Math.ceil((startMs * rate) / 1000);   // the native render's frame 0, in the soundtrack
    // From 0.1 s after the first sound: a stream's start may stutter. A
    // sound moved on to the demo's time is measured from well after that.
    const from = page_.joinedAtMs === undefined ? first + Math.round(rate / 10)
      : Math.max(first + Math.round(rate / 10), escapeFrame - Math.round(rate * 1.5));
    const { lag } = align(nativePlayed, heard.subarray(2 * from, 2 * (from + 8192)),
      page_.joinedAtMs !== undefined ? Math.min(nativePlayed.length / 2 - 8192, 4 * rate) : rate);
    // heard[from + i] matches native[lag + i]: a sink frame is the native
    // render's frame plus shift.
    let shift = from - lag;
    // Near-silence of 3 ms or more from the first sound to Escape, where the
    // native render of the same moment has none of its own: a gap, which
    // puts what follows it later by its length.
    const minGap = Math.ceil(rate * 0.003);
    const stretches = silentStretches(heard, page_.joinedAtMs === undefined ? first : from, escapeFrame, minGap);
    const nativeQuiet = silentStretches(nativePlayed, 0, nativePlayed.length / 2, minGap);
    const gaps = [];
    let k = 0;
    // Those before frame; each moves what follows on, unless it came before
    // the alignment (which has it in shift already).
    const gapsBefore = (frame, aligned = true) => {
      for (; k < stretches.length && stretches[k][0] < frame; ++k) {
        const [at, n] = stretches[k];
        const q0 = at - shift + (aligned ? 0 : n);
        if (nativeQuiet.some(([q, qn]) => q <= q0 + 64 && q + qn >= q0 + Math.min(n, qn) - 64)) continue;
        gaps.push(stretches[k]);
        if (aligned) shift += n;
      }
    };
    const segment = Math.round(rate / 2);
    let worstCorrelation = 1, segments = 0;
    const shifts = [];   // [sink frame, shift from there on]
    gapsBefore(from, false);
    for (let at = from; at + segment < escapeFrame; at += segment) {
      gapsBefore(at);
      const n = at - shift;
      if (n + segment > nativePlayed.length / 2 || n < 0) break;
      const m = bestOffset(heard, at, nativePlayed, n, 2048, -2205, 2205);
      if (m.correlation > 0.9) shift += m.offset;
      shifts.push([at, shift]);
      worstCorrelation = Math.min(worstCorrelation, m.correlation);
      ++segments;
    }
    gapsBefore(escapeFrame);

    // The clock: each reading against the soundtrack's moment at the speaker
    // then, where the music was matched (not in a gap). The clock counts
    // whole ms.
    const errors = [];
    const settled = [];   // those from a second after the first sound
    const leads = [];
    for (const [at, heardMs, ct, latency] of page_.clockLog) {
      const f = recorder.speakerFrame(at + page_.pageToEpoch);
      if (!Number.isFinite(f) || shifts.length === 0 || f < shifts[0][0] || f >= escapeFrame) continue;
      if (gaps.some(([g, n]) => f >= g && f < g + n)) continue;
      let k = 0;
      while (k + 1 < shifts.length && shifts[k + 1][0] <= f) ++k;
      errors.push(heardMs - ((firstNative + f - shifts[k][1]) * 1000) / rate);
      if (process.env.INVITE_SOUND_DEBUG) {
        // How far the context had rendered past the speaker, against its stated latency.
        const p = firstNative + f - shifts[k][1] - seekFrame;
        const j = page_.starts.findIndex(([, before, after]) => p >= before && p < after);
        if (j >= 0) leads.push([((ct * rate - (page_.starts[j][0] + p - page_.starts[j][1])) * 1000) / rate, latency * 1000]);
      }
      if (f - first >= rate) settled.push(errors[errors.length - 1]);
    }
    if (process.env.INVITE_SOUND_DEBUG && leads.length)
      console.log(`rendered past the speaker (ms, the stated latency): ${leads.map(([d, l]) => `${d.toFixed(1)}/${l.toFixed(1)}`).join(' ')}`);
    if (process.env.INVITE_SOUND_DEBUG)
      console.log(`gesture ${page_.gestureAt} page to epoch ${page_.pageToEpoch}; clock errors: ${errors.map((e) => e.toFixed(1)).join(' ')}`);
    if (errors.length > 0) {
      figures.clockReadings = errors.length;
      figures.clockMeanMs = +(errors.reduce((t, e) => t + e, 0) / errors.length).toFixed(2);
      figures.clockWorstMs = +errors.reduce((w, e) => (Math.abs(e) > Math.abs(w) ? e : w), 0).toFixed(2);
      figures.clockWorstSettledMs = +settled.reduce((w, e) => (Math.abs(e) > Math.abs(w) ? e : w), 0).toFixed(2);
      console.log(`from ${startS} s the clock against the sound at the sink: ${errors.length} readings, ` +
        `mean ${figures.clockMeanMs} ms, worst ${figures.clockWorstMs} ms (${figures.clockWorstSettledMs} ms from a second after the first sound)`);
    }
    figures.musicCorrelation = +worstCorrelation.toFixed(4);
    check(segments > 0 && worstCorrelation >= 0.9,
      `from ${startS} s the music heard is not the soundtrack's: over ${segments} stretches of 0.5 s the worst correlation is ${worstCorrelation.toFixed(3)}`);

    figures.gaps = gaps.length;
    figures.gapTotalMs = +ms(gaps.reduce((t, [, n]) => t + n, 0)).toFixed(1);
    figures.gapsAtMs = gaps.slice(0, 6).map(([at, n]) => `${ms(at - first).toFixed(0)}+${ms(n).toFixed(1)}`);
    const gapText = `from ${startS} s: ${gaps.length} silent stretches of 3 ms or more at the sink, ${figures.gapTotalMs} ms in all` +
      (gaps.length ? ` (ms after the first sound + length: ${figures.gapsAtMs.join(', ')})` : '') +
      `; the worklet played ${figures.workletGapMs} ms of silence for want of blocks`;
    if (strictGaps) check(gaps.length === 0, gapText);
    else console.log(`${gaps.length === 0 ? 'ok' : 'note'}: ${gapText}`);

    // The farewell: the engine's offline one begun on the same soundtrack frame.
    if (check(page_.sent > 0, `from ${startS} s the worklet's record has no farewell`)) {
      const onset = seekFrame + page_.sent;
      const reference = native.farewell(seekFrame, onset, `farewell-${startS}.wav`);
      const windows = 50;
      // Where its first 60 ms are heard, near where the music says.
      const expected = onset - firstNative + shift;
      const m = bestOffset(heard, expected, reference, page_.sent, 2646, -Math.round(rate * 0.3), Math.round(rate * 0.3));
      const at = expected + m.offset;
      figures.farewellHeardAfterExpectedMs = +ms(m.offset).toFixed(1);
      const lh = levels(heard, rate, at, windows);
      const lr = levels(reference, rate, page_.sent, windows);
      let worst = 0, worstAt = 0, compared = 0;
      for (let w = 0; w < windows; ++w) {
        if (lh[w] < -60 && lr[w] < -60) continue;
        ++compared;
        const d = Math.abs(lh[w] - lr[w]);
        if (d > worst) { worst = d; worstAt = w; }
      }
      figures.farewellWorstDb = +worst.toFixed(3);
      check(m.correlation > 0.9 && compared > 20 && worst <= 1,
        `from ${startS} s the farewell heard (correlation ${m.correlation.toFixed(3)} with the offline one): ` +
        `${compared} windows of 10 ms, at most ${worst.toFixed(2)} dB apart ` +
        `(${worstAt * 10}-${worstAt * 10 + 10} ms: ${lh[worstAt].toFixed(2)} against ${lr[worstAt].toFixed(2)} dBFS)`);
    }
    console.log(`figures ${JSON.stringify(figures)}`);
    return figures;
  } finally {
    await browser.close().catch(() => {});
  }
}

// ---- the sound forced not to run ---------------------------------------------

// A context whose resume resolves and never runs it: what a browser with no
// sound output gives.
function suspendedContext() {
  const Context = window.AudioContext;
  if (!Context) return;
  Context.prototype.resume = function () { return Promise.resolve(); };
}

// The demo times drawn, with the page's moment each was first seen at.
function noteFrameTimes() {
  window.__frameTimes = [];
  let last = null;
  const look = () => {
    const t = window.invite && window.invite.lastFrameMs;
    if (t !== null && t !== undefined && t !== last) {
      window.__frameTimes.push([performance.now(), t]);
      last = t;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function playSilent(httpSite, sound) {
  const env = silent === 'no-server'
    ? { PULSE_SERVER: `unix:${join(work, 'no-such-server')}`, AUDIODEV: 'null' } : sound.env;
  const browser = await launchBrowser({ headful: true, env });
  try {
    await requireWebgl2(browser);
    const startS = 12;
    const page = await openPage(browser, httpSite, `t=${startS}`, silent === 'suspended' ? { initScript: suspendedContext } : {});
    if (!await waitForState(page, 'card')) return;
    await page.evaluate(noteFrameTimes);
    // Not waited for (see Escape below): the page's state says it came.
    page.mouse.click(256, 128).catch(() => {});
    if (!await waitForState(page, 'playing', 60_000)) return;
    if (!check(await waitFor(page, () => window.invite.sound === 'silent', null, 5_000),
      `with the sound ${silent}, the page never said it plays silent (sound: ${await page.evaluate(() => window.invite.sound)})`)) return;
    check(await showsText(page, 'without sound'), 'the page does not say it plays without sound');
    const playMs = 4000;
    const from = await page.evaluate(() => performance.now());
    await waitFor(page, (t) => performance.now() >= t, from + playMs, STEP_TIMEOUT_MS);
    const times = (await page.evaluate(() => window.__frameTimes)).filter(([at]) => at >= from);
    // The demo time against the page's clock: the slope of a straight line
    // through the frames drawn.
    const n = times.length;
    let slope = NaN;
    if (n >= 3) {
      const mx = times.reduce((s, [x]) => s + x, 0) / n, my = times.reduce((s, [, y]) => s + y, 0) / n;
      let sxy = 0, sxx = 0;
      for (const [x, y] of times) { sxy += (x - mx) * (y - my); sxx += (x - mx) ** 2; }
      slope = sxy / sxx;
    }
    console.log(`silent (${silent}): ${n} frames in ${playMs} ms, the demo time ran at ${slope.toFixed(4)} of the wall clock`);
    check(n >= 3 && Math.abs(slope - 1) <= 0.05, `with the sound ${silent}, the demo time ran at ${slope} of the wall clock (${n} frames)`);
    const escapeAt = await page.evaluate(() => performance.now());
    page.keyboard.press('Escape').catch(() => {});
    if (await waitForState(page, 'ended', 20_000)) {
      const endedAfter = (await page.evaluate(() => performance.now())) - escapeAt;
      // The farewell lasts 500 ms; the page is polled, so it is seen later.
      check(endedAfter >= 450, `with the sound ${silent}, the farewell ended ${endedAfter.toFixed(0)} ms after Escape, before its length`);
      console.log(`silent (${silent}): ended ${endedAfter.toFixed(0)} ms after Escape`);
    }
  } finally {
    await browser.close().catch(() => {});
  }
}

// ---- the run -----------------------------------------------------------------

// Firefox's driver (WebDriver BiDi) now and then stops answering a call for
// minutes on a busy machine while the page plays on: that start is played
// once more in a new browser, and says so. Where the driver does not answer
// that one either, the start is not heard: it is reported skipped with the
// reason (the whole test is, where no start was heard), never passed. What
// the page or the sink shows is never retried.
const driverHung = (error) =>
  ENGINE === 'firefox' && (error.name === 'ProtocolError' || /timed out/.test(String(error.message)));

async function listenOnceMore(startS, native, sound, httpSite) {
  try {
    return await listen(startS, native, sound, httpSite);
  } catch (error) {
    if (!driverHung(error)) throw error;
    console.log(`note: from ${startS} s the browser's driver stopped answering (${error.message}); played once more`);
  }
  try {
    return await listen(startS, native, sound, httpSite);
  } catch (error) {
    if (!driverHung(error)) throw error;
    skipPart(`from ${startS} s the browser's driver stopped answering twice (${String(error.message).split('\n')[0]}): that start was not heard`);
    return null;
  }
}

const httpSite = await serve(site);
const sound = silent === 'no-server' ? { env: {} } : await startSoundServer(work, rate);
if (sound.reason) skip(sound.reason);
const results = [];
let unheard = false;
try {
  if (silent) {
    await playSilent(httpSite, sound);
  } else {
    const native = nativeSound({ capture, soundtrack, work });
    for (const s of starts) {
      const heard = await listenOnceMore(s, native, sound, httpSite);
      if (heard) results.push(heard);
    }
    if (results.length === 0) unheard = true;
  }
} catch (error) {
  fail(`${error.stack || error}`);
} finally {
  await httpSite.close();
}
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(results, null, 1));
if (unheard && !anyFailed()) skip(`no start was heard: the browser's driver stopped answering at each (${starts.join(', ')} s)`);
finish();
