// The drawing context lost during play, and given back or not:
//   node context_loss_test.mjs restore SITE-FOLDER INVITE-CAPTURE FRAME-CHECK WORK-FOLDER
//   node context_loss_test.mjs no_restore SITE-FOLDER INVITE-CAPTURE FRAME-CHECK WORK-FOLDER
// restore: at a light scene and at a heavy one, WEBGL_lose_context takes the
// context away during play and gives it back a second later. The first frame
// drawn after it is taken from the canvas as it is presented and judged
// against the Linux capture of its own moment by FRAME-CHECK (as web.frames
// judges); its moment is the sound's, gone on through the loss; the sound
// worklet's record (?record) shows no silence and no underrun from before the
// loss to after the restore; no console error.
// no_restore: the context is taken away and not given back: after 3 s the
// page says the picture was lost and links to the page again at the moment
// the music has reached.
// WORK-FOLDER keeps the pictures (restored frames, captures, the notice).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  check, checkNoErrors, fail, finish, launchBrowser, openPage, requireWebgl2, serve, showsText, siteFolder,
  waitFor, waitForState,
} from './browser.mjs';
import { soundOutput } from './page_parts.mjs';

// Where the context goes: the models (light), the letters in flight over the
// board with its screen copies (heavy).
const MOMENTS = [
  { name: 'light', s: 11.0, loseAfterMs: 2000 },
  { name: 'heavy', s: 43.5, loseAfterMs: 2000 },
];
// The play before the loss that the sound after the restore is held to.
const BASELINE_MS = 1500;
const LOST_FOR_MS = 1000;
// The sound clock read after the restore against the audio context's own
// time since the loss: a clock reset or held during the loss is seconds off.
const CLOCK_SLACK_MS = 250;

const [which, folder, capture, frameCheck, workGiven] = process.argv.slice(2);
if (!['restore', 'no_restore'].includes(which) || !workGiven) {
  console.log('usage: node context_loss_test.mjs restore|no_restore SITE-FOLDER INVITE-CAPTURE FRAME-CHECK WORK-FOLDER');
  process.exit(2);
}
siteFolder(folder);
const work = path.resolve(workGiven, which);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// The capture's frame at ms, as a PNG file.
function captureAt(name, ms) {
  const out = path.join(work, `linux_${name}`);
  const s = (ms / 1000).toFixed(3);
  const run = spawnSync(capture, ['--quiet', '--jobs', '1', '--png', '--no-sound', '--start', `${ms}ms`,
    '--end', `${ms + 20}ms`, '-o', out], { encoding: 'utf8', cwd: path.dirname(capture) });
  const frame = path.join(out, 'frame_000000.png');
  if (run.status !== 0 || !fs.existsSync(frame)) {
    fail(`the Linux capture at ${s} s failed (${run.status}): ${(run.stderr || run.error || '').toString().trim()}`);
    return null;
  }
  return frame;
}

// In the page: every frame presented after the context came back is kept
// as it is presented (the canvas still holds it then), the first one as a
// picture; the loss itself through WEBGL_lose_context.
function watchFrames() {
  const page = window.invitePage;
  const shown = page.frameSwapped;
  window.__loss = { restoredFrames: [], picture: null, marks: {} };
  // The audio context's frame at each step, to place the sound's gaps.
  const mark = (what) => {
    const ctx = window.Module.inviteAudioContext;
    if (ctx && window.__loss.marks[what] === undefined) window.__loss.marks[what] = Math.round(ctx.currentTime * ctx.sampleRate);
  };
  const canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', () => mark('lost'));
  canvas.addEventListener('webglcontextrestored', () => mark('restored'));
  window.__loss.presentedAt = [];
  page.frameSwapped = function (timeMs) {
    shown(timeMs);
    const loss = window.__loss;
    loss.presentedAt.push(Math.round(performance.now()));
    if (window.invite.restores === 0) return;
    loss.restoredFrames.push(timeMs);
    mark('firstFrame');
    if (loss.restoredFrames.length === 5) mark('fifthFrame');
    if (loss.picture !== null) return;
    loss.heardAtPictureMs = window.Module._inviteHeardMs();
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext('2d').drawImage(canvas, 0, 0);
    loss.picture = copy.toDataURL('image/png');
    loss.pictureMs = timeMs;
  };
  const gl = document.getElementById('canvas').getContext('webgl2');
  window.__lose = gl.getExtension('WEBGL_lose_context');
}

// The sound's readings: the program's clock and the audio context's time.
const soundNow = () => ({
  heardMs: window.Module._inviteHeardMs(),
  contextMs: window.Module.inviteAudioContext ? window.Module.inviteAudioContext.currentTime * 1000 : null,
});

// The worklet's chunks that hold the context's frames from .. to (to null:
// all from on): frames in all, the silence it played for want of ours, where
// ([context frame, frames]), and the context's frames skipped between
// chunks. The context's frames, not our clock: the record says what the
// speaker got.
const soundBetween = ([from, to]) => {
  const s = window.inviteSound;
  let frames = 0, silent = 0, skipped = 0;
  const gaps = [];
  let previous = null;
  for (let j = 0; j < s.chunks.length; ++j) {
    const length = s.chunks[j].length / 2;
    const [contextFrame, oursBefore, oursAfter] = s.starts[j];
    if (contextFrame + length <= from || (to !== null && contextFrame >= to)) continue;
    frames += length;
    silent += length - (oursAfter - oursBefore);
    if (length > oursAfter - oursBefore) gaps.push([contextFrame, length - (oursAfter - oursBefore)]);
    if (previous !== null) skipped += Math.abs(contextFrame - previous);
    previous = contextFrame + length;
  }
  return { frames, silent, skipped, gaps };
};

async function playing(browser, site, s) {
  const page = await openPage(browser, site, `t=${s}&autostart&record`);
  if (!await waitForState(page, 'playing')) return null;
  if (!check(await waitFor(page, () => window.invite.framesDrawn >= 3 && window.Module && window.Module._inviteHeardMs() >= 0),
    'the demo did not play with its sound')) return null;
  await page.evaluate(watchFrames);
  if (!check(await page.evaluate(() => window.__lose !== null), 'the browser offers no WEBGL_lose_context')) return null;
  return page;
}

async function restoreCase(browser, site) {
  const judged = [];
  for (const { name, s, loseAfterMs } of MOMENTS) {
    const page = await playing(browser, site, s);
    if (page === null) continue;
    await page.waitForTimeout(loseAfterMs);
    const before = await page.evaluate(soundNow);
    await page.evaluate(() => window.__lose.loseContext());
    check(await waitFor(page, () => window.invite.contextLost), `${name}: the page was not told of the loss`);
    // The loss reaches the page as an event of its own, a frame or two after
    // the call: from then on nothing is drawn.
    const framesBefore = await page.evaluate(() => window.invite.framesDrawn);
    // Nothing is drawn while the context is gone.
    await page.waitForTimeout(LOST_FOR_MS);
    const framesLost = await page.evaluate(() => window.invite.framesDrawn);
    check(framesLost === framesBefore, `${name}: ${framesLost - framesBefore} frames were presented while the context was lost`);
    await page.evaluate(() => window.__lose.restoreContext());
    if (!check(await waitFor(page, () => window.__loss.restoredFrames.length >= 5),
      `${name}: no frames after the context was given back`)) {
      checkNoErrors(page, `${name}`);
      await page.context().close();
      continue;
    }
    const after = await page.evaluate(soundNow);
    const loss = await page.evaluate(() => window.__loss);
    // The stretch after the restore that the sound is judged over, and the
    // last chunks recorded in it come in.
    await page.waitForTimeout(BASELINE_MS + 300);
    // From the loss as the page got it to the first frame after the restore:
    // the stretch the loss itself holds, where the thread draws nothing and
    // the scene is made again a piece at a task. Then the frames that follow
    // in the new context, held to the play before the loss: on a busy
    // machine a heavy scene's frames alone may hold the thread up longer
    // than the sound's queue lasts, with or without a loss.
    const m = loss.marks;
    const rate = 44100;
    const baselineFrames = Math.round(BASELINE_MS * rate / 1000);
    const sound = await page.evaluate(soundBetween, [m.lost, m.firstFrame]);
    const afterSound = await page.evaluate(soundBetween, [m.firstFrame, m.firstFrame + baselineFrames]);
    const beforeSound = await page.evaluate(soundBetween, [m.lost - baselineFrames, m.lost]);
    const whole = await page.evaluate(soundBetween, [m.lost - baselineFrames, null]);

    // The moment goes on at the sound's time, as though nothing had happened.
    const heardGone = after.heardMs - before.heardMs;
    const contextGone = after.contextMs - before.contextMs;
    console.log(`${name}: lost at ${before.heardMs} ms; the first frame after the restore at ${loss.pictureMs} ms (the sound at ${loss.heardAtPictureMs} ms); ` +
      `the sound clock went on ${heardGone} ms while the audio context ran ${contextGone.toFixed(0)} ms; ` +
      `from the loss to the first frame after: ${sound.frames} frames recorded, ${sound.silent} of them silence; ` +
      `the ${BASELINE_MS} ms after that frame ${afterSound.silent} frames of silence, the ${BASELINE_MS} ms before the loss ` +
      `${beforeSound.silent}; ${whole.skipped} frames skipped`);
    check(Math.abs(heardGone - contextGone) <= CLOCK_SLACK_MS,
      `${name}: the sound clock went on ${heardGone} ms across the loss, the audio context ${contextGone.toFixed(0)} ms`);
    check(loss.pictureMs >= before.heardMs + LOST_FOR_MS / 2,
      `${name}: the first frame after the restore is at ${loss.pictureMs} ms, before the loss's moment went on (${before.heardMs} ms)`);
    // Its moment against the sound's as it was presented (read later, after
    // more frames, the sound has gone on by as long as a busy machine took
    // to draw them).
    check(Math.abs(loss.pictureMs - loss.heardAtPictureMs) <= 1000,
      `${name}: the frame after the restore (${loss.pictureMs} ms) is not at the sound's time as it was presented ` +
      `(${loss.heardAtPictureMs} ms)`);
    check(sound.frames >= (LOST_FOR_MS / 1000) * rate && sound.silent === 0,
      `${name}: the sound has a gap from the loss to the first frame after the restore (${sound.frames} frames ` +
      `recorded, ${sound.silent} of them silence)`);
    check(afterSound.frames >= baselineFrames && afterSound.silent <= beforeSound.silent,
      `${name}: the sound has more silence in the ${BASELINE_MS} ms after the restore (${afterSound.silent} frames, of ` +
      `${afterSound.frames} recorded) than in the ${BASELINE_MS} ms of play before the loss (${beforeSound.silent})`);
    check(whole.skipped === 0, `${name}: the record skips ${whole.skipped} of the context's frames`);
    const steps = loss.presentedAt.slice(1).map((t, i) => t - loss.presentedAt[i]).slice(-12);
    console.log(`  the last frames, frame to frame (ms): ${steps.join(' ')}`);
    const at = (f) => `${((f - m.lost) / 44.1).toFixed(0)} ms`;
    console.log(`  after the loss: restored at ${at(m.restored)}, first frame ${at(m.firstFrame)}, fifth ${at(m.fifthFrame)}; ` +
      `silence at ${[...sound.gaps, ...afterSound.gaps].map(([f, n]) => `${at(f)} (${n})`).join(', ') || 'none'}`);
    const shot = path.join(work, `${name}_restored.png`);
    fs.writeFileSync(shot, Buffer.from(loss.picture.split(',')[1], 'base64'));
    judged.push({ name, shot, ms: loss.pictureMs });
    checkNoErrors(page, `${name}`);
    await page.context().close();
  }
  // Each restored frame against the capture of its moment, and nearer it
  // than the other moment's.
  const frames = judged.map((j) => ({ ...j, linux: captureAt(j.name, j.ms) }));
  for (const j of frames) {
    if (j.linux === null) continue;
    const others = frames.filter((o) => o !== j && o.linux !== null).map((o) => o.linux);
    const verdict = spawnSync(frameCheck, [j.shot, j.linux, ...others], { encoding: 'utf8' });
    console.log(`${j.name}, restored at ${j.ms} ms:\n${verdict.stdout.trim().replace(/^/gm, '  ')}`);
    if (verdict.status !== 0)
      fail(`${j.name}: the frame after the restore (${j.ms} ms) does not match the Linux capture's` +
        `${verdict.stderr ? `: ${verdict.stderr.trim()}` : ''} (see ${j.shot} and its .diff.png)`);
  }
  check(judged.length === MOMENTS.length, `only ${judged.length} of ${MOMENTS.length} moments were restored`);
}

async function noRestoreCase(browser, site) {
  const page = await playing(browser, site, MOMENTS[0].s);
  if (page === null) return;
  await page.evaluate(() => window.__lose.loseContext());
  const lostAt = await page.evaluate(() => performance.now());
  check(await waitFor(page, () => window.invite.contextLost), 'the page was not told of the loss');
  // Not before the 3 s.
  await page.waitForTimeout(1500);
  check(!await showsText(page, 'The picture was lost'), 'the page says the picture was lost before 3 s had passed');
  check(await waitFor(page, () => window.invite.lostNoticeShown, undefined, 20_000), 'no word on the lost picture');
  const shownAfter = await page.evaluate((t) => performance.now() - t, lostAt);
  check(shownAfter >= 2900, `the word came ${shownAfter.toFixed(0)} ms after the loss, before 3 s`);
  check(await showsText(page, 'The picture was lost'), 'the word on the lost picture does not show');
  await page.screenshot({ path: path.join(work, 'no_restore.png') });
  // The link goes to the moment the music has reached, made as it is followed.
  const heard = await page.evaluate(() => window.Module._inviteHeardMs());
  const lostUrl = page.url();
  await page.locator('#lost-reload').click();
  await page.waitForURL((url) => url.href !== lostUrl && url.searchParams.has('t'));
  const t = Number.parseFloat(new URL(page.url()).searchParams.get('t'));
  console.log(`no restore: the word after ${shownAfter.toFixed(0)} ms; the sound at ${heard} ms; the link to t=${t}`);
  check(Math.abs(t * 1000 - heard) <= 1500, `the reload link goes to t=${t}, not the moment reached (${heard} ms)`);
  check(t * 1000 > MOMENTS[0].s * 1000 + 2000, `the reload link goes to t=${t}, not on past the loss`);
  await waitForState(page, ['card', 'playing']);
  checkNoErrors(page, 'no restore');
  await page.context().close();
}

const site = await serve(folder);
// The sound is judged across the loss: it must play.
const browser = await launchBrowser({ autoplay: true, env: await soundOutput() });
try {
  await requireWebgl2(browser);
  if (which === 'restore') await restoreCase(browser, site);
  else await noRestoreCase(browser, site);
} catch (error) {
  fail(`context loss: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await site.close();
}
finish();
