// The page around the program (invite.js, invite.wasm, invite.data): it
// checks for WebGL 2, makes the sound's AudioContext and loads its worklet,
// loads the program, shows the start card while the program starts up, and
// starts the demo on the viewer's click or key (browsers start sound only
// after a gesture). The program tells the page of each frame it swaps and
// of the farewell and the end (window.invitePage, called from
// shell/web/main.cpp). Loading (page_loading.js) and the viewer's controls
// and keys (page_controls.js) are in files of their own.
//
// URL parameters:
//   t=SECONDS  start at that demo time (to share a moment; for the tests)
//   still      draw the frame at t once and nothing after it, no sound
//   autostart  start at once, as if the card had been clicked
//
// html[data-state] and window.invite.state: loading, card, playing,
// farewell, ended, no-webgl2, failed, not-served (opened as a file);
// window.invite.contextLost while the drawing context is gone (#lost says so
// after 3 s, with a link to reload at the moment reached). The performance marks "invite-card"
// (the program is ready), "invite-start" (the gesture) and
// "invite-first-frame" time the start-up; "invite-data" (invite.data in and
// checked), "invite-wasm" (compiled) and "invite-main" (the program's start-up
// begins) say what the card waits for.
'use strict';

(function () {
  const root = document.documentElement;
  const params = new URLSearchParams(window.location.search);
  const startSeconds = Math.max(0, Number.parseFloat(params.get('t')) || 0);
  const still = params.has('still');
  const autostart = params.has('autostart');
  const frameLogLength = 1000;

  const invite = {
    state: 'loading',
    framesDrawn: 0,      // frames swapped so far
    lastFrameMs: null,   // the demo time of the last one
    frameLog: [],        // the demo times of the last 1000
    heardMs: null,       // the sound clock's latest reading (the sound device sets it)
    loaded: 0,           // bytes of the program and its data fetched so far
    total: null,         // of these (null: the page does not know)
    captionsSaid: [],    // the caption lines handed to the live region, in order
    contextLost: false,  // the drawing context is gone and not yet given back
    lostAtMs: null,      // when it went (performance.now())
    restores: 0,         // times it was given back
    lostNoticeShown: false,
  };
  window.invite = invite;

  let audioContext = null;
  let programReady = false;
  let startWanted = autostart;
  let controls = null;

  function setState(state) {
    invite.state = state;
    root.dataset.state = state;
  }

  function showNotice(title, text, prompt) {
    document.getElementById('notice-title').textContent = title;
    document.getElementById('notice-text').textContent = text;
    document.getElementById('notice-prompt').textContent = prompt;
  }

  function fail(reason) {
    if (invite.state === 'failed' || invite.state === 'no-webgl2' || invite.state === 'not-served') return;
    setState('failed');
    showNotice('Sorry', 'The invitation could not play: ' + reason + '.', 'Reload the page to try again.');
  }

  // The program's message boxes stay on the page until dismissed.
  window.inviteMessageBox = function (caption, text) {
    const box = document.createElement('div');
    box.className = 'box';
    box.setAttribute('role', 'alert');
    const title = document.createElement('strong');
    title.textContent = caption;
    const body = document.createElement('span');
    body.textContent = text;
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', function () { box.remove(); });
    box.append(title, body, document.createElement('br'), ok);
    document.getElementById('boxes').append(box);
  };

  function start() {
    if (invite.state !== 'card') return;
    // The sound clock stands still while the context is suspended: the
    // demo truly starts here. A still frame plays no sound.
    if (audioContext !== null && !still) audioContext.resume().catch(function () {});
    setState('playing');
    performance.mark('invite-start');
    window.Module._inviteStart(startSeconds, still ? 1 : 0);
    controls.playing();
    if (!still) watchSound();
  }

  // ---- the sound's watch -------------------------------------------------
  // A context that is not running soon after the gesture (a browser with no
  // sound output keeps it suspended, or its time stands), or a worklet that
  // fails, leaves the demo to play silent on the page's clock from the moment
  // drawn; the page says so quietly. A context that runs later (a browser
  // slow to open its output) has the sound join at the demo's time, and the
  // note goes: the demo never waits for the sound, nor jumps back to it.
  // invite.sound: "playing", "silent" or "joined".
  const soundStartLimitMs = 500;
  let soundWatch = null;

  // Whether the sound plays: the context's time moves (read from its own
  // thread in some browsers, where its state still waits for a task of the
  // page's), or the worklet has said it plays.
  function soundMoves(timeThen) {
    if (audioContext === null) return false;
    return audioContext.currentTime > timeThen || window.Module.inviteSoundPlayed > 0;
  }

  function watchSound() {
    if (audioContext === null) {
      playSilent('this browser gives no sound output', true);
      return;
    }
    invite.sound = 'playing';
    const timeAtStart = audioContext.currentTime;
    // The context's state and time reach the page in tasks of their own: a
    // page thread held past the limit (the first frame's draws) may not
    // have heard yet that the sound started in time. Judged only once a
    // short wait came on time, so that what was pending has come.
    const settleMs = 100;
    function judge(dueAt, looks) {
      soundWatch = null;
      if (audioContext === null || invite.state !== 'playing') return;
      if (soundMoves(timeAtStart)) return;
      const late = performance.now() - dueAt > settleMs / 2;
      if ((looks === 0 || late) && looks < 4) {
        soundWatch = setTimeout(judge, settleMs, performance.now() + settleMs, looks + 1);
        return;
      }
      if (audioContext.state !== 'running') playSilent('the sound did not start (' + audioContext.state + ')');
      else playSilent('the sound did not start (its time stands)');
    }
    soundWatch = setTimeout(judge, soundStartLimitMs, performance.now() + soundStartLimitMs, 0);
  }

  // forGood: the sound cannot come back (no context, the worklet failed);
  // else a context that runs later has the sound join.
  function playSilent(reason, forGood) {
    if (invite.sound === 'silent') return;
    invite.sound = 'silent';
    invite.silentReason = reason;
    if (soundWatch !== null) clearTimeout(soundWatch);
    soundWatch = null;
    console.info('invite: playing without sound: ' + reason);
    if (invite.state === 'playing') window.Module._inviteSoundFailed(forGood ? 1 : 0);
    const note = document.getElementById('sound-note') || document.createElement('p');
    note.id = 'sound-note';
    note.setAttribute('role', 'status');
    note.textContent = 'Playing without sound: ' + reason + '.';
    note.style.cssText = 'position:fixed;left:0.5em;bottom:0.3em;margin:0;font:12px sans-serif;opacity:0.55;' +
      'color:#ccc;pointer-events:none;z-index:1';
    document.body.append(note);
    if (forGood) {
      if (audioContext !== null) audioContext.close().catch(function () {});
      audioContext = null;
    } else {
      awaitLateSound(audioContext);
    }
  }

  // Sound that starts after the demo went on silent joins it at its time.
  function awaitLateSound(context) {
    if (context === null) return;
    const timeThen = context.currentTime;
    const look = function () {
      if (context !== audioContext || invite.sound !== 'silent' || invite.state !== 'playing') return;
      if (soundMoves(timeThen)) {
        invite.sound = 'joined';
        const note = document.getElementById('sound-note');
        if (note !== null) note.remove();
        console.info('invite: the sound started late and joins the demo');
        window.Module._inviteSoundStarted();
        return;
      }
      soundWatch = setTimeout(look, 100);
    };
    soundWatch = setTimeout(look, 100);
  }

  // The farewell's end has reached the speaker by the context's own account,
  // which may run a little ahead of it: the context is closed a moment later,
  // so that what the system still holds is heard.
  function closeSoundAfterTail() {
    const context = audioContext;
    audioContext = null;
    if (context !== null) setTimeout(function () { context.close().catch(function () {}); }, 300);
  }

  // The worklet says when it failed (audio/web/web_sound.js).
  window.addEventListener('invite-sound-failed', function (event) {
    if (invite.state === 'playing') playSilent('the sound stopped (' + (event.detail || 'the worklet failed') + ')', true);
  });

  function wantStart() {
    startWanted = true;
    if (programReady) start();
  }

  function playAgain() {
    window.location.reload();
  }

  // What each key does is page_controls.js's table (keyRole).
  function onKeyDown(event) {
    const role = controls.keyRole(event, invite.state);
    if (role === null || role === 'end') return;   // Escape goes on to the program
    // A key the page acts on is the page's, not the demo's.
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.repeat) return;
    if (role === 'start') {
      if (invite.state === 'ended') playAgain();
      else if (invite.state === 'loading' || invite.state === 'card') wantStart();
    } else {
      controls.act(role);
    }
  }

  function onPointerDown(event) {
    if (event.button !== 0) return;
    if (event.target.closest && event.target.closest('#controls, #boxes')) return;
    if (invite.state === 'loading' || invite.state === 'card') {
      event.preventDefault();
      wantStart();
    } else if (invite.state === 'ended') {
      playAgain();
    }
  }

  // ---- the words as text: the caption lines, said as they are spelled ---------

  const captionLines = [];   // { table, startMs, text } from the program (main.cpp)

  function sayCaption(line) {
    const said = document.createElement('p');
    said.textContent = line.text;
    document.getElementById('words').append(said);
    invite.captionsSaid.push(line.text);
  }

  // The lines whose spelling began by the frame's time; at the first frame,
  // the lines already on the screen (those of the latest table begun).
  let captionsUpTo = null;
  function sayCaptionsTo(timeMs) {
    if (captionsUpTo === null) {
      let table = 0;
      for (const line of captionLines) if (line.startMs <= timeMs) table = Math.max(table, line.table);
      for (const line of captionLines) if (line.table === table && line.startMs <= timeMs) sayCaption(line);
    } else {
      for (const line of captionLines) if (line.startMs > captionsUpTo && line.startMs <= timeMs) sayCaption(line);
    }
    if (captionsUpTo === null || timeMs > captionsUpTo) captionsUpTo = timeMs;
  }

  window.invitePage = {
    captionLine: function (table, startMs, text) {
      captionLines.push({ table: table, startMs: startMs, text: text.trim() });
    },
    ready: function () {
      programReady = true;
      performance.mark('invite-card');
      setState('card');
      document.getElementById('start-button').focus({ preventScroll: true });
      if (startWanted) {
        start();
        return;
      }
      // Once the card is on the screen, the soundtrack is made ready for
      // the start (its pass measured, the seek to t), off the click's path.
      requestAnimationFrame(function () {
        setTimeout(function () {
          if (invite.state === 'card' && !still) window.Module._invitePrepareStart(startSeconds);
        }, 0);
      });
    },
    failed: function (reason) { fail(reason); },
    frameSwapped: function (timeMs) {
      invite.framesDrawn += 1;
      if (invite.framesDrawn === 1) performance.mark('invite-first-frame');
      invite.lastFrameMs = timeMs;
      if (!still) sayCaptionsTo(timeMs);
      invite.frameLog.push(timeMs);
      if (invite.frameLog.length > frameLogLength) invite.frameLog.splice(0, invite.frameLog.length - frameLogLength);
    },
    farewell: function () { setState('farewell'); },
    ended: function () {
      setState('ended');
      controls.ended();
      if (lostTimer !== null) clearTimeout(lostTimer);
      lostTimer = null;
      closeSoundAfterTail();
      showNotice('Vantorix #2', 'The invitation has ended. Thank you for watching.',
                 controls.touch ? 'tap to play it again' : 'click or press a key to play it again');
      document.getElementById('again-button').focus({ preventScroll: true });
    },
  };

  // ---- the drawing context lost: the program stops drawing while the music
  // plays on, and makes its picture anew when the browser gives the context
  // back (main.cpp). Where nothing comes back within lostWaitMs, the page
  // says so and offers the page again at the moment the music has reached.

  const lostWaitMs = 3000;
  let lostTimer = null;

  // The moment heard now: the program's sound clock, which goes on while
  // no frame is drawn; else the last frame's time and the time since.
  function momentNowMs() {
    const heard = window.Module && window.Module._inviteHeardMs ? window.Module._inviteHeardMs() : -1;
    if (heard >= 0) return heard;
    const last = invite.lastFrameMs !== null ? invite.lastFrameMs : startSeconds * 1000;
    return last + (invite.lostAtMs !== null ? performance.now() - invite.lostAtMs : 0);
  }

  function showLostNotice() {
    lostTimer = null;
    const notice = document.getElementById('lost');
    const link = document.getElementById('lost-reload');
    link.href = window.invitePageControls.linkAt(momentNowMs());
    notice.hidden = false;
    invite.lostNoticeShown = true;
  }

  function onContextLost() {
    invite.contextLost = true;
    invite.lostAtMs = performance.now();
    if (lostTimer === null) lostTimer = setTimeout(showLostNotice, lostWaitMs);
  }

  function onContextRestored() {
    invite.contextLost = false;
    invite.lostAtMs = null;
    invite.restores += 1;
    if (lostTimer !== null) clearTimeout(lostTimer);
    lostTimer = null;
    document.getElementById('lost').hidden = true;
    invite.lostNoticeShown = false;
  }

  function watchContextLoss() {
    const canvas = document.getElementById('canvas');
    canvas.addEventListener('webglcontextlost', onContextLost);
    canvas.addEventListener('webglcontextrestored', onContextRestored);
    // The link is made at the moment it is followed, the music having gone on.
    document.getElementById('lost-reload').addEventListener('click', function (event) {
      event.currentTarget.href = window.invitePageControls.linkAt(momentNowMs());
    });
  }

  // ------------------------------------------------------------------------------

  function hasWebGl2() {
    try {
      const probe = document.createElement('canvas');
      const gl = probe.getContext('webgl2');
      if (gl === null) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose !== null) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  // The sound's context, suspended until the start gesture, with the
  // worklet the sound device plays through. Without either the demo runs
  // silent on the timer.
  async function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (typeof Context !== 'function') return null;
    let context = null;
    try {
      context = new Context({ sampleRate: 44100, latencyHint: 'interactive' });
      if (!context.audioWorklet) throw new Error('no AudioWorklet');
      // A browser that lets sound start without a gesture runs the context
      // at once: hold it, so the soundtrack (and the clock) wait for the start.
      if (context.state === 'running') await context.suspend();
      await context.audioWorklet.addModule('sound_worklet.js');
      window.invitePageControls.routeThroughMute(context);
      return context;
    } catch (e) {
      console.warn('invite: no sound (' + (e && e.message ? e.message : e) + '); the demo plays silent');
      if (context !== null) context.close().catch(function () {});
      return null;
    }
  }

  function showProgress(loaded, total) {
    invite.loaded = loaded;
    invite.total = total;
    const bar = document.getElementById('progress');
    if (total === null) {
      bar.removeAttribute('value');   // a bar that says it is busy
      return;
    }
    bar.max = total;
    bar.value = Math.min(loaded, total);
  }

  // The program's files come through page_loading.js: the data checked, the
  // wasm compiled as it arrives; invite.js runs once the data is in.
  async function loadProgram(loading) {
    window.Module = {
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { fail('the program stopped (' + what + ')'); },
      inviteAudioContext: audioContext,
      // From here main() runs: the program's start-up, up to "invite-card".
      onRuntimeInitialized: function () { performance.mark('invite-main'); },
      instantiateWasm: function (imports, done) {
        loading.wasm.then(function (module) { return WebAssembly.instantiate(module, imports); })
          .then(function (instance) { done(instance); }, function (e) { fail(describe(e)); });
        return {};
      },
    };
    let data;
    let url;
    try {
      loading.wasm.then(function () { performance.mark('invite-wasm'); }, function () {});
      [data, url] = await Promise.all([loading.data.then(function (d) { performance.mark('invite-data'); return d; }),
                                       loading.script]);
    } catch (e) {
      fail(describe(e));
      return;
    }
    window.Module.getPreloadedPackage = function () {
      const given = data;
      data = null;
      return given;
    };
    const script = document.createElement('script');
    script.src = url;
    script.async = true;
    script.onerror = function () { fail('invite.js could not be run'); };
    document.body.append(script);
  }

  function describe(e) {
    return String(e && e.message ? e.message : e);
  }

  async function begin() {
    setState('loading');
    controls = window.invitePageControls.setUp({
      state: function () { return invite.state; },
      nowMs: function () { return invite.lastFrameMs !== null ? invite.lastFrameMs : startSeconds * 1000; },
      end: function () { if (window.Module && window.Module._inviteEnd) window.Module._inviteEnd(); },
    });
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('pointerdown', onPointerDown);
    document.getElementById('start-button').addEventListener('click', wantStart);
    document.getElementById('again-button').addEventListener('click', playAgain);
    watchContextLoss();
    if (window.location.protocol === 'file:') {
      setState('not-served');
      showNotice('Sorry', window.invitePageLoading.servedOnly + '.', '');
      return;
    }
    if (!hasWebGl2()) {
      setState('no-webgl2');
      showNotice('Sorry', 'This browser has no WebGL 2, which the invitation draws with. ' +
                 'A current Firefox, Chrome, Edge or Safari plays it.', '');
      return;
    }
    // The files come while the sound's context and worklet open.
    const loading = window.invitePageLoading.startLoading(showProgress);
    audioContext = await openAudio();
    loadProgram(loading);
  }

  window.addEventListener('error', function (event) {
    if (invite.state === 'loading' || invite.state === 'card') fail(String(event.message || 'a script failed'));
  });

  begin();
})();
