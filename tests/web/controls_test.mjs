// The viewer's controls and keys, and the page on a phone, in the browser
// of $INVITE_ENGINE (chromium headless; firefox headful, its touch screen
// made by its own pointer settings):
//   node controls_test.mjs CASE SITE-FOLDER [PICTURE-FOLDER]
//   controls  full screen by F, by a double-click and by its button, left
//             the same ways with the demo playing on; the buttons show when
//             the pointer moves and hide again; mute by M and by its button,
//             the sound's clock going on while muted; the link to the moment
//             now by S and by its button, in the clipboard; leaving full
//             screen the browser's way plays the farewell, as Escape does
//   keys      the table of keys: on the card Escape, Tab, modifiers alone,
//             function keys, keys with Control or Alt, and F, M, S start
//             nothing; Enter and Space start it; the start button has the
//             focus and a focus ring; Escape in full screen ends the demo
//             with its farewell; ended, "play it again" has the focus and
//             Enter plays it again
//   phone     a phone (390 x 844, touch): the card says "tap to start", the
//             picture fills the width with a line suggesting to turn the
//             phone, a tap starts it, the screen is kept awake while it
//             plays; turned (844 x 390) the picture fills the height; the
//             wake lock is let go at the end. Screenshots of both go into
//             PICTURE-FOLDER when given. Chromium emulates a mobile browser,
//             its layout by the page's viewport meta too; desktop firefox
//             has no such layout, which that engine's run says SKIPPED.
import path from 'node:path';
import {
  ENGINE, animationFrames, check, checkNoErrors, fail, finish, invite, launchBrowser, requireWebgl2, serve, showsText,
  skipPart, stateOf, statesSeen, waitFor, waitForState,
} from './browser.mjs';
import { openPageWith, playsPast, soundOutput } from './page_parts.mjs';

const [caseName, folder, pictures] = process.argv.slice(2);

const fullscreen = (page) => page.evaluate(() => document.fullscreenElement !== null);
const untilFullscreen = (page, on) => waitFor(page, (want) => (document.fullscreenElement !== null) === want, on, 20_000);
const controlsOpacity = (page) => page.evaluate(() => getComputedStyle(document.getElementById('controls')).opacity);

// The gains the page makes, to see the mute at work.
function noteGains() {
  window.__gains = [];
  const make = AudioContext.prototype.createGain;
  AudioContext.prototype.createGain = function (...rest) {
    const gain = make.apply(this, rest);
    window.__gains.push(gain);
    return gain;
  };
}

// A screen wake lock that says what was asked of it.
function noteWakeLock() {
  window.__wake = { requests: 0, released: 0 };
  const lock = {
    request: async () => {
      window.__wake.requests += 1;
      const sentinel = new EventTarget();
      sentinel.release = async () => { window.__wake.released += 1; sentinel.dispatchEvent(new Event('release')); };
      return sentinel;
    },
  };
  Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => lock });
}

async function clickButton(page, id) {
  await page.mouse.move(20, 20);
  await page.mouse.move(30, 30);
  await page.click(`#${id}`);
}

const cases = {
  async controls(browser, site) {
    const page = await openPageWith(browser, site, 't=12&autostart', { initScript: noteGains });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
    if (!await waitForState(page, 'playing') || !await playsPast(page, 12300, 'before the controls')) return;

    // The buttons show on pointer movement, then hide.
    check(await controlsOpacity(page) === '0', `the controls show before the pointer moved (opacity ${await controlsOpacity(page)})`);
    await page.mouse.move(100, 100);
    await page.mouse.move(120, 110);
    check(await waitFor(page, () => getComputedStyle(document.getElementById('controls')).opacity === '1', null, 10_000),
      'the controls do not show when the pointer moves');
    check(await waitFor(page, () => getComputedStyle(document.getElementById('controls')).opacity === '0', null, 20_000),
      'the controls do not hide again once the pointer is still');

    // Full screen three ways, each left the way it came, the demo playing on.
    const ways = [
      ['F', async () => page.keyboard.press('f')],
      ['a double-click', async () => page.mouse.dblclick(256, 128)],
      ['the button', async () => clickButton(page, 'fullscreen-button')],
    ];
    for (const [name, act] of ways) {
      await act();
      if (!check(await untilFullscreen(page, true), `${name} does not go full screen`)) continue;
      await act();
      check(await untilFullscreen(page, false), `${name} again does not leave full screen`);
      await animationFrames(page, 5);
      check(await stateOf(page) === 'playing', `leaving full screen by ${name} ended the demo (state "${await stateOf(page)}")`);
    }

    // Mute: the gain before the speaker goes to 0 and back; the clock runs on.
    const gains = () => page.evaluate(() => window.__gains.map((g) => g.gain.value));
    check((await gains()).length === 1 && (await gains())[0] === 1, `before muting the page's gains are ${JSON.stringify(await gains())}`);
    for (const [name, act] of [['M', () => page.keyboard.press('m')], ['the mute button', () => clickButton(page, 'mute-button')]]) {
      await act();
      const muted = await page.evaluate(() => window.invite.muted);
      check(muted === true && (await gains())[0] === 0, `${name} does not mute (muted ${muted}, gains ${JSON.stringify(await gains())})`);
      const heard = (await invite(page)).heardMs;
      if (await playsPast(page, (await invite(page)).lastFrameMs + 1000, `muted by ${name}`)) {
        const later = (await invite(page)).heardMs;
        check(later - heard >= 900, `muted by ${name}, the sound's clock went from ${heard} to ${later} ms only`);
      }
      await act();
      check(await page.evaluate(() => window.invite.muted) === false && (await gains())[0] === 1, `${name} again does not unmute`);
    }

    // The link to the moment now.
    for (const [name, act] of [['S', () => page.keyboard.press('s')], ['the share button', () => clickButton(page, 'share-button')]]) {
      await page.evaluate(() => { window.invite.sharedLink = null; });
      const at = (await invite(page)).lastFrameMs;
      await act();
      if (!check(await waitFor(page, () => window.invite.sharedLink, null, 10_000), `${name} makes no link`)) continue;
      const link = await page.evaluate(() => window.invite.sharedLink);
      const t = Number(new URL(link).searchParams.get('t'));
      check(new URL(link).origin + '/' === site.url && t * 1000 >= at - 100 && t * 1000 <= at + 2000,
        `${name} at ${at} ms gave the link ${link}`);
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      check(copied === link, `${name}: the clipboard holds "${copied}", not ${link}`);
    }
    check(await stateOf(page) === 'playing', `the controls ended the demo (state "${await stateOf(page)}")`);

    // Full screen left by the browser (its Escape, its menu): the farewell.
    await page.keyboard.press('f');
    if (await untilFullscreen(page, true)) {
      await page.evaluate(() => document.exitFullscreen());
      if (await waitForState(page, 'ended')) {
        const states = await statesSeen(page);
        check(states.includes('farewell'), `leaving full screen the browser's way did not play the farewell: ${states.join(' > ')}`);
      }
    }
    checkNoErrors(page, 'the controls');
  },

  async keys(browser, site) {
    const page = await openPageWith(browser, site, '');
    if (!await waitForState(page, 'card')) return;
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    check(await focused() === 'start-button', `on the card the focus is on "${await focused()}", not the start button`);
    // The keyboard's focus shows as a ring.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    const ring = await page.evaluate(() => {
      const button = document.getElementById('start-button');
      const style = getComputedStyle(button);
      return { focused: document.activeElement === button, outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    check(ring.focused && ring.outline !== 'none' && ring.width >= 2, `the focused start button shows no focus ring (${JSON.stringify(ring)})`);

    const startNothing = ['Escape', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'F1', 'F2', 'F12', 'Control+a', 'Alt+x', 'f', 'm', 's'];
    for (const key of startNothing) {
      await page.keyboard.press(key);
      await animationFrames(page, 10);
      check(await stateOf(page) === 'card', `${key} on the card changed the state to "${await stateOf(page)}"`);
      if (key === 'f' && await fullscreen(page)) {
        await page.keyboard.press('f');
        await untilFullscreen(page, false);
      }
      if (key === 'm') await page.keyboard.press('m');
    }
    check(await page.evaluate(() => window.invite.framesDrawn) <= 1, 'keys that start nothing drew frames on the card');
    await page.keyboard.press('Enter');
    if (await waitForState(page, 'playing', 60_000) && await playsPast(page, 500, 'after Enter')) {
      // Escape ends the demo in full screen too: the page has it (keyboard
      // lock, where the browser offers it), or the browser takes it to leave
      // full screen and the page plays the farewell for it (firefox). Headless
      // chromium's driver hands Escape to the page with or without the lock,
      // so there this holds the page's own Escape, not the lock.
      await page.keyboard.press('f');
      check(await untilFullscreen(page, true), 'F while playing does not go full screen');
      await page.keyboard.press('Escape');
      if (await waitForState(page, 'ended')) {
        const states = await statesSeen(page);
        check(states.includes('farewell'), `Escape in full screen did not play the farewell: ${states.join(' > ')}`);
        const lock = await page.evaluate(() => Boolean(navigator.keyboard && navigator.keyboard.lock));
        console.log(`Escape in full screen ended the demo (keyboard lock ${lock ? '' : 'not '}offered; ` +
          `full screen ${await fullscreen(page) ? 'kept' : 'left'})`);
        check(await focused() === 'again-button', `ended, the focus is on "${await focused()}", not "play it again"`);
        // A key that starts nothing does not play it again either.
        await page.keyboard.press('Shift');
        await animationFrames(page, 10);
        check(await stateOf(page) === 'ended', `Shift on the ended page changed the state to "${await stateOf(page)}"`);
        const reloaded = page.waitForEvent('load', { timeout: 60_000 }).then(() => true, () => false);
        await page.keyboard.press('Enter');
        if (check(await reloaded, 'Enter on "play it again" does not play it again')) await waitForState(page, 'card');
      }
    }
    checkNoErrors(page, 'the keys');
    await page.context().close();

    const spaced = await openPageWith(browser, site, '');
    if (await waitForState(spaced, 'card')) {
      await spaced.keyboard.press('Space');
      await waitForState(spaced, 'playing', 60_000);
    }
    checkNoErrors(spaced, 'Space on the card');
  },

  async phone(browser, site) {
    if (ENGINE === 'firefox') {
      skipPart('web.firefox.phone: desktop firefox lays a page out in its window whatever the page\'s viewport ' +
        'meta says, and its driver stops answering a resize with that meta honoured: a phone\'s layout ' +
        'viewport is not checked there, only the window\'s');
    }
    const page = await openPageWith(browser, site, 't=45', {
      context: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      initScript: noteWakeLock,
    });
    if (!await waitForState(page, 'card')) return;
    check(await showsText(page, 'tap to start'), 'on a touch screen the card does not say "tap to start"');
    check(!await showsText(page, 'click or press'), 'on a touch screen the card still says "click or press a key"');
    const box = () => page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { width: Math.round(r.width), height: Math.round(r.height) };
    });
    if (pictures) await page.screenshot({ path: path.join(pictures, 'phone-card.png') });
    await page.touchscreen.tap(195, 422);
    if (!await waitForState(page, 'playing', 60_000) || !await playsPast(page, 45300, 'after the tap')) return;
    let size = await box();
    check(size.width === 390 && size.height === 195, `upright, the picture is ${size.width} x ${size.height}, not 390 x 195`);
    check(await showsText(page, 'Turn your phone'), 'upright, nothing suggests turning the phone');
    check(await page.evaluate(() => window.__wake.requests) >= 1, 'the screen is not kept awake while the demo plays');
    if (pictures) await page.screenshot({ path: path.join(pictures, 'phone-portrait.png') });

    await page.setViewportSize({ width: 844, height: 390 });
    await animationFrames(page, 5);
    size = await box();
    check(size.width === 780 && size.height === 390, `turned, the picture is ${size.width} x ${size.height}, not 780 x 390`);
    check(!await showsText(page, 'Turn your phone'), 'turned, the page still suggests turning the phone');
    if (pictures) await page.screenshot({ path: path.join(pictures, 'phone-landscape.png') });

    await page.keyboard.press('Escape');
    if (await waitForState(page, 'ended')) {
      check(await showsText(page, 'tap to play it again') || await showsText(page, 'play it again'), 'ended, the phone is not told how to play again');
      const wake = await page.evaluate(() => window.__wake);
      check(wake.released >= 1, `the wake lock is not let go at the end (${JSON.stringify(wake)})`);
      if (pictures) await page.screenshot({ path: path.join(pictures, 'phone-ended.png') });
    }
    checkNoErrors(page, 'the phone');
  },
};

if (!cases[caseName] || !folder) {
  console.log(`usage: node controls_test.mjs ${Object.keys(cases).join('|')} SITE-FOLDER [PICTURE-FOLDER]`);
  process.exit(2);
}
const site = await serve(folder);
// The keys are tried as a viewer meets them, sound waiting for a gesture.
// The mute is judged by the sound's clock, which runs only with a sound to play.
const browser = await launchBrowser({
  autoplay: caseName !== 'keys', touch: caseName === 'phone', env: caseName === 'controls' ? await soundOutput() : {},
});
try {
  await requireWebgl2(browser);
  await cases[caseName](browser, site);
} catch (error) {
  fail(`${caseName}: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await site.close();
}
finish();
