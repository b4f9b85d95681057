// The player of the browser's sound output (audio/web/web_sound_device.cpp):
// an AudioWorkletProcessor that plays the blocks of 16-bit stereo the main
// thread mixes, asks for more over its port as its queue drains, and says
// what it has played (our frames put out, by which of the context's frames),
// which is the demo's clock. It keeps the queue it is given (two seconds),
// and after an underrun (a main thread held up longer than the queue lasts)
// as much more as the gap lasted, up to four seconds. A cut drops what it holds
// from one of our frames on (the farewell, heard at once); should it have
// played past that frame already, it drops as many of the next frames, so
// that our frames keep their numbers. With "record" it also hands back every frame it puts out,
// silence for want of a block included, in chunks of either.
class InviteSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions || {};
    this.blockFrames = o.blockFrames || 512;
    this.queueFrames = o.queueFrames || 4096;
    this.maxQueueFrames = Math.max(this.queueFrames, Math.round(sampleRate * 4));
    this.skip = 0;             // frames of the next blocks to drop, after a late cut
    this.record = !!o.record;
    this.blocks = [];          // Int16Array blocks of interleaved stereo
    this.offset = 0;           // frames of blocks[0] already played
    this.queued = 0;           // frames in blocks, less offset
    this.asked = 0;            // frames asked for and not yet come
    this.played = 0;           // our frames put out
    this.started = false;
    this.running = true;
    this.fed = false;          // a block has come: silence from now on is a gap
    this.starved = false;
    this.underruns = 0;        // quanta that lacked frames
    this.gap = 0;              // frames of silence in the underrun going on
    this.sinceReport = 0;
    this.recording = this.record ? new Float32Array(2 * 4096) : null;
    this.recorded = 0;         // frames in recording
    this.recordedFrom = null;  // [context frame, our frames put out] at its first frame
    this.recordingOurs = true; // whether it holds our frames or silence
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.block) {
        let block = m.block;
        if (this.skip > 0) {
          const dropped = Math.min(this.skip, block.length / 2);
          this.skip -= dropped;
          block = block.subarray(dropped * 2);
          if (block.length === 0) return;
        }
        const frames = block.length / 2;
        this.blocks.push(block);
        this.queued += frames;
        this.asked = Math.max(0, this.asked - frames);
      } else if (m.cut !== undefined) {
        this.cut(m.cut);
      } else if (m.deepen) {
        // The main thread is about to be held up (the page's drawing context
        // is being made again): keep the longest queue from now on.
        this.queueFrames = this.maxQueueFrames;
      } else if (m.start) {
        this.started = true;
      } else if (m.stop) {
        this.flush(this.played);
        this.running = false;
      }
    };
  }

  // Drops every queued frame from our frame `from` on; the blocks asked for
  // before are still to come, and come after it.
  cut(from) {
    const keep = from - this.played;
    if (keep < 0) this.skip = -keep;
    const kept = [];
    let left = Math.max(0, keep);
    for (let j = 0; j < this.blocks.length && left > 0; ++j) {
      const block = this.blocks[j];
      const start = j === 0 ? this.offset : 0;
      const have = block.length / 2 - start;
      if (have <= left) {
        kept.push(block);
        left -= have;
      } else {
        kept.push(block.subarray(0, (start + left) * 2));
        left = 0;
      }
    }
    if (kept.length === 0) this.offset = 0;
    this.blocks = kept;
    this.queued = Math.min(this.queued, Math.max(0, keep));
  }

  // Hands the recorded frames back; ours is how many of our frames the node
  // had put out by the last of them.
  flush(ours) {
    if (!this.record || this.recorded === 0) return;
    const chunk = this.recording.slice(0, this.recorded * 2);
    this.recorded = 0;
    this.port.postMessage({ rec: chunk, from: this.recordedFrom, played: ours, underruns: this.underruns },
      [chunk.buffer]);
  }

  process(inputs, outputs) {
    if (!this.running) return false;
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    const n = left.length;
    let i = 0;
    while (i < n && this.blocks.length > 0) {
      const block = this.blocks[0];
      const frames = block.length / 2;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; ++k) {
        const at = (this.offset + k) * 2;
        left[i + k] = block[at] / 32768;
        right[i + k] = block[at + 1] / 32768;
      }
      i += take;
      this.offset += take;
      if (this.offset === frames) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.queued -= i;
    this.played += i;
    if (i > 0) this.fed = true;
    for (let k = i; k < n; ++k) {
      left[k] = 0;
      right[k] = 0;
    }
    const starved = this.blocks.length === 0;
    if (i < n && this.fed && this.started) {
      this.underruns++;
      this.gap += n - i;
    } else if (this.gap > 0 && i > 0) {
      // The main thread was held up longer than the queue lasts: from now on
      // keep as much more queued as the gap lasted, and a block, up to half
      // a second.
      this.queueFrames = Math.min(this.queueFrames + this.gap + this.blockFrames, this.maxQueueFrames);
      this.gap = 0;
    }

    if (this.record) {
      // A chunk holds either our frames or silence played for want of them.
      for (let k = 0; k < n; ++k) {
        const ours = k < i;
        if (this.recorded > 0 && ours !== this.recordingOurs) this.flush(this.played - i + Math.min(k, i));
        if (this.recorded === 0) {
          this.recordedFrom = [currentFrame + k, this.played - i + Math.min(k, i)];
          this.recordingOurs = ours;
        }
        this.recording[this.recorded * 2] = left[k];
        this.recording[this.recorded * 2 + 1] = right[k];
        if (++this.recorded * 2 === this.recording.length) this.flush(this.played - i + Math.min(k + 1, i));
      }
    }

    // Keep the queue full: whole blocks, as many as it lacks.
    let need = 0;
    if (this.started) {
      const lack = this.queueFrames - this.queued - this.asked;
      if (lack > 0) need = Math.ceil(lack / this.blockFrames) * this.blockFrames;
      this.asked += need;
    }
    // Report every few milliseconds, and whenever the queue runs dry or
    // plays again, so that between two reports our frames came first.
    this.sinceReport += n;
    if (need > 0 || starved !== this.starved || this.sinceReport >= 1024) {
      this.port.postMessage({ played: [currentFrame + n, this.played, starved ? 1 : 0], need: need });
      this.sinceReport = 0;
    }
    this.starved = starved;
    return true;
  }
}

registerProcessor('invite-sound', InviteSound);
