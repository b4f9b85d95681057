// Measures of the browser's sound against the native render of the same
// stretch: WAV reading and writing, alignment by cross-correlation, the SNR of
// the played part, the farewell's loudness per 10 ms and its pitch curve.
import { readFileSync, writeFileSync } from 'node:fs';

// 16-bit PCM WAV: { rate, channels, samples: Int16Array interleaved }.
export function readWav(path) {
  const b = readFileSync(path);
  if (b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE') throw new Error(`${path}: not a WAV file`);
  let at = 12, rate = 0, channels = 0, bits = 0;
  while (at + 8 <= b.length) {
    const id = b.toString('ascii', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      channels = b.readUInt16LE(at + 10);
      rate = b.readUInt32LE(at + 12);
      bits = b.readUInt16LE(at + 22);
    } else if (id === 'data') {
      if (bits !== 16) throw new Error(`${path}: ${bits}-bit samples, 16 expected`);
      const n = Math.min(size, b.length - at - 8) >> 1;
      const samples = new Int16Array(n);
      for (let i = 0; i < n; ++i) samples[i] = b.readInt16LE(at + 8 + 2 * i);
      return { rate, channels, samples };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}

export function writeWav(path, rate, samples) {
  const b = Buffer.alloc(44 + samples.length * 2);
  b.write('RIFF', 0, 'ascii');
  b.writeUInt32LE(36 + samples.length * 2, 4);
  b.write('WAVEfmt ', 8, 'ascii');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(2, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28);
  b.writeUInt16LE(4, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36, 'ascii');
  b.writeUInt32LE(samples.length * 2, 40);
  for (let i = 0; i < samples.length; ++i) b.writeInt16LE(samples[i], 44 + 2 * i);
  writeFileSync(path, b);
}

// The lag (in frames) at which recorded[lag + i] best matches reference[i],
// by normalised cross-correlation of the left channel over a stretch of the
// reference where it is not silent; searched over 0..maxLag.
export function align(recorded, reference, maxLag, windowFrames = 4096) {
  const frames = reference.length / 2;
  let from = 0;
  while (from < frames - windowFrames && Math.abs(reference[from * 2]) < 256) ++from;
  const w = Math.min(windowFrames, frames - from);
  let refEnergy = 0;
  for (let k = 0; k < w; ++k) refEnergy += reference[(from + k) * 2] ** 2;
  let best = -Infinity, bestLag = -1;
  const recFrames = recorded.length / 2;
  for (let lag = 0; lag <= maxLag && lag + from + w <= recFrames; ++lag) {
    let dot = 0, energy = 0;
    for (let k = 0; k < w; ++k) {
      const r = recorded[(lag + from + k) * 2];
      dot += r * reference[(from + k) * 2];
      energy += r * r;
    }
    const c = energy > 0 ? dot / Math.sqrt(energy * refEnergy) : 0;
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  return { lag: bestLag, correlation: best };
}

// Signal to noise ratio (dB) of recorded against reference, frames
// [from, to) of the reference, recorded shifted by lag; with the count of
// samples that differ and the largest difference.
export function snr(recorded, reference, lag, from, to) {
  let signal = 0, noise = 0, differing = 0, worst = 0;
  for (let i = from * 2; i < to * 2; ++i) {
    const d = recorded[i + lag * 2] - reference[i];
    signal += reference[i] ** 2;
    noise += d * d;
    if (d !== 0) ++differing;
    worst = Math.max(worst, Math.abs(d));
  }
  return { db: noise === 0 ? Infinity : 10 * Math.log10(signal / noise), differing, worst, samples: (to - from) * 2 };
}

// Level (dBFS, both channels) of each 10 ms window from frame at on.
export function levels(samples, rate, at, windows) {
  const w = Math.round(rate / 100);
  const out = [];
  for (let n = 0; n < windows; ++n) {
    let sum = 0;
    for (let k = 0; k < w * 2; ++k) {
      const v = samples[(at + n * w) * 2 + k] / 32768;
      sum += v * v;
    }
    out.push(10 * Math.log10(sum / (w * 2) + 1e-30));
  }
  return out;
}

// The farewell's pitch: the playback rate falls linearly from the output
// rate to lowHz over slideMs of output, as the mixer steps it (the rate of
// each frame is set before the frame is read). Where in the source, counted
// from the slide's start, output frame t reads: the sum of the rates before.
export function nominalSourceOffset(rate, lowHz, slideMs, frames) {
  const slide = Math.round((slideMs * rate) / 1000);
  const offset = new Float64Array(frames + 1);
  for (let t = 1; t <= frames; ++t) {
    const hz = t >= slide ? lowHz : rate + ((lowHz - rate) * t) / slide;
    offset[t] = offset[t - 1] + hz / rate;
  }
  return offset;
}

// The pitch curve actually played: for each 10 ms window of the farewell
// (output frame at on), the shift (source frames, in quarters) that best
// matches it, by normalised correlation, with the source (a render at the
// natural rate, the slide starting at its frame start) read along the
// nominal curve. Returns per window the measured source offset and the
// playback rate it implies between windows (Hz).
export function pitchCurve(farewell, on, source, start, rate, lowHz, slideMs, windows, search = 96) {
  const w = Math.round(rate / 100);
  const nominal = nominalSourceOffset(rate, lowHz, slideMs, windows * w + 1);
  const left = (buf, f) => {
    const i = Math.floor(f);
    const t = f - i;
    const a = buf[i * 2] || 0;
    const b = buf[(i + 1) * 2] || 0;
    return a + (b - a) * t;
  };
  const shifts = [];
  for (let n = 0; n < windows; ++n) {
    let best = -Infinity, bestShift = 0;
    for (let q = -search * 4; q <= search * 4; ++q) {
      const shift = q / 4;
      let dot = 0, e1 = 0, e2 = 0;
      for (let k = 0; k < w; k += 1) {
        const y = farewell[(on + n * w + k) * 2];
        const x = left(source, start + nominal[n * w + k] + shift);
        dot += x * y;
        e1 += x * x;
        e2 += y * y;
      }
      const c = e1 > 0 && e2 > 0 ? dot / Math.sqrt(e1 * e2) : 0;
      if (c > best) {
        best = c;
        bestShift = shift;
      }
    }
    shifts.push({ shift: bestShift, correlation: best, nominalOffset: nominal[n * w] });
  }
  const hz = [];
  for (let n = 0; n + 1 < windows; ++n) {
    const a = shifts[n].nominalOffset + shifts[n].shift;
    const b = shifts[n + 1].nominalOffset + shifts[n + 1].shift;
    hz.push(((b - a) * rate) / w);
  }
  return { shifts, hz };
}
