// Frames of the browser build at chosen moments against the Linux capture's:
//   node frames_test.mjs SITE-FOLDER INVITE-CAPTURE FRAME-CHECK WORK-FOLDER
// (the capture runs from its own folder, which holds the data).
// Each moment is loaded as ?t=T&still&autostart (the frame at demo time T
// drawn once, with no card to click, then nothing more), the canvas as the
// window shows it is taken, and FRAME-CHECK (frame_check.cpp) judges it against the capture's first frame
// from T: within the picture comparison's tolerance, and nearer its own
// moment than the other moments, which are other scenes. WORK-FOLDER keeps
// the pictures (web/, linux/ and the difference pictures) to look at.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  animationFrames, check, checkNoErrors, fail, finish, invite, launchBrowser, openPage, requireWebgl2, serve,
  siteFolder, waitFor, waitForState,
} from './browser.mjs';

// The title (its logo drawn), the models, the board with its depth of field, the letters in
// flight, the sparks along the traces.
const MOMENTS = [
  { name: 'title', s: 3.0 },
  { name: 'models', s: 12.0 },
  { name: 'board_depth_of_field', s: 19.8 },
  { name: 'letters', s: 45.0 },
  { name: 'sparks', s: 55.0 },
];

const [folder, capture, frameCheck, workGiven] = process.argv.slice(2);
if (!workGiven) {
  console.log('usage: node frames_test.mjs SITE-FOLDER INVITE-CAPTURE FRAME-CHECK WORK-FOLDER');
  process.exit(2);
}
siteFolder(folder);
const work = path.resolve(workGiven);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, 'web'), { recursive: true });

// The Linux frames first: the capture's first frame from each moment.
const linux = {};
for (const { name, s } of MOMENTS) {
  const out = path.join(work, 'linux', name);
  const run = spawnSync(capture, ['--quiet', '--jobs', '1', '--png', '--no-sound', '--start', String(s),
    '--end', String(s + 0.05), '-o', out], { encoding: 'utf8', cwd: path.dirname(capture) });
  linux[name] = path.join(out, 'frame_000000.png');
  if (run.status !== 0 || !fs.existsSync(linux[name])) {
    fail(`the Linux capture at ${s} s failed (${run.status}): ${(run.stderr || run.error || '').toString().trim()}`);
    finish();
  }
}

const site = await serve(folder);
const browser = await launchBrowser();
try {
  await requireWebgl2(browser);
  for (const { name, s } of MOMENTS) {
    const page = await openPage(browser, site, `t=${s}&still&autostart`);
    const shot = path.join(work, 'web', `${name}.png`);
    if (await waitForState(page, ['card', 'playing']) &&
        check(await waitFor(page, () => window.invite && window.invite.framesDrawn >= 1),
          `${name}: no frame was drawn at ${s} s`)) {
      // Two animation frames more: what was drawn has reached the window.
      await animationFrames(page, 2);
      const drawn = await invite(page);
      check(Math.abs(drawn.lastFrameMs - s * 1000) <= 1, `${name}: the frame drawn was at ${drawn.lastFrameMs} ms, not ${s * 1000}`);
      check(drawn.framesDrawn === 1, `${name}: with "still", ${drawn.framesDrawn} frames were drawn, not 1`);
      await page.locator('#canvas').screenshot({ path: shot });
      const others = MOMENTS.filter((m) => m.name !== name).map((m) => linux[m.name]);
      const judged = spawnSync(frameCheck, [shot, linux[name], ...others], { encoding: 'utf8' });
      console.log(`${name} at ${s} s:\n${judged.stdout.trim().replace(/^/gm, '  ')}`);
      if (judged.status !== 0)
        fail(`${name}: the frame at ${s} s does not match the Linux capture's${judged.stderr ? `: ${judged.stderr.trim()}` : ''}` +
          ` (see ${shot} and its .diff.png)`);
    }
    checkNoErrors(page, `${name} at ${s} s`);
    await page.context().close();
  }
} catch (error) {
  fail(`frames: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await site.close();
}
finish();
