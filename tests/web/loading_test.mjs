// The page loading, and bad input given words, in the browser of
// $INVITE_ENGINE:
//   node loading_test.mjs CASE SITE-FOLDER
//   loading    on a slow line (8 Mbit/s: chromium's own network throttle;
//              firefox's driver has none, so there the test's server sends
//              at that speed) the card shows a progress bar that
//              fills in steps with the bytes fetched, to the total of
//              invite.data, invite.wasm and invite.js, before it is ready
//   decoding   the card shows before the soundtrack is decoded whole; a
//              start at once, as the card shows, plays on while the rest is
//              decoded in slices during play, without the worklet's queue
//              running dry, and puts out the very frames of a start made
//              once the whole was decoded
//   bad_input  a start time outside the soundtrack (t=99999, t=-5, t=abc) is
//              taken into it at once (99999 s: the last moment before the
//              soundtrack's clock comes round, 98.1 s); an invite.data cut short or damaged
//              gets a message naming it and no demo; the page opened as a
//              file says it must be served and how; a server that gives the
//              wasm no type loads it with no warning in the console
import fs from 'node:fs';
import path from 'node:path';
import {
  ENGINE, check, checkNoErrors, fail, finish, launchBrowser, requireWebgl2, serve, showsText, siteFolder, stateOf,
  waitFor, waitForState,
} from './browser.mjs';
import { consoleComplaints, openPageWith, playsPast, shownText } from './page_parts.mjs';

const [caseName, folder] = process.argv.slice(2);

// Every value the progress bar takes, as the page sets it.
function noteProgress() {
  window.__progress = [];
  document.addEventListener('DOMContentLoaded', () => {
    const bar = document.getElementById('progress');
    if (!bar) return;
    new MutationObserver(() => window.__progress.push({
      value: bar.value, max: bar.max, shown: bar.getBoundingClientRect().width > 0,
      state: document.documentElement.dataset.state,
    })).observe(bar, { attributes: true, attributeFilter: ['value', 'max'] });
  });
}

// invite.data answered by the test: the site's own bytes, changed.
const changedData = (change) => async (page) => {
  await page.route('**/invite.data', async (route) => {
    const response = await route.fetch();
    const body = change(Buffer.from(await response.body()));
    await route.fulfill({ status: 200, headers: { 'Content-Type': 'application/octet-stream', 'Content-Length': String(body.length) }, body });
  });
};

const cases = {
  async loading(browser, site, root) {
    const total = ['invite.data', 'invite.wasm', 'invite.js'].reduce((sum, name) => sum + fs.statSync(path.join(root, name)).size, 0);
    const line = { bytesPerSecond: 1_000_000, latencyMs: 20 };
    const slowSite = ENGINE === 'firefox' ? await serve(root, { line }) : site;
    const page = await openPageWith(browser, slowSite, '', {
      initScript: noteProgress,
      before: ENGINE === 'firefox' ? undefined : async (p) => {
        const cdp = await p.context().newCDPSession(p);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false, latency: line.latencyMs, downloadThroughput: line.bytesPerSecond, uploadThroughput: line.bytesPerSecond,
        });
      },
    });
    if (!await waitForState(page, 'card')) return;
    const seen = await page.evaluate(() => window.__progress);
    const loading = seen.filter((s) => s.state === 'loading');
    check(loading.length >= 5, `on a slow line the progress bar moved ${loading.length} times while loading`);
    check(loading.every((s) => s.shown), 'the progress bar was not shown while loading');
    check(seen.every((s, i) => i === 0 || s.value >= seen[i - 1].value), `the progress went back: ${seen.map((s) => s.value).join(' ')}`);
    check(seen.every((s) => s.max === total || s.max === 1), `the progress bar's total is not the files' ${total} bytes: ${[...new Set(seen.map((s) => s.max))].join(', ')}`);
    const last = seen[seen.length - 1];
    check(last && last.value === total && last.max === total, `the progress ends at ${last?.value} of ${last?.max}, not ${total}`);
    const halfway = loading.find((s) => s.value > total * 0.3 && s.value < total * 0.7);
    check(halfway, 'the progress bar took no step between 30 and 70 % of the bytes');
    check(!await page.evaluate(() => document.getElementById('progress').getBoundingClientRect().width > 0),
      'the progress bar still shows on the ready card');
    checkNoErrors(page, 'loading on a slow line');
    if (slowSite !== site) {
      await page.context().close();
      await slowSite.close();
    }
  },

  async decoding(browser, site) {
    // The decoding's state as the card showed, and the frames the worklet put
    // out, ours from the first on (the recording's chunks of silence left out).
    // (Told at the end of the task that showed it, before any later task
    // decodes: a start at once has left the card by then.)
    const atCard = () => {
      new MutationObserver((records) => {
        const shown = document.documentElement.dataset.state === 'card' || records.some((r) => r.oldValue === 'card');
        if (shown && !window.__decodeAtCard) window.__decodeAtCard = { ...window.invite.soundtrackDecode };
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-state'], attributeOldValue: true });
    };
    const playedFrames = (page) => page.evaluate(() => {
      const sound = window.inviteSound;
      const frames = [];
      sound.chunks.forEach((chunk, j) => {
        const [, before, after] = sound.starts[j];
        if (after - before !== chunk.length / 2) return;   // silence for want of ours
        for (let i = 0; i < chunk.length; ++i) frames[before * 2 + i] = Math.round(chunk[i] * 32768);
      });
      return { frames, underruns: sound.underruns };
    });
    const seconds = 5;
    const playFor = async (page, name) => {
      if (!await waitFor(page, () => window.invite.lastFrameMs > 0 && window.inviteSound && window.inviteSound.played > 44100 * 5.5,
        null, 60_000)) {
        fail(`${name}: the demo did not play ${seconds} s`);
        return null;
      }
      return playedFrames(page);
    };

    // Started at once: the start comes as the card shows.
    const early = await openPageWith(browser, site, 'autostart&record', { initScript: atCard });
    if (!await waitForState(early, 'playing')) return;
    const card = await early.evaluate(() => window.__decodeAtCard);
    check(card && card.whole === false, `the card showed with the soundtrack decoded whole: ${JSON.stringify(card)}`);
    const earlySound = await playFor(early, 'started at once');
    check(await waitFor(early, () => window.invite.soundtrackDecode.whole, null, 60_000), 'the soundtrack was never decoded whole');
    const decode = await early.evaluate(() => window.invite.soundtrackDecode);
    check(decode.playSlices > 0, `no slice of the decoding ran during play: ${JSON.stringify(decode)}`);
    checkNoErrors(early, 'started at once');
    await early.context().close();

    // Started once the soundtrack was whole.
    const late = await openPageWith(browser, site, 'record');
    if (!await waitForState(late, 'card')) return;
    check(await waitFor(late, () => window.invite.soundtrackDecode.whole, null, 60_000), 'the soundtrack was never decoded whole on the card');
    await late.mouse.click(256, 128);
    if (!await waitForState(late, 'playing')) return;
    const lateSound = await playFor(late, 'started once decoded');
    check((await late.evaluate(() => window.invite.soundtrackDecode.playSlices)) === 0, 'the decoding ran on in play once whole');
    checkNoErrors(late, 'started once decoded');
    await late.context().close();

    if (!earlySound || !lateSound) return;
    check(earlySound.underruns === 0, `started at once, the worklet ran dry ${earlySound.underruns} times`);
    check(lateSound.underruns === 0, `started once decoded, the worklet ran dry ${lateSound.underruns} times`);
    let compared = 0;
    let firstDiffering = -1;
    const n = Math.min(earlySound.frames.length, lateSound.frames.length);
    for (let i = 0; i < n; ++i) {
      const a = earlySound.frames[i];
      const b = lateSound.frames[i];
      if (a === undefined || a === null || b === undefined || b === null) continue;
      ++compared;
      if (a !== b && firstDiffering < 0) firstDiffering = i;
    }
    check(compared >= 2 * 44100 * seconds, `only ${(compared / 2 / 44100).toFixed(2)} s of the two starts' sound to compare`);
    check(firstDiffering < 0, `the sound of a start at once differs from one once decoded from frame ${firstDiffering >> 1} ` +
      `(${(firstDiffering / 2 / 44100).toFixed(3)} s) on`);
    console.log(`compared ${(compared / 2 / 44100).toFixed(2)} s of sound; ${decode.playSlices} slices in play`);
  },

  async bad_input(browser, site, root) {
    // Start times outside the soundtrack: taken into it, at once.
    let lastMoment = null;
    for (const [given, low, high] of [['99999', 80_000, 100_000], ['-5', 0, 50], ['abc', 0, 50]]) {
      const page = await openPageWith(browser, site, `t=${given}&autostart`);
      if (await waitForState(page, 'playing')) {
        const first = await page.evaluate(() => window.invite.frameLog[0]);
        check(first >= low && first <= high, `t=${given}: the first frame is at ${first} ms, not between ${low} and ${high}`);
        if (given === '99999') lastMoment = first;
        // Near the end of the pass the clock comes round to the title, as
        // the soundtrack does: there the demo only has to play on.
        if (given === '99999') {
          check(await waitFor(page, () => window.invite.framesDrawn >= 10), `t=${given}: the demo does not play on`);
        } else if (await playsPast(page, Math.max(first, 0) + 300, `t=${given}`)) {
          const log = await page.evaluate(() => window.invite.frameLog.slice(0, 5));
          check(log.every((t) => t >= first), `t=${given}: the demo went back from ${first}: ${log.join(' ')}`);
        }
      }
      checkNoErrors(page, `t=${given}`);
      await page.context().close();
    }
    if (lastMoment !== null) console.log(`t=99999 starts at ${lastMoment} ms`);

    // invite.data cut short, and damaged with its size kept.
    const damages = [
      ['cut in half', (b) => b.subarray(0, b.length >> 1), /invite\.data/, /incomplete|cut|of the \d+/i],
      ['one byte changed', (b) => { b[b.length - 1000] ^= 0x5a; return b; }, /invite\.data/, /damaged/i],
    ];
    for (const [name, change, names, says] of damages) {
      const page = await openPageWith(browser, site, 'autostart', { before: changedData(change) });
      if (await waitForState(page, 'failed')) {
        const text = await shownText(page);
        check(names.test(text) && says.test(text), `invite.data ${name}: the page says "${text}"`);
        check(!(await page.evaluate(() => window.invite.framesDrawn)), `invite.data ${name}: frames were drawn`);
      }
      await page.context().close();
    }

    // Opened as a file.
    const file = await openPageWith(browser, { url: `file://${root}/index.html` }, '');
    if (await waitForState(file, 'not-served')) {
      const text = await shownText(file);
      check(/web server/i.test(text) && text.includes('scripts/run --web'), `opened as a file, the page says "${text}"`);
      check(!/script error/i.test(text), `opened as a file, the page speaks of a script error: "${text}"`);
    }
    await file.context().close();

    // A server that gives the wasm no type at all.
    const untyped = await openPageWith(browser, site, '', {
      before: (p) => p.route('**/invite.wasm', async (route) => {
        const body = await (await route.fetch()).body();
        await route.fulfill({ status: 200, headers: { 'Content-Length': String(body.length) }, body });
      }),
    });
    if (await waitForState(untyped, 'card')) {
      const type = await untyped.evaluate(async () => {
        const r = await fetch('invite.wasm', { method: 'HEAD' });
        return r.headers.get('content-type');
      });
      check(type !== 'application/wasm', `the wasm was served as ${type} all the same: the case tests nothing`);
      const complaints = consoleComplaints(untyped);
      check(complaints.length === 0, `the untyped wasm gave console warnings: ${complaints.map((m) => m.text).join(' | ')}`);
      check(await showsText(untyped, 'click or press a key'), 'the untyped wasm gives no card');
    }
    checkNoErrors(untyped, 'the untyped wasm');
    check(await stateOf(untyped) === 'card', 'the untyped wasm page left its card');
  },
};

if (!cases[caseName] || !folder) {
  console.log(`usage: node loading_test.mjs ${Object.keys(cases).join('|')} SITE-FOLDER`);
  process.exit(2);
}
const root = siteFolder(folder);
const site = await serve(folder);
const browser = await launchBrowser({ autoplay: true });
try {
  await requireWebgl2(browser);
  await cases[caseName](browser, site, root);
} catch (error) {
  fail(`${caseName}: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await site.close();
}
finish();
