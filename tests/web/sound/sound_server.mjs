// A sound server of the test's own, to hear the browser as a listener would:
// PulseAudio with one null sink at 44.1 kHz stereo, on a socket in the
// test's folder, and a recorder of that sink's monitor whose samples come to
// this process as they are played, so a moment of the test (a click,
// Escape) is placed in the recording by how much of it had come by then.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

export const SINK = 'invite_null';
const started = [];
process.on('exit', () => {
  for (const child of started.reverse()) if (child.exitCode === null) child.kill('SIGTERM');
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Moments on the system's clock, shared with the browser's Date.now(): ms
// since the epoch, to a fraction of a millisecond (this process's own
// steady clock, put on the epoch by the mean of many readings of both).
let epochOffset = null;
export function epochMs() {
  if (epochOffset === null) {
    let sum = 0;
    const n = 2000;
    for (let i = 0; i < n; ++i) sum += Date.now() - performance.now();
    // Date.now() counts whole milliseconds, down.
    epochOffset = sum / n + 0.5;
  }
  return performance.now() + epochOffset;
}

// The sink's play line: the null sink plays in real time from its own
// timer, and when it wakes to play the frames from F on it hands them to
// its monitor at once (rendered ahead by a block), so a piece of the
// recording beginning at F comes in no earlier than the moment F is
// played, and the earliest-coming pieces within a second of a moment place
// it (the sink's clock and ours part by a fraction of a millisecond a
// second). The recording's frame at the speaker at moment ms.
// A moment before the recording's first piece (a sink with nothing playing
// to it may hand its monitor nothing) or after its last is placed by the
// line of the second nearest to it.
export function speakerFrame(arrivals, rate, ms) {
  if (arrivals.length === 0) return NaN;
  const near = Math.min(Math.max(ms, arrivals[0][0]), arrivals[arrivals.length - 1][0]);
  let start = Infinity;   // the moment the sink played the recording's frame 0
  for (const [at, before] of arrivals) {
    if (Math.abs(at - near) > 1000) continue;
    start = Math.min(start, at - (before * 1000) / rate);
  }
  return ((ms - start) * rate) / 1000;
}

// Starts the server; null with the reason when it cannot be had.
export async function startSoundServer(work, rate) {
  const runtime = join(work, 'pulse-runtime');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = join(work, 'pulse.sock');
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime, HOME: work, PULSE_SERVER: `unix:${socket}` };
  let server;
  try {
    server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
      `--log-target=file:${join(work, 'pulse.log')}`,
      '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      '-L', `module-null-sink sink_name=${SINK} rate=${rate} channels=2`,
      '-L', 'module-always-sink'], { env, stdio: 'ignore' });
  } catch (error) {
    return { reason: `pulseaudio cannot be run: ${error.message}` };
  }
  started.push(server);
  server.on('error', () => {});
  for (let i = 0; i < 100; ++i) {
    if (spawnSync('pactl', ['info'], { env, stdio: 'ignore' }).status === 0) break;
    await sleep(100);
  }
  if (spawnSync('pactl', ['set-default-sink', SINK], { env, stdio: 'ignore' }).status !== 0)
    return { reason: 'the PulseAudio null sink did not start (pulseaudio and pactl, from scripts/setup)' };
  // What the browser needs to play to it.
  const browserEnv = { XDG_RUNTIME_DIR: runtime, PULSE_SERVER: `unix:${socket}`, PULSE_SINK: SINK };
  return {
    env: browserEnv,
    // Records the sink from now: frames() is how many frames have come so
    // far, stop() ends it and gives them (interleaved 16-bit stereo);
    // speakerFrame(ms) is the recording's frame that the sink played at
    // that moment (ms since the epoch, see epochMs).
    record() {
      const chunks = [];
      let bytes = 0;
      const arrivals = [];   // [moment ms, frames before the piece, frames after it]
      const recorder = spawn('parec', ['-d', `${SINK}.monitor`, '--raw', '--format=s16le', `--rate=${rate}`,
        '--channels=2', '--latency-msec=5'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
      started.push(recorder);
      recorder.stdout.on('data', (d) => {
        const at = epochMs();
        arrivals.push([at, Math.floor(bytes / 4), Math.floor((bytes + d.length) / 4)]);
        chunks.push(d);
        bytes += d.length;
      });
      return {
        frames: () => Math.floor(bytes / 4),
        speakerFrame: (ms) => speakerFrame(arrivals, rate, ms),
        async stop() {
          recorder.kill('SIGTERM');
          await new Promise((resolve) => (recorder.exitCode !== null ? resolve() : recorder.once('exit', resolve)));
          const all = Buffer.concat(chunks);
          const samples = new Int16Array(Math.floor(all.length / 4) * 2);
          for (let i = 0; i < samples.length; ++i) samples[i] = all.readInt16LE(2 * i);
          return samples;
        },
      };
    },
  };
}
