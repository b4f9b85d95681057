// The page in headless chromium, one case a run:
//   node page_test.mjs CASE SITE-FOLDER
//   card        the start card shows before a gesture and says "click or press
//               a key"; the demo stays at its start time under it; a click,
//               or a key, starts it
//   play        the demo plays from a few moments (title, board, letters) with
//               its demo time going on, and no console error on load or in play
//   escape      Escape gives the farewell, then the ended state, which says so
//               and draws nothing more
//   no_webgl2   a browser without WebGL 2 gets the no-webgl2 state and a
//               message about it on the page
//   hidden_tab  a hidden tab draws nothing, and drawing goes on when it shows
import {
  animationFrames, check, checkNoErrors, fail, finish, invite, launchBrowser, openPage, requireWebgl2, serve,
  showsText, statesSeen, stateOf, waitFor, waitForState,
} from './browser.mjs';

const [caseName, folder] = process.argv.slice(2);

// Waits until the demo has drawn past the demo time, with frames drawn since.
async function playsPast(page, ms, what) {
  const ok = await waitFor(page, (t) => window.invite && window.invite.lastFrameMs >= t, ms);
  if (!ok) fail(`${what}: the demo did not draw past ${ms} ms (drew up to ${(await invite(page))?.lastFrameMs} ms)`);
  return ok;
}

// The frames drawn in the next animation frames of the browser.
async function framesDrawnOver(page, animation) {
  const before = (await invite(page)).framesDrawn;
  await animationFrames(page, animation);
  return (await invite(page)).framesDrawn - before;
}

const cases = {
  async card(browser, site) {
    const startMs = 12000;
    for (const gesture of ['click', 'key']) {
      const page = await openPage(browser, site, `t=${startMs / 1000}`);
      if (!await waitForState(page, 'card')) continue;
      check(await showsText(page, 'click or press a key'), 'the start card does not say "click or press a key"');
      // Under the card nothing is heard, so the demo stays at its start time.
      await animationFrames(page, 30);
      const held = await page.evaluate(() => window.invite ? window.invite.frameLog.slice() : []);
      check(held.every((t) => Math.abs(t - startMs) <= 50),
        `under the card the demo went on: it drew ${held.slice(-3).join(', ')} ms, started at ${startMs}`);
      check(await stateOf(page) === 'card', `the card went away by itself (state "${await stateOf(page)}")`);
      if (gesture === 'click') await page.mouse.click(256, 128);
      else await page.keyboard.press('a');
      if (await waitForState(page, 'playing', 60_000)) {
        if (await playsPast(page, startMs + 1000, `after a ${gesture}`)) {
          // The demo starts on the gesture, from its start time.
          const first = await page.evaluate(() => window.invite.frameLog[0]);
          check(Math.abs(first - startMs) <= 50, `after a ${gesture} the first frame was at ${first} ms, not ${startMs}`);
        }
        check(!await showsText(page, 'click or press a key'), `the card still shows after a ${gesture}`);
      }
      checkNoErrors(page, `card, then a ${gesture}`);
      await page.context().close();
    }
  },

  async play(browser, site) {
    for (const startS of [0, 19, 44]) {
      const page = await openPage(browser, site, `t=${startS}&autostart`);
      checkNoErrors(page, `loading at ${startS} s`);
      if (!await waitForState(page, 'playing')) continue;
      checkNoErrors(page, `starting at ${startS} s`);
      if (await playsPast(page, startS * 1000 + 3000, `from ${startS} s`)) {
        const log = await page.evaluate(() => window.invite.frameLog.slice());
        check(log.every((t, i) => i === 0 || t >= log[i - 1]), `from ${startS} s the demo time went back: ${log.join(' ')}`);
        check(log[0] >= startS * 1000 - 50, `from ${startS} s the first frame was at ${log[0]} ms`);
      }
      checkNoErrors(page, `playing from ${startS} s`);
      await page.context().close();
    }
  },

  async escape(browser, site) {
    const page = await openPage(browser, site, 't=10&autostart');
    if (!await waitForState(page, 'playing') || !await playsPast(page, 10500, 'before Escape')) return;
    await page.keyboard.press('Escape');
    if (!await waitForState(page, 'ended')) return;
    const states = await statesSeen(page);
    const at = states.indexOf('farewell');
    check(at > 0 && states[at - 1] === 'playing' && states[at + 1] === 'ended',
      `Escape did not go from playing through the farewell to the end: ${states.join(' > ')}`);
    check(await showsText(page, 'again'), 'the ended page does not say how to play again');
    const drawn = await framesDrawnOver(page, 60);
    check(drawn === 0, `${drawn} frames were drawn after the end`);
    checkNoErrors(page, 'Escape');
  },

  async no_webgl2(browser, site) {
    const page = await openPage(browser, site, 'autostart', {
      initScript: () => {
        for (const kind of [HTMLCanvasElement, self.OffscreenCanvas].filter(Boolean)) {
          const getContext = kind.prototype.getContext;
          kind.prototype.getContext = function (type, ...rest) {
            return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
          };
        }
      },
    });
    if (!await waitForState(page, 'no-webgl2')) return;
    check(await showsText(page, 'WebGL 2'), 'without WebGL 2 the page does not say so');
    const state = await invite(page);
    check(!state || !state.framesDrawn, `without WebGL 2, ${state?.framesDrawn} frames were drawn`);
    // What the program says goes to the console too; nothing may be thrown.
    page.errors = page.errors.filter((e) => !e.startsWith('console error:'));
    checkNoErrors(page, 'without WebGL 2');
  },

  async hidden_tab(browser, site) {
    const page = await openPage(browser, site, 't=12&autostart');
    if (!await waitForState(page, 'playing') || !await playsPast(page, 12300, 'before hiding')) return;
    const setVisibility = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setVisibility(true);
    await animationFrames(page, 3);   // a frame under way when the tab was hidden may still be swapped
    const hiddenDrawn = await framesDrawnOver(page, 60);
    check(hiddenDrawn === 0, `the hidden tab drew ${hiddenDrawn} frames in 60 of the browser's`);
    await setVisibility(false);
    const before = (await invite(page)).framesDrawn;
    check(await waitFor(page, (n) => window.invite.framesDrawn >= n + 5, before),
      'once shown again the tab draws no frames');
    checkNoErrors(page, 'hiding and showing the tab');
  },
};

if (!cases[caseName] || !folder) {
  console.log(`usage: node page_test.mjs ${Object.keys(cases).join('|')} SITE-FOLDER`);
  process.exit(2);
}
const site = await serve(folder);
// The card is seen as a viewer sees it: sound starts only after a gesture.
const browser = await launchBrowser({ autoplay: caseName !== 'card' });
try {
  if (caseName !== 'no_webgl2') await requireWebgl2(browser);
  await cases[caseName](browser, site);
} catch (error) {
  fail(`${caseName}: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await site.close();
}
finish();
