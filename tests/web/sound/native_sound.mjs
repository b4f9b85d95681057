// The native renders the browser's sound is measured against, in a folder of
// the caller's: invite-capture --sound-only of a stretch of the soundtrack the
// browser plays, and the audio engine's own offline farewell begun on any
// soundtrack frame (decode_soundtrack.cpp, built here). The capture runs in
// that folder, whose data/ holds the host build's model files and the
// soundtrack the browser plays, decoded by the reader the browser and Windows
// builds decode it with: the Linux build's sound file library would scale an
// Ogg Vorbis file to its peak.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readWav } from './sound_measures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');

export function nativeSound({ capture, soundtrack, work }) {
  const data = join(work, 'data');
  mkdirSync(data, { recursive: true });
  const hostData = join(dirname(capture), 'data');
  for (const name of readdirSync(hostData)) {
    rmSync(join(data, name), { force: true });
    if (name !== 'data6.dat') symlinkSync(join(hostData, name), join(data, name));
  }
  const decoder = join(work, 'decode_soundtrack');
  const cc = spawnSync(process.env.CXX || 'c++', ['-std=c++20', '-O2', `-I${root}`, '-isystem', '/usr/include/stb', '-o', decoder,
    join(here, 'decode_soundtrack.cpp'), ...['vorbis_wav_reader', 'vorbis_library', 'file_bytes', 'stream_source',
      'audio_engine', 'fade_out']
      .map((f) => join(root, 'audio', `${f}.cpp`)), ...['data_file', 'data_file_posix'].map((f) => join(root, 'base', `${f}.cpp`))],
    { encoding: 'utf8' });
  if (cc.status !== 0) throw new Error(`the soundtrack decoder does not build: ${cc.stderr}`);
  const decoded = spawnSync(decoder, [soundtrack, join(data, 'data6.dat')], { encoding: 'utf8' });
  if (decoded.status !== 0) throw new Error(`the soundtrack does not decode: ${decoded.stderr}`);
  return {
    // invite-capture --sound-only with args; the samples of its WAV.
    capture(args, name) {
      const out = join(work, name);
      const r = spawnSync(capture, ['--quiet', '--sound-only', ...args, '-o', out], { encoding: 'utf8', cwd: work });
      if (r.status !== 0) throw new Error(`invite-capture ${args.join(' ')}: ${r.stderr || r.status}`);
      return readWav(out).samples;
    },
    // The engine's offline render from soundtrack frame from, ended at frame
    // farewell (counted from the soundtrack's start) by the farewell.
    farewell(from, farewell, name) {
      const out = join(work, name);
      const r = spawnSync(decoder, [soundtrack, out, String(from), String(farewell)], { encoding: 'utf8' });
      if (r.status !== 0) throw new Error(`the native farewell does not render: ${r.stderr}`);
      return readWav(out).samples;
    },
  };
}
