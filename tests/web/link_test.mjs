// The page as a shared link and as text, in the browser of $INVITE_ENGINE:
//   node link_test.mjs CASE SITE-FOLDER
//   link   the tab's title is the invitation's while loading, on the card,
//          playing and ended (the program's window title never reaches it);
//          the page's language, description, og:title, og:description,
//          og:image (a 1200 x 630 PNG: the demo's 2:1 frame letterboxed,
//          black bars, a picture between them), twitter:card, a favicon
//          that loads as a 32 x 32 picture
//   words  the caption lines reach a polite live region as they are
//          spelled, in order and once each; the title and the ended state
//          are text a screen reader reads
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  check, checkNoErrors, fail, finish, launchBrowser, openPage, requireWebgl2, serve, waitForState,
} from './browser.mjs';
import { playsPast } from './page_parts.mjs';

const [caseName, folder] = process.argv.slice(2);
const TITLE = 'Vantorix #2 \u00b7 Murnelle';

// A PNG's size and its pixels as RGB rows (8-bit RGB or RGBA, no interlace:
// what the build writes).
function decodePng(bytes) {
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  if (!bytes.subarray(0, 8).equals(signature)) return null;
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) return { width, height, rows: null };
      channels = { 2: 3, 6: 4 }[body[9]] || 0;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  if (!channels) return { width, height, rows: null };
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + add) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  return { width, height, channels, rows };
}

// The mean brightness of a row of the picture.
function rowLevel(png, y) {
  const row = png.rows[y];
  let sum = 0;
  for (let x = 0; x < png.width; ++x) for (let k = 0; k < 3; ++k) sum += row[x * png.channels + k];
  return sum / (png.width * 3);
}

// Keeps the caption lines said by the time the first frame is presented.
function noteSaidAtFirstFrame() {
  let page;
  Object.defineProperty(window, 'invitePage', {
    configurable: true,
    get: () => page,
    set: (value) => {
      page = value;
      const swapped = value.frameSwapped;
      value.frameSwapped = function (timeMs) {
        swapped.call(this, timeMs);
        if (window.__saidAtFirstFrame === undefined) window.__saidAtFirstFrame = window.invite.captionsSaid.slice();
      };
    },
  });
}

const cases = {
  async link(browser, site) {
    const page = await openPage(browser, site, 't=60');
    check(await page.title() === TITLE, `while loading the tab says "${await page.title()}", not "${TITLE}"`);
    const head = await page.evaluate(() => {
      const meta = (key) => {
        const element = document.querySelector(`meta[name="${key}"], meta[property="${key}"]`);
        return element ? element.getAttribute('content') : null;
      };
      const icon = document.querySelector('link[rel~="icon"]');
      return {
        lang: document.documentElement.lang,
        description: meta('description'),
        ogTitle: meta('og:title'),
        ogDescription: meta('og:description'),
        ogImage: meta('og:image'),
        twitterCard: meta('twitter:card'),
        icon: icon ? icon.href : null,
      };
    });
    check(head.lang === 'en', `the page's language is "${head.lang}", not "en"`);
    check((head.description || '').length >= 40, `the description is "${head.description}"`);
    check(head.ogTitle === TITLE, `og:title is "${head.ogTitle}"`);
    check((head.ogDescription || '').length >= 30, `og:description is "${head.ogDescription}"`);
    check(['summary_large_image', 'summary'].includes(head.twitterCard), `twitter:card is "${head.twitterCard}"`);

    // The preview image: the frame letterboxed, as a link preview shows it.
    if (check(head.ogImage, 'no og:image')) {
      const imageUrl = new URL(head.ogImage, site.url);
      const response = await fetch(imageUrl.href);
      check(response.ok, `og:image ${imageUrl.href} gives HTTP ${response.status}`);
      const png = response.ok ? decodePng(Buffer.from(await response.arrayBuffer())) : null;
      if (check(png && png.rows, `og:image ${imageUrl.href} is no 8-bit RGB PNG`) &&
          check(png.width === 1200 && png.height === 630, `og:image is ${png.width} x ${png.height}, not 1200 x 630`)) {
        const bars = [0, 14, 615, 629].map((y) => rowLevel(png, y));
        check(bars.every((l) => l < 1), `the preview's letterbox bars are not black (rows 0, 14, 615, 629: ${bars.map((l) => l.toFixed(1)).join(', ')})`);
        const picture = [15, 100, 315, 500, 614].map((y) => rowLevel(png, y));
        check(picture.every((l) => l > 20), `the preview shows no picture between its bars (rows 15, 100, 315, 500, 614: ${picture.map((l) => l.toFixed(1)).join(', ')})`);
        // The words over the board: bright letters in the upper rows.
        const brightest = Math.max(...png.rows.slice(30, 130).map((row) => Math.max(...row)));
        check(brightest > 200, `the preview's upper rows hold no bright letters (brightest ${brightest})`);
      }
    }
    if (check(head.icon && !head.icon.startsWith('data:'), `the favicon is "${head.icon}"`)) {
      const size = await page.evaluate((href) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve(null);
        image.src = href;
      }), head.icon);
      check(size && size[0] === 32 && size[1] === 32, `the favicon ${head.icon} does not load as a 32 x 32 picture (${size})`);
    }

    // The program's window title must not reach the tab.
    if (await waitForState(page, 'card')) {
      check(await page.title() === TITLE, `on the card the tab says "${await page.title()}"`);
      await page.keyboard.press('Enter');
      if (await waitForState(page, 'playing') && await playsPast(page, 60500, 'playing')) {
        check(await page.title() === TITLE, `playing, the tab says "${await page.title()}"`);
        await page.keyboard.press('Escape');
        if (await waitForState(page, 'ended')) check(await page.title() === TITLE, `ended, the tab says "${await page.title()}"`);
      }
    }
    checkNoErrors(page, 'the link');
  },

  async words(browser, site) {
    const page = await openPage(browser, site, 't=33&autostart');
    if (!await waitForState(page, 'playing')) return;
    const region = await page.evaluate(() => {
      const element = document.getElementById('words');
      return element ? { live: element.getAttribute('aria-live'), text: element.textContent, atMs: window.invite.lastFrameMs }
        : null;
    });
    if (!check(region, 'no live region for the words')) return;
    check(region.live === 'polite', `the words' region is aria-live="${region.live}", not "polite"`);
    // Before its line begins, a line is not said: judged by the frame drawn
    // last when the region was read (a busy machine may be past 34 s by then).
    check(!region.text.includes('Hi there') || region.atMs >= 34000,
      `"Hi there!" was said before 34 s (the frame drawn last: ${region.atMs} ms): "${region.text}"`);
    if (await playsPast(page, 34300, 'the first line')) {
      const said = await page.evaluate(() => document.getElementById('words').textContent);
      check(said.includes('Hi there!') && !said.includes('glad'), `at 34.3 s the region says "${said}"`);
    }
    if (await playsPast(page, 39300, 'the title lines')) {
      const lines = await page.evaluate(() => [...document.getElementById('words').children].map((p) => p.textContent));
      const want = ['Hi there!', "We're glad to present", 'Vantorix #2', '"Murnelle"'];
      check(JSON.stringify(lines) === JSON.stringify(want), `the lines said are ${JSON.stringify(lines)}, not ${JSON.stringify(want)}`);
    }
    // The title, as the card shows it, and the canvas's name while playing.
    const label = await page.evaluate(() => document.getElementById('canvas').getAttribute('aria-label') || '');
    check(label.includes('Vantorix #2') && label.includes('Murnelle'), `the playing canvas is named "${label}"`);
    await page.keyboard.press('Escape');
    if (await waitForState(page, 'ended')) {
      const ended = await page.evaluate(() => {
        const notice = document.querySelector('#notice [role="status"], #notice[role="status"]');
        const again = document.getElementById('again-button');
        return { status: notice ? notice.innerText : null, again: again ? again.innerText : null, focused: document.activeElement === again };
      });
      check(ended.status && /has ended/i.test(ended.status), `the ended state is no status text (${JSON.stringify(ended.status)})`);
      check(ended.again && /play it again/i.test(ended.again) && ended.focused,
        `the ended state's "play it again" is not the focused button (${JSON.stringify(ended)})`);
    }
    checkNoErrors(page, 'the words');

    // A start inside the second table says the lines already on the screen,
    // as its first frame is presented (a busy machine's next frames may be
    // past the next line's start).
    const later = await openPage(browser, site, 't=57&autostart', { initScript: noteSaidAtFirstFrame });
    if (await waitForState(later, 'playing') && await playsPast(later, 57200, 'from 57 s')) {
      const said = await later.evaluate(() => window.__saidAtFirstFrame);
      check(said.length === 3 && said[0].startsWith('MOD S3M') && said[2].startsWith('Deadline'),
        `from 57 s the lines said are ${JSON.stringify(said)}`);
    }
    const card = await openPage(browser, site, '');
    if (await waitForState(card, 'card')) {
      const heading = await card.evaluate(() => document.querySelector('#card h1')?.innerText);
      check(heading === 'Vantorix #2', `the card's heading reads "${heading}"`);
    }
    checkNoErrors(later, 'the words from 57 s');
  },
};

if (!cases[caseName] || !folder) {
  console.log(`usage: node link_test.mjs ${Object.keys(cases).join('|')} SITE-FOLDER`);
  process.exit(2);
}
if (!fs.existsSync(path.join(folder, 'index.html'))) fail(`no site in ${folder}`);
const site = await serve(folder);
const browser = await launchBrowser({ autoplay: true });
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
