#!/usr/bin/env node
// The browser's sound against the native render of the same stretch.
//
//   node tests/web/sound/check_sound.mjs [--site DIR] [--capture PATH]
//        [--soundtrack FILE] [--start SECONDS] [--play SECONDS] [--keep DIR]
//        [--strict-gaps] [--at-sink] [--clock-within MS]
//
// Serves the site (default build-web/site, else the sound check page in
// build-web-sound/), opens it in the engine of $INVITE_ENGINE (headless
// chromium, or Firefox headful playing to a PulseAudio null sink) with ?t=START&record&
// autostart, lets it play, presses Escape, waits for the ended state, and
// takes the recording the sound worklet handed back (window.inviteSound).
// Then renders the same stretch natively with invite-capture --sound-only
// (the played part, and the farewell begun at the same moment with
// --with-exit) and measures:
//   - the played part: aligned by cross-correlation, SNR (goal >= 60 dB);
//   - the farewell: its level per 10 ms against the native one (within 1 dB),
//     and its pitch curve: where in the soundtrack each 10 ms of it reads,
//     against the falling rate it should have, for both renders;
//   - the clock: the demo clock read on each frame against the sound at the
//     speaker at that moment, when the page logs it (the sound check page
//     does; goal within 5 ms). Where the browser plays to our sound server
//     (Firefox; chromium with --at-sink, headful) the speaker is the sink's:
//     its play line, found from when its pieces reach our recorder, and the
//     sink's sound aligned with the worklet's record by cross-correlation;
//     the page's moments are put on the system's clock by its Date.now().
//     Else (headless chromium plays to a fake output) it is where the
//     context's output timestamp says.
// --clock-within: how far the clock may be from the sound at the sink
// (default 5 ms). A browser whose driver stops answering (Firefox's, on a
// busy machine) is given one more try, which the output says.
// Gaps in what was heard (underruns: the main thread held up longer than the
// worklet's queue lasts) are counted and placed; with --strict-gaps they fail.
// The sound as mixed (our frames without the gaps) is compared all the same.
// Exit status: 0 all goals met, 1 one missed, 77 skipped (no browser, no
// playwright-core, no site, no capture program), with the reason on one line.
import { existsSync, mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENGINE, launchBrowser } from '../browser.mjs';
import { align, levels, pitchCurve, readWav, snr, writeWav } from './sound_measures.mjs';
import { nativeSound } from './native_sound.mjs';
import { startSoundServer } from './sound_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const rate = 44100;

function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(77);
}
function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const site = resolve(
  option('--site', existsSync(join(root, 'build-web/site/index.html')) ? join(root, 'build-web/site') : join(root, 'build-web-sound')));
const capture = resolve(option('--capture', join(root, 'build/invite-capture')));
const startS = Number(option('--start', '20'));
const playS = Number(option('--play', '6'));
const keep = option('--keep', '');
// Gaps (the worklet's queue run dry) are failures only when asked: on a page
// whose frames take longer than the queue lasts they say how busy its main
// thread is; the sound as mixed is compared all the same.
const strictGaps = process.argv.includes('--strict-gaps');
// Chromium to the sink as well (headful on a virtual display); Firefox
// always plays to it.
const atSink = ENGINE === 'firefox' || process.argv.includes('--at-sink');
// How far the clock may be from the sound at the sink (the goal: 5 ms).
const clockWithinMs = Number(option('--clock-within', '5'));
// The soundtrack the browser build plays: the Windows build's Ogg Vorbis.
const soundtrack = resolve(option('--soundtrack', join(root, 'build/data-win32/data6.dat')));

if (!existsSync(join(site, 'index.html'))) skip(`no site at ${site} (scripts/build --web makes it)`);
if (!existsSync(capture)) skip(`no ${capture} (scripts/build makes it)`);
if (!existsSync(soundtrack)) skip(`no ${soundtrack} (scripts/build makes it)`);

const missing = [];   // what the page asked for and the site lacks
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = createServer((req, res) => {
  const path = join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!path.startsWith(site) || !existsSync(path)) {
    if (!req.url.startsWith('/favicon')) missing.push(req.url);
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
  res.end(readFileSync(path.endsWith('/') ? join(path, 'index.html') : path));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/index.html?t=${startS}&record&autostart`;

const work = keep ? (mkdirSync(keep, { recursive: true }), keep) : mkdtempSync(join(tmpdir(), 'invite-sound-'));
let failures = 0;
function verdict(ok, text) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
  if (!ok) ++failures;
  return ok;
}

// Where the worklet's record is in the sink's: for each 0.5 s of the
// record from its first sound, [record frame, sink frame less record frame],
// by correlation of the left channels (first searched over 10 s, then near
// the last: the sink's own stutters move it on). Empty when nothing matches.
function sinkLags(sink, record, rate) {
  const frames = record.length / 2, sinkFrames = sink.length / 2;
  const window = 2048;
  const match = (at, lo, hi) => {
    let best = -2, lag = lo;
    for (let d = lo; d <= hi; ++d) {
      if (at + d < 0 || at + d + window > sinkFrames) continue;
      let ab = 0, aa = 0, bb = 0;
      for (let k = 0; k < window; ++k) {
        const x = record[2 * (at + k)], y = sink[2 * (at + d + k)];
        ab += x * y; aa += x * x; bb += y * y;
      }
      const c = aa > 0 && bb > 0 ? ab / Math.sqrt(aa * bb) : 0;
      if (c > best) { best = c; lag = d; }
    }
    return { lag, correlation: best };
  };
  let first = 0;
  while (first < frames && Math.abs(record[2 * first]) < 256) ++first;
  let sinkFirst = 0;
  while (sinkFirst < sinkFrames && Math.abs(sink[2 * sinkFirst]) < 256) ++sinkFirst;
  const from = first + Math.round(rate / 10);
  if (from + window >= frames || sinkFirst >= sinkFrames) return [];
  const guess = sinkFirst - first;
  const start = match(from, guess - rate, guess + rate);
  if (start.correlation < 0.99) return [];
  const lags = [[0, start.lag]];
  for (let at = from + rate / 2; at + window < frames; at += rate / 2) {
    const m = match(at, lags[lags.length - 1][1] - 256, lags[lags.length - 1][1] + 256);
    if (m.correlation < 0.99) continue;   // near silence, or the farewell's end
    if (m.lag !== lags[lags.length - 1][1]) lags.push([at, m.lag]);
  }
  return lags;
}

let browser;
// Headless chromium plays to a fake output of its own; Firefox, headful,
// plays to a sound server of ours (without one its context never runs).
let env = {};
let sound = null;
if (atSink) {
  sound = await startSoundServer(work, rate);
  if (sound.reason) skip(sound.reason);
  env = sound.env;
}

async function check() {
  browser = await launchBrowser({ autoplay: true, headful: atSink, env });
  const recorder = sound ? sound.record() : null;
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.state === 'playing', null, { timeout: 120000 });
  // The page's moments on the system's clock: Date.now() beside performance.now().
  await page.evaluate(() => {
    window.__epochPairs = [];
    setInterval(() => window.__epochPairs.push(Date.now() - performance.now()), 4);
  });
  const untilMs = (startS + playS) * 1000;
  // The sound clock's reading, or the demo time of the last frame drawn.
  await page.waitForFunction((ms) => window.invite && (window.invite.heardMs ?? window.invite.lastFrameMs) >= ms, untilMs,
    { timeout: (playS + 60) * 1000, polling: 20 });
  // Escape. The program may take it at once or with its next frame; the
  // frames handed to the worklet when the page's state turns to farewell
  // (which the program sets as it starts the farewell, before any block is
  // mixed again) say where the farewell begins.
  await page.evaluate(() => {
    new MutationObserver(() => {
      if (document.documentElement.dataset.state === 'farewell' && window.farewellSent === undefined) {
        // Where the farewell took back what the worklet held, else all sent so far.
        window.farewellSent = window.inviteSound.cutAt !== undefined ? window.inviteSound.cutAt : window.inviteSound.sent;
        window.farewellAt = performance.now();
      }
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-state'] });
  });
  // Firefox's driver may not answer an input action for long on a busy
  // machine though the page has it: the page's end is what is waited for.
  page.keyboard.press('Escape').catch(() => {});
  await page.waitForFunction(() => document.documentElement.dataset.state === 'ended', null, { timeout: 20000 });
  const endedAfterMs = await page.evaluate(() => performance.now() - window.farewellAt);
  if (process.env.INVITE_SOUND_DEBUG) console.log(JSON.stringify(await page.evaluate(() => window.inviteSound.starts)));
  await page.waitForTimeout(300);   // the last recorded chunk comes after the stop
  const got = await page.evaluate(() => {
    const s = window.inviteSound;
    const frames = s.chunks.reduce((n, c) => n + c.length, 0);
    const ints = new Int16Array(frames);
    let at = 0;
    for (const c of s.chunks) for (let i = 0; i < c.length; ++i) ints[at++] = Math.round(c[i] * 32768);
    let text = '';
    const bytes = new Uint8Array(ints.buffer);
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return {
      data: btoa(text), rate: s.rate, underruns: s.underruns, starts: s.starts,
      lengths: s.chunks.map((c) => c.length / 2), sent: window.farewellSent, clock: window.inviteClock || null,
      played: s.played,
      epochPairs: window.__epochPairs,
      notExact: s.chunks.some((c) => c.some((v) => Math.round(v * 32768) !== v * 32768)),
    };
  });
  await browser.close();
  browser = null;
  const sink = recorder ? await recorder.stop() : null;
  const b = Buffer.from(got.data, 'base64');
  const recorded = new Int16Array(b.buffer, b.byteOffset, b.length / 2);
  writeWav(join(work, 'browser.wav'), got.rate, recorded);
  console.log(`recorded ${(recorded.length / 2 / rate).toFixed(3)} s in ${got.lengths.length} chunks, ` +
    `${got.underruns} underruns; the page ended ${endedAfterMs.toFixed(0)} ms after Escape`);
  verdict(got.rate === rate, `the worklet plays at ${got.rate} Hz`);
  verdict(!got.notExact, 'every recorded sample is a 16-bit sample of the mixer');
  verdict(missing.length === 0, `every file the page asked for is there${missing.length ? ': not ' + missing.join(', ') : ''}`);
  const real = errors.filter((e) => !/Failed to load resource/.test(e));
  verdict(real.length === 0, `no console error${real.length ? ': ' + real[0] : ''}`);

  // The recording's chunks hold either our frames or silence played for want
  // of them (an underrun, or before the first block came): our frames alone
  // are the sound as mixed, and where each stands in the recording.
  const chunkStart = [0];
  for (const n of got.lengths) chunkStart.push(chunkStart[chunkStart.length - 1] + n);
  // The worklet runs every quantum of the context: the chunks follow each
  // other in its frames without a gap.
  const skipped = got.starts.map(([c], j) => c - got.starts[0][0] - chunkStart[j]);
  verdict(skipped.every((d) => d === 0), `the recording follows the context's frames without a gap ` +
    `(at most ${Math.max(...skipped.map(Math.abs))} frames apart)`);
  const oursParts = [];
  let silentAfterFirst = 0;
  const gapsAt = [];   // where in our sound the gaps came, in ms
  for (let j = 0; j < got.lengths.length; ++j) {
    const [, before, after] = got.starts[j];
    if (after - before === got.lengths[j]) oursParts.push({ j, before });
    else if (before > 0) {
      silentAfterFirst += got.lengths[j];
      gapsAt.push(Math.round((before * 1000) / rate));
    }
  }
  const ours = new Int16Array(got.played * 2);
  for (const { j, before } of oursParts)
    ours.set(recorded.subarray(chunkStart[j] * 2, chunkStart[j + 1] * 2), before * 2);
  if (keep) writeWav(join(work, 'ours.wav'), rate, ours);
  const recordIndexOf = (p) => {
    const part = oursParts.find(({ j, before }) => p >= before && p < before + got.lengths[j]);
    return part ? chunkStart[part.j] + (p - part.before) : -1;
  };
  (strictGaps || got.underruns === 0 ? verdict : (ok, text) => console.log(`note ${text}`))(got.underruns === 0, `underruns: ${got.underruns}, ${(silentAfterFirst / rate * 1000).toFixed(1)} ms of silence ` +
    `played for want of blocks (the main thread held up longer than the queue lasts)` +
    (gapsAt.length ? `, after ${[...new Set(gapsAt)].slice(0, 8).join(', ')} ms of play` : ''));

  // The native renders: the played part, and the farewell begun at the
  // millisecond nearest to the source frame where the browser's began.
  // The capture runs in a folder of its own whose data/ holds the host
  // build's model files and the soundtrack the browser plays, decoded by
  // the reader the browser and Windows builds decode it with: the Linux
  // build's sound file library would scale an Ogg Vorbis file to its peak.
  const natives = nativeSound({ capture, soundtrack, work });
  const startMs = Math.round(startS * 1000);
  const firstNative = Math.ceil((startMs * rate) / 1000);   // its first frame, in the soundtrack
  const seekFrame = Math.floor((startMs * rate) / 1000);     // where the browser's play began
  const playedEndMs = startMs + Math.ceil(playS * 1000) + 3000;
  const native = natives.capture(['--start', `${startMs}ms`, '--end', `${playedEndMs}ms`], 'native-played.wav');

  const { lag, correlation } = align(ours, native, rate);
  verdict(lag === firstNative - seekFrame,
    `alignment: the native render's first frame is our frame ${lag} (correlation ${correlation.toFixed(6)}), ` +
    `the first of ours at the recording's frame ${recordIndexOf(0)}`);
  const onset = got.sent;   // our frame where the slide began
  const sourceAtOnset = seekFrame + onset;   // the soundtrack frame where the slide began
  const played = snr(ours, native, lag, 0, onset - lag);
  verdict(played.db >= 60, `played part (${((onset - lag) / rate).toFixed(3)} s): SNR ${played.db.toFixed(1)} dB, ` +
    `${played.differing} of ${played.samples} samples differ, by at most ${played.worst}`);

  // The farewell: against the engine's offline farewell begun on the same
  // soundtrack frame (the capture's exit, to the frame), and against the
  // capture's own --with-exit at the millisecond nearest to it.
  const reference = natives.farewell(seekFrame, sourceAtOnset, 'native-farewell.wav');
  let exitMs = Math.round((sourceAtOnset * 1000) / rate);
  for (const e of [exitMs - 1, exitMs + 1])
    if (Math.abs(Math.ceil((e * rate) / 1000) - sourceAtOnset) < Math.abs(Math.ceil((exitMs * rate) / 1000) - sourceAtOnset)) exitMs = e;
  const exit = natives.capture(['--start', `${startMs}ms`, '--end', `${exitMs}ms`, '--with-exit'], 'native-exit.wav');
  const captureOnset = Math.ceil((exitMs * rate) / 1000) - firstNative;
  console.log(`farewell: the browser's began at soundtrack frame ${sourceAtOnset} (our frame ${onset}); ` +
    `invite-capture --end ${exitMs}ms begins it ${Math.ceil((exitMs * rate) / 1000) - sourceAtOnset} frames from there`);
  const windows = 50;
  const farewellFrames = windows * (rate / 100);
  const sameAsCapture = snr(reference, exit, onset - captureOnset, captureOnset, captureOnset + farewellFrames);
  if (Math.ceil((exitMs * rate) / 1000) === sourceAtOnset)
    verdict(sameAsCapture.differing === 0, `the offline farewell is the capture's: ${sameAsCapture.differing} samples differ`);
  const sounds = [
    // The offline render starts on the browser's first frame of ours.
    { name: 'the offline farewell on the same frame', samples: reference, on: onset, strict: true },
    { name: `invite-capture --with-exit --end ${exitMs}ms`, samples: exit, on: captureOnset, strict: false },
  ];
  const lb = levels(ours, rate, onset, windows);
  const pb = pitchCurve(ours, onset, native, onset - lag, rate, 1000, 500, 45);
  for (const ref of sounds) {
    const w = snr(ours, ref.samples, onset - ref.on, ref.on, ref.on + farewellFrames);
    const ln = levels(ref.samples, rate, ref.on, windows);
    let worstDb = 0, worstAt = 0, compared = 0;
    for (let n = 0; n < windows; ++n) {
      if (ln[n] < -60 && lb[n] < -60) continue;   // the last of the fade: both near silence
      ++compared;
      const d = Math.abs(lb[n] - ln[n]);
      if (d > worstDb) { worstDb = d; worstAt = n; }
    }
    const pn = pitchCurve(ref.samples, ref.on, native, ref.on, rate, 1000, 500, 45);
    let worstHz = 0;
    for (let n = 0; n < pb.hz.length; ++n) worstHz = Math.max(worstHz, Math.abs(pb.hz[n] - pn.hz[n]));
    const shiftB = Math.max(...pb.shifts.map((x) => Math.abs(x.shift)));
    const shiftN = Math.max(...pn.shifts.map((x) => Math.abs(x.shift)));
    const report = (ok, text) => (ref.strict ? verdict(ok, text) : console.log(`     ${text}`));
    console.log(`against ${ref.name}:`);
    report(w.differing === 0 || w.db >= 60, `farewell waveform (500 ms): SNR ${w.db.toFixed(1)} dB, ${w.differing} of ${w.samples} samples differ`);
    report(worstDb <= 1, `farewell level per 10 ms: ${compared} windows, at most ${worstDb.toFixed(3)} dB apart ` +
      `(window ${worstAt * 10}-${worstAt * 10 + 10} ms: ${lb[worstAt].toFixed(2)} against ${ln[worstAt].toFixed(2)} dBFS)`);
    report(shiftB <= 1 && shiftN <= 1 && worstHz <= 50,
      `farewell pitch curve (45 windows of 10 ms): read at most ${shiftB} frames (browser) and ${shiftN} ` +
      `(native) off the falling rate, the rates between windows at most ${worstHz.toFixed(1)} Hz apart ` +
      `(browser from ${pb.hz[0].toFixed(0)} to ${pb.hz[pb.hz.length - 1].toFixed(0)} Hz)`);
  }
  // What the worklet put out after the farewell, until the program closed
  // the sound once its end was heard: silence.
  const tail = Math.floor((ours.length / 2 - onset - farewellFrames) / (rate / 100));
  if (tail > 0) {
    const after = Math.max(...levels(ours, rate, onset + farewellFrames, Math.min(tail, 10)));
    verdict(after < -90, `after the farewell the sound is silent (${Math.min(tail, 10) * 10} ms at ${after.toFixed(1)} dBFS)`);
  }

  if (got.clock) {
    // The frame's clock reading against the soundtrack moment at the
    // speaker then: the recording's frame at the speaker, its place among
    // our frames, the soundtrack's moment there. In a chunk of silence the
    // clock stands at the last of ours heard.
    const firstContext = got.starts[0][0];
    const soundMsAt = (at) => {
      let j = 0;
      while (j + 1 < got.lengths.length && chunkStart[j + 1] <= at) ++j;
      const [, before, after] = got.starts[j];
      const p = after - before === got.lengths[j] ? before + (at - chunkStart[j]) : before;
      return p >= onset ? NaN : ((seekFrame + p) * 1000) / rate;
    };
    // By the output timestamps of the last second: a timestamp the system
    // took late puts it behind, so the one that puts it furthest ahead (by
    // at most 20 ms: more is a graph that stood still) came in time.
    const log = got.clock.filter(([, , , stampMs]) => stampMs > 0);
    const byStamp = (i) => {
      const [now, , contextTime, stampMs] = log[i];
      let speaker = contextTime + (now - stampMs) / 1000;
      for (let k = i - 1; k >= 0 && stampMs - log[k][3] <= 1000; --k) {
        const carried = log[k][2] + (now - log[k][3]) / 1000;
        if (carried - speaker <= 0.02) speaker = Math.max(speaker, carried);
      }
      return speaker * rate - firstContext;
    };
    // At the sink: its frame at the speaker at the reading's moment, and
    // where in the worklet's record that frame's sound was.
    let bySink = null;
    if (sink) {
      const pairs = got.epochPairs;
      const pageToEpoch = pairs.reduce((t, d) => t + d, 0) / pairs.length + 0.5;
      const lags = sinkLags(sink, recorded, rate);
      if (verdict(lags.length > 0, `the sink's sound is the worklet's record` +
        (lags.length ? ` (moved on ${lags.length - 1} times by the sink's own stutters)` : ': they do not match'))) {
        bySink = (i) => {
          const speaker = recorder.speakerFrame(log[i][0] + pageToEpoch);
          let k = 0;
          while (k + 1 < lags.length && lags[k + 1][0] + lags[k + 1][1] <= speaker) ++k;
          // In the half second where the sink stuttered, which side of the
          // stutter the speaker was on is not known.
          const at = speaker - lags[k][1];
          if (lags.some(([from], n) => n > 0 && at > from - rate / 2 - 2 * rate / 100 && at <= from + rate / 100)) return NaN;
          return at;
        };
      }
    }
    // The clock places the speaker from a second's readings: it is judged
    // from a second after the first sound (how far off it was before is said).
    const settledMs = startMs + 1000;
    const against = (where, name, fromMs = startMs) => {
      let worst = 0, n = 0, sum = 0;
      for (let i = 0; i < log.length; ++i) {
        const heardMs = log[i][1];
        if (heardMs <= fromMs) continue;
        const soundMs = soundMsAt(where(i));
        if (!Number.isFinite(soundMs)) continue;
        const d = heardMs - soundMs;
        sum += d;
        ++n;
        if (Math.abs(d) > Math.abs(worst)) worst = d;
        if (process.env.INVITE_SOUND_DEBUG && Math.abs(d) > 2)
          console.log(`clock ${log[i][0].toFixed(1)} ms: ${heardMs} against ${soundMs.toFixed(2)} (${name})`);
      }
      return { n, worst, mean: n ? sum / n : NaN,
        text: `clock against the sound ${name}: ${n} frames, mean ${(sum / n).toFixed(2)} ms, ` +
          `worst ${worst.toFixed(2)} ms (the clock counts whole ms)` };
    };
    const stamped = against(byStamp, 'where the output timestamp puts the speaker');
    if (bySink) {
      console.log(`     ${stamped.text}`);
      console.log(`     ${against(bySink, 'at the sink, from the first sound').text}`);
      const heard = against(bySink, 'at the sink, from a second after the first sound', settledMs);
      verdict(heard.n > 0 && Math.abs(heard.worst) <= clockWithinMs, heard.text);
    } else {
      verdict(stamped.n > 0 && Math.abs(stamped.worst) <= 5, stamped.text);
    }
  }
}

// Firefox's driver (WebDriver BiDi) now and then stops answering a call for
// minutes on a busy machine while the page plays on: then the check is made
// once more, and says so. What the page or the sound shows is never retried.
const driverHung = (e) => ENGINE === 'firefox' && (e.name === 'ProtocolError' || /timed out/.test(String(e.message)));
try {
  try {
    await check();
  } catch (e) {
    if (!driverHung(e)) throw e;
    console.log(`note: the browser's driver stopped answering (${e.message}); checked once more`);
    if (browser) await browser.close().catch(() => {});
    browser = null;
    failures = 0;
    await check();
  }
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  ++failures;
} finally {
  if (browser) await browser.close();
  server.close();
  if (!keep) rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? 'PASS' : `FAIL: ${failures} checks`);
process.exit(failures === 0 ? 0 : 1);
