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
    // far, stop() ends it and gives them (interleaved 16-bit stereo).
    record() {
      const chunks = [];
      let bytes = 0;
      const recorder = spawn('parec', ['-d', `${SINK}.monitor`, '--raw', '--format=s16le', `--rate=${rate}`,
        '--channels=2', '--latency-msec=5'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
      started.push(recorder);
      recorder.stdout.on('data', (d) => { chunks.push(d); bytes += d.length; });
      return {
        frames: () => Math.floor(bytes / 4),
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
