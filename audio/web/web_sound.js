// The browser's side of audio/web/web_sound_device.cpp (an emscripten
// --js-library): the AudioWorkletNode "invite-sound" (sound_worklet.js) on
// the page's Module.inviteAudioContext, and its message port. The node asks
// for blocks as its queue drains; each request is answered at once here, on
// the main thread, by the mixer, and the block goes back over the port. The
// node's reports of what it has played go to the device's clock.
//
// With the page's URL parameter "record", the node also hands back every
// frame it puts out, and window.inviteSound = { rate, chunks, underruns }
// collects them: chunks of interleaved stereo Float32Array, in order, with
// no gaps (silence the node played for want of a block is in them too).
// A chunk holds either our frames or such silence. For measuring, it also
// holds cutAt (our frame from which the farewell took back what the node
// held: where the farewell begins) and cuts (every such frame: a sound that
// joined late took back what was queued too), starts (per chunk: the context frame of its first frame, and how
// many of our frames the node had put out before it and by its end), played
// (our frames among all recorded) and sent (our frames handed to the node so
// far).
mergeInto(LibraryManager.library, {
  $inviteSoundOutput: {
    nodes: {},
    next: 1,
    recording: function() {
      try {
        return new URLSearchParams(window.location.search).has('record');
      } catch (e) {
        return false;
      }
    },
  },

  invite_sound_open__deps: ['$inviteSoundOutput'],
  invite_sound_open: function(rate, blockFrames, queueFrames, fill, report, user) {
    var ctx = Module['inviteAudioContext'];
    if (!ctx || typeof AudioWorkletNode === 'undefined') return 0;
    if (ctx.sampleRate !== rate) {
      console.warn('The sound plays at ' + rate + ' Hz and the page gives ' + ctx.sampleRate + ' Hz: no sound');
      return 0;
    }
    var record = inviteSoundOutput.recording();
    var node;
    try {
      node = new AudioWorkletNode(ctx, 'invite-sound', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: { blockFrames: blockFrames, queueFrames: queueFrames, record: record },
      });
    } catch (e) {
      // No worklet module on this context: the demo runs silent on its timer.
      console.warn('No sound: ' + e);
      return 0;
    }
    if (record) window['inviteSound'] = { 'rate': ctx.sampleRate, 'chunks': [], 'underruns': 0, 'starts': [], 'played': 0, 'sent': 0, 'cuts': [] };
    var fillBlock = {{{ makeDynCall('iii', 'fill') }}};
    var reportPlayed = {{{ makeDynCall('viddi', 'report') }}};
    var id = inviteSoundOutput.next++;
    var entry = { ctx: ctx, node: node, open: true };
    // A worklet that throws plays nothing more: the page plays on silent.
    node.onprocessorerror = function() {
      if (entry.open) window.dispatchEvent(new CustomEvent('invite-sound-failed', { detail: 'the worklet failed' }));
    };
    inviteSoundOutput.nodes[id] = entry;
    // A lost drawing context is given back with a stall of the main thread
    // (every GL object made anew, the first frames' pipelines built again)
    // longer than the usual queue lasts: the node keeps its longest queue.
    var canvas = document.getElementById('canvas');
    if (canvas) canvas.addEventListener('webglcontextlost', function() {
      if (entry.open) node.port.postMessage({ deepen: true });
    });
    node.port.onmessage = function(e) {
      var m = e.data;
      if (m.rec) {
        var sink = window['inviteSound'];
        if (sink) {
          sink['chunks'].push(m.rec);
          sink['starts'].push([m.from[0], m.from[1], m.played]);
          sink['underruns'] = m.underruns;
          sink['played'] = m.played;
        }
        return;
      }
      if (!entry.open) return;
      if (m.played) {
        reportPlayed(user, m.played[0], m.played[1], m.played[2]);
        // For the page's watch: the node plays (its context runs).
        Module['inviteSoundPlayed'] = m.played[1];
      }
      if (m.need > 0) {
        var ptr = fillBlock(user, m.need);
        if (!ptr) return;
        var at = ptr >> 1;
        var block = HEAP16.slice(at, at + m.need * 2);
        node.port.postMessage({ block: block }, [block.buffer]);
        if (record && window['inviteSound']) window['inviteSound']['sent'] += m.need;
      }
    };
    return id;
  },

  invite_sound_start__deps: ['$inviteSoundOutput'],
  invite_sound_start: function(id) {
    var entry = inviteSoundOutput.nodes[id];
    if (!entry) return;
    entry.node.connect(entry.ctx.destination);
    entry.node.port.postMessage({ start: true });
  },

  invite_sound_push__deps: ['$inviteSoundOutput'],
  invite_sound_push: function(id, samples, frames) {
    var entry = inviteSoundOutput.nodes[id];
    if (!entry) return;
    var at = samples >> 1;
    var block = HEAP16.slice(at, at + frames * 2);
    entry.node.port.postMessage({ block: block }, [block.buffer]);
    var sink = window['inviteSound'];
    if (sink) sink['sent'] += frames;
  },

  // The farewell's take-back: the node drops what it holds from our frame
  // from on; for measuring, sent counts from there and cutAt says where.
  invite_sound_cut__deps: ['$inviteSoundOutput'],
  invite_sound_cut: function(id, from) {
    var entry = inviteSoundOutput.nodes[id];
    if (!entry) return;
    entry.node.port.postMessage({ cut: from });
    var sink = window['inviteSound'];
    if (sink) {
      sink['sent'] = from;
      sink['cutAt'] = from;
      sink['cuts'].push(from);
    }
  },

  invite_sound_close__deps: ['$inviteSoundOutput'],
  invite_sound_close: function(id) {
    var entry = inviteSoundOutput.nodes[id];
    if (!entry) return;
    entry.open = false;
    // The node hands back what it recorded still, then stops.
    entry.node.port.postMessage({ stop: true });
    entry.node.disconnect();
    delete inviteSoundOutput.nodes[id];
  },

  invite_sound_read__deps: ['$inviteSoundOutput'],
  invite_sound_read: function(id, nowOffsetMs, out) {
    var entry = inviteSoundOutput.nodes[id];
    var v = [0, 0, 0, 0, 0, 0, 0, 0];
    if (entry) {
      var ctx = entry.ctx;
      var now = performance.now();
      var stamp = typeof ctx.getOutputTimestamp === 'function' ? ctx.getOutputTimestamp() : null;
      v[0] = ctx.sampleRate;
      v[1] = ctx.state === 'running' ? 1 : 0;
      v[2] = ctx.currentTime;
      if (stamp && stamp.performanceTime > 0) {
        v[3] = stamp.contextTime;
        v[4] = stamp.performanceTime;
      }
      v[5] = now + nowOffsetMs;
      v[6] = ctx.baseLatency || 0;
      v[7] = ctx.outputLatency || 0;
    }
    for (var i = 0; i < 8; ++i) HEAPF64[(out >> 3) + i] = v[i];
  },
});
