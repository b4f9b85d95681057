// The viewer's controls around the demo: full screen, mute, the link to the
// moment now, the screen kept awake while it plays, and which key does what.
//
// The keys (the page's, before the program sees them):
//
//   key                               card            playing          ended
//   Enter, Space, letters, digits,    starts          the demo's       plays it again
//     arrows, other keys that type
//   F  (or a double-click)            full screen     full screen      full screen
//   M                                 mute            mute             -
//   S                                 copies the link copies the link  -
//   Escape                            nothing         ends the demo    nothing
//   Tab                               moves the focus moves the focus  moves the focus
//   Shift, Control, Alt, Meta alone,  nothing         nothing          nothing
//     F1 to F12, any key with
//     Control, Alt or Meta
//
// F, M and S act on the card without starting the demo. A double-click
// anywhere toggles full screen; the small buttons (bottom right) show when
// the pointer moves and when they have the focus.
//
// Escape in full screen: the browser takes Escape to leave full screen and
// does not hand it to the page. Where it offers keyboard lock (Chromium),
// the page locks Escape while in full screen, so Escape ends the demo as
// always, and holding Escape leaves full screen. Elsewhere, leaving full
// screen by the browser's own way (Escape, its menu) while the demo plays
// is taken as Escape: the farewell plays. F, a double-click and the button
// leave full screen without ending anything.
'use strict';

(function () {
  const root = document.documentElement;

  // Every key's role on the page: 'start', 'fullscreen', 'mute', 'share',
  // 'end', or null (nothing: the browser or the demo keeps it).
  function keyRole(event, state) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    const key = event.key;
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Tab', 'Dead', 'Unidentified'].includes(key)) return null;
    if (/^F\d+$/.test(key)) return null;
    const letter = key.length === 1 ? key.toLowerCase() : '';
    if (letter === 'f') return 'fullscreen';
    if (letter === 'm' && state !== 'ended') return 'mute';
    if (letter === 's' && state !== 'ended') return 'share';
    if (key === 'Escape') return state === 'playing' ? 'end' : null;
    if (state === 'loading' || state === 'card' || state === 'ended') return 'start';
    return null;
  }

  // ---- full screen -------------------------------------------------------------

  // When the page last asked to leave full screen: a leave that follows
  // within leaveGraceMs is the page's own, whatever the browser's promise
  // said of it (it may refuse an exit that races the entry, and leave all
  // the same).
  const leaveGraceMs = 3000;
  let leaveAskedAt = -Infinity;
  let wasFullscreen = false;
  let onLeftByBrowser = null;

  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement || null;

  function lockEscape() {
    if (navigator.keyboard && typeof navigator.keyboard.lock === 'function')
      navigator.keyboard.lock(['Escape']).catch(function () {});
  }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      leaveAskedAt = performance.now();
      const exit = document.exitFullscreen || document.webkitExitFullscreen;
      Promise.resolve(exit.call(document)).catch(function () {});
      return;
    }
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (typeof request !== 'function') return;
    Promise.resolve(request.call(root, { navigationUI: 'hide' })).then(lockEscape, function () {});
  }

  function onFullscreenChange() {
    const on = fullscreenElement() !== null;
    document.getElementById('fullscreen-button').setAttribute('aria-pressed', String(on));
    // The same change may be told twice (prefixed and not): once is enough.
    if (on === wasFullscreen) return;
    wasFullscreen = on;
    if (on) return;
    if (navigator.keyboard && typeof navigator.keyboard.unlock === 'function') navigator.keyboard.unlock();
    const ours = performance.now() - leaveAskedAt < leaveGraceMs;
    leaveAskedAt = -Infinity;
    if (!ours && onLeftByBrowser !== null) onLeftByBrowser();
  }

  // ---- mute --------------------------------------------------------------------

  // The sound goes to the context's destination; a gain in front of it mutes
  // without stopping anything, so the context's clock, which is the demo's,
  // runs on.
  const soundIcon = 'M4 9h4l5-4v14l-5-4H4zM16.5 8.5a5 5 0 0 1 0 7M19 6a8.5 8.5 0 0 1 0 12';
  const mutedIcon = 'M4 9h4l5-4v14l-5-4H4zM16 9l6 6M22 9l-6 6';
  let muteGain = null;
  let muted = false;

  function routeThroughMute(context) {
    if (!context || typeof context.createGain !== 'function') return;
    const speaker = context.destination;
    muteGain = context.createGain();
    muteGain.connect(speaker);
    muteGain.gain.value = muted ? 0 : 1;
    Object.defineProperty(context, 'destination', { configurable: true, get: function () { return muteGain; } });
  }

  function setMuted(on) {
    muted = on;
    if (muteGain !== null) muteGain.gain.value = on ? 0 : 1;
    const button = document.getElementById('mute-button');
    button.setAttribute('aria-pressed', String(on));
    // The speaker's waves give way to a cross.
    button.querySelector('path').setAttribute('d', on ? mutedIcon : soundIcon);
    window.invite.muted = on;
  }

  // ---- share -------------------------------------------------------------------

  function linkAt(ms) {
    const url = new URL(window.location.href);
    url.search = '';
    url.hash = '';
    url.searchParams.set('t', (Math.max(0, ms) / 1000).toFixed(1));
    return url.href;
  }

  async function share(ms) {
    const link = linkAt(ms);
    window.invite.sharedLink = link;
    const said = document.getElementById('share-said');
    try {
      await navigator.clipboard.writeText(link);
      said.textContent = 'Link copied: ' + link;
    } catch (e) {
      said.textContent = 'The link to this moment: ' + link;
    }
    root.dataset.said = '';
    clearTimeout(share.timer);
    share.timer = setTimeout(function () { delete root.dataset.said; }, 4000);
  }

  // ---- the screen kept awake ---------------------------------------------------

  let wakeLock = null;
  let wantAwake = false;

  async function keepAwake(on) {
    wantAwake = on;
    if (!on) {
      if (wakeLock !== null) wakeLock.release().catch(function () {});
      wakeLock = null;
      return;
    }
    if (wakeLock !== null || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    try {
      const lock = await navigator.wakeLock.request('screen');
      if (!wantAwake) {
        lock.release().catch(function () {});
        return;
      }
      wakeLock = lock;
      lock.addEventListener('release', function () { if (wakeLock === lock) wakeLock = null; });
    } catch (e) {
      // Refused (a power saver, a policy): the demo plays all the same.
    }
  }

  // ---- the controls' buttons ---------------------------------------------------

  let hideTimer = null;
  function showControls() {
    root.dataset.controls = 'shown';
    clearTimeout(hideTimer);
    hideTimer = setTimeout(function () { delete root.dataset.controls; }, 2500);
  }

  // hooks: nowMs() the demo time to share, end() ends the demo as Escape does,
  // state() the page's state.
  function setUp(hooks) {
    const touch = window.matchMedia('(pointer: coarse)').matches;
    if (touch) {
      root.dataset.touch = '';
      document.getElementById('start-button').textContent = 'tap to start';
    }
    onLeftByBrowser = function () { if (hooks.state() === 'playing') hooks.end(); };
    document.addEventListener('fullscreenchange', onFullscreenChange);
    document.addEventListener('webkitfullscreenchange', onFullscreenChange);
    document.addEventListener('dblclick', function (event) {
      if (event.target.closest && event.target.closest('button')) return;
      toggleFullscreen();
    });
    window.addEventListener('pointermove', showControls, { passive: true });
    const press = function (id, action) {
      const button = document.getElementById(id);
      // A press on a control is not a click on the card.
      button.addEventListener('pointerdown', function (event) { event.stopPropagation(); });
      button.addEventListener('dblclick', function (event) { event.stopPropagation(); });
      button.addEventListener('click', function (event) {
        event.stopPropagation();
        action();
      });
    };
    press('fullscreen-button', toggleFullscreen);
    press('mute-button', function () { setMuted(!muted); });
    press('share-button', function () { share(hooks.nowMs()); });
    document.addEventListener('visibilitychange', function () {
      if (wantAwake && document.visibilityState === 'visible') keepAwake(true);
    });
    window.invite.muted = false;
    return {
      touch,
      keyRole,
      act: function (role) {
        if (role === 'fullscreen') toggleFullscreen();
        else if (role === 'mute') setMuted(!muted);
        else if (role === 'share') share(hooks.nowMs());
      },
      playing: function () { keepAwake(true); },
      ended: function () {
        keepAwake(false);
      },
    };
  }

  window.invitePageControls = { setUp, routeThroughMute, linkAt };
})();
