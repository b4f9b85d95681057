// How fast the page gets going, in headless Chromium on the machine's own
// cores (taskset it to measure on fewer), over the site served on 127.0.0.1:
//   node bench/web/page_start.mjs [--site build-web/site] [--runs 7] [--t 0,12,60] [--click ready|MS]
// The click comes once what the page does behind the card is over (ready,
// the default: the soundtrack decoded and the first frame's draws made
// ready, "invite-soundtrack-decoded" and "invite-warmed-up", and 50 ms), or
// MS after the card showed.
// For each run, from the page's own performance marks (page.js):
//   card      navigation start to the ready card ("invite-card")
//   data      invite.data fetched and its checksum checked ("invite-data")
//   wasm      invite.wasm fetched and compiled ("invite-wasm")
//   startup   the program's start-up, main() to the card ("invite-main" to "invite-card")
//   decoded   navigation start to the soundtrack decoded whole, in slices
//             after the card showed ("invite-soundtrack-decoded")
//   warmed    navigation start to the GPU done with the unseen first frame
//             drawn behind the card ("invite-warmed-up")
//   card slice max, play slice max   the longest slice of that decoding
//             while the card showed, and during play (when any ran there)
//   click     the click's event time to the start of the second animation
//             frame after the demo's first frame was swapped: by then the
//             first frame has been on the screen (an upper bound); "at least":
//             to the start of the first, before which it cannot be (a lower
//             bound; the two are one frame of the browser apart, and the
//             GPU's time for the first frame lies between them); its parts:
//             the click to its handler, the seek to t, the first sound
//             mixed, the first frame drawn, and the click to the first
//             frame's swap being told ("invite-first-frame")
// and prints the median and the range of each. A figure, not a pass or fail.
import path from 'node:path';
import { launchBrowser, requireWebgl2, serve } from '../../tests/web/browser.mjs';
import { openPageWith } from '../../tests/web/page_parts.mjs';

const options = { site: 'build-web/site', runs: 7, t: '0,12,60', click: 'ready' };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) options[args[i].replace(/^--/, '')] = args[i + 1];

// The click's time, and the start of every animation frame of the browser
// (this callback is registered before the program's, so it runs first in
// each): the first frame is on the screen by the start of the animation
// frame after the one that followed it.
function noteClick() {
  window.__click = null;
  window.__ticks = [];
  window.addEventListener('pointerdown', (event) => { window.__click = event.timeStamp; }, true);
  const tick = (now) => {
    window.__ticks.push(performance.now());
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const site = await serve(path.resolve(options.site));
const browser = await launchBrowser({ autoplay: false });
const renderer = await requireWebgl2(browser);
const figures = {};
const note = (name, value) => { (figures[name] = figures[name] || []).push(value); };
try {
  for (const t of options.t.split(',')) {
    for (let run = 0; run < Number(options.runs); ++run) {
      const page = await openPageWith(browser, site, `t=${t}`, { initScript: noteClick });
      await page.waitForFunction(() => document.documentElement.dataset.state === 'card', null, { timeout: 120_000 });
      // What the page does once the card shows (the soundtrack decoded, the
      // first frame's draws made ready) over before the click, as a
      // viewer's would come later; or the click that many ms after the card.
      if (options.click === 'ready') {
        await page.waitForFunction(() => ['invite-soundtrack-decoded', 'invite-warmed-up']
          .every((name) => performance.getEntriesByName(name).length > 0), null, { timeout: 120_000 });
        await page.waitForTimeout(50);
      } else {
        await page.waitForFunction((ms) => performance.now() - performance.getEntriesByName('invite-card')[0].startTime >= ms,
          Number(options.click), { timeout: 120_000 });
      }
      await page.mouse.click(256, 128);
      await page.waitForFunction(() => {
        const mark = performance.getEntriesByName('invite-first-frame')[0];
        return mark && window.__ticks.filter((t) => t > mark.startTime).length >= 2;
      }, null, { timeout: 120_000 });
      const [next, shown] = await page.evaluate(() => {
        const mark = performance.getEntriesByName('invite-first-frame')[0].startTime;
        return window.__ticks.filter((t) => t > mark).slice(0, 2);
      });
      const marks = await page.evaluate(() => {
        const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
        return { card: at('invite-card'), data: at('invite-data'), wasm: at('invite-wasm'), main: at('invite-main'), click: window.__click,
                 decoded: at('invite-soundtrack-decoded'), warmed: at('invite-warmed-up'), start: at('invite-start'), sought: at('invite-start-sought'),
                 mixed: at('invite-start-mixed'), drawn: at('invite-start-drawn'), first: at('invite-first-frame'),
                 decode: window.invite.soundtrackDecode || null };
      });
      if (run > 0 || Number(options.runs) === 1) {   // the first run warms the server's and the browser's caches
        if (t === options.t.split(',')[0]) {
          note('card', marks.card);
          note('data', marks.data);
          note('wasm', marks.wasm);
          note('startup', marks.card - marks.main);
          if (Number.isFinite(marks.decoded)) note('decoded', marks.decoded);
          if (marks.decode) note('card slice max', marks.decode.longestCardSliceMs);
        }
        if (Number.isFinite(marks.warmed)) note(`warmed (t=${t})`, marks.warmed);
        if (marks.decode && marks.decode.playSlices > 0) note(`play slice max (t=${t})`, marks.decode.longestPlaySliceMs);
        note(`  to handler (t=${t})`, marks.start - marks.click);
        if (Number.isFinite(marks.sought)) {
          note(`  seek (t=${t})`, marks.sought - marks.start);
          note(`  mix (t=${t})`, marks.mixed - marks.sought);
          note(`  draw (t=${t})`, marks.drawn - marks.mixed);
        }
        note(`  to swap (t=${t})`, marks.first - marks.click);
        note(`click (t=${t})`, shown - marks.click);
        note(`  at least (t=${t})`, next - marks.click);
      }
      await page.context().close();
    }
  }
} finally {
  await browser.close();
  await site.close();
}
console.log(`WebGL 2 by ${renderer}`);
for (const [name, values] of Object.entries(figures)) {
  console.log(`${name.padEnd(14)} median ${median(values).toFixed(0).padStart(5)} ms   range ${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)} ms   (${values.length} runs)`);
}
