#!/usr/bin/env node
// What a few WebGL 2 operations cost headless Chromium's rasteriser, on a bare
// page at the demo's 512 x 256 with no program around them: a full-screen
// copy of the canvas into an RGB and into an RGBA texture, and full-screen
// quads with a plain shader, a textured one and one shaped like the gl11
// layer's fragment shader (uniform branches, textureProj, facing). Each is
// timed over 20-40 repetitions with a one-pixel read waiting for the drawing.
//
//   taskset -c 2,3 node bench/web/webgl_costs.mjs [--llvmpipe]
//
// --llvmpipe: Mesa's llvmpipe through ANGLE over EGL (the new headless mode
// with the GPU on), as run_frame_bench.mjs's llvmpipe; else SwiftShader.
// Prints one JSON object of ms per operation. Needs playwright-core as
// run_frame_bench.mjs does.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
function loadPlaywright() {
  const places = [path.join(root, 'package.json'),
                  ...(process.env.NODE_PATH || '').split(':').filter(Boolean).map((p) => path.join(p, 'x.js'))];
  for (const place of places) {
    try { return createRequire(place)('playwright-core'); } catch (e) { /* the next place */ }
  }
  console.error('webgl_costs: no playwright-core (scripts/setup installs it into node_modules)');
  process.exit(1);
}

function chromiumPath() {
  if (process.env.INVITE_CHROMIUM) return process.env.INVITE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  console.error('webgl_costs: no chromium on PATH (scripts/setup installs it)');
  process.exit(1);
}

const llvmpipe = process.argv.includes('--llvmpipe');
const { chromium } = loadPlaywright();
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         ...(llvmpipe ? ['--headless=new', '--enable-gpu', '--use-angle=gl-egl', '--ignore-gpu-blocklist'] : [])],
});
const page = await browser.newPage();
const costs = await page.evaluate(() => {
  const out = {};
  const canvas = document.createElement('canvas');
  canvas.width = 512;
  canvas.height = 256;
  // As the program's context: no alpha, no antialiasing.
  const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: true, stencil: true });
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  out.renderer = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
  const pixel = new Uint8Array(4);
  const wait = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  const time = (name, n, body) => {
    for (let i = 0; i < 3; ++i) { body(); wait(); }
    const t0 = performance.now();
    for (let i = 0; i < n; ++i) { body(); wait(); }
    out[name] = Number(((performance.now() - t0) / n).toFixed(2));
  };
  const clear = () => {
    gl.clearColor(Math.random(), 0.5, 0.5, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT | gl.STENCIL_BUFFER_BIT);
  };
  const texture = (format, pixels) => {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl[format], 512, 256, 0, gl[format], gl.UNSIGNED_BYTE, pixels);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    return t;
  };
  time('clear', 20, clear);
  for (const format of ['RGB', 'RGBA']) {
    const t = texture(format, null);
    time(`clear, then copy the canvas into an ${format} texture`, 20, () => {
      clear();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, 512, 256);
    });
  }
  const vertexShader = `#version 300 es
in vec2 p; out vec4 tc;
void main() { gl_Position = vec4(p, 0.0, 1.0); tc = vec4(p * 0.5 + 0.5, 0.0, 1.0); }`;
  const fragmentShaders = {
    'plain colour': `#version 300 es
precision highp float; in vec4 tc; out vec4 o;
void main() { o = vec4(tc.xy, 0.5, 0.5); }`,
    'texture times colour': `#version 300 es
precision highp float; uniform sampler2D s; in vec4 tc; out vec4 o;
void main() { o = texture(s, tc.xy) * vec4(1.0, 1.0, 1.0, 0.5); }`,
    'shaped as the layer\'s': `#version 300 es
precision highp float; precision highp int;
uniform bool uTexturing; uniform int uTexEnv; uniform sampler2D s; in vec4 tc; out vec4 o;
void main() {
  vec4 c = gl_FrontFacing ? vec4(1.0, 1.0, 1.0, 0.5) : vec4(0.0);
  if (uTexturing) {
    vec4 t = textureProj(s, tc);
    if (uTexEnv == 0) c *= t; else if (uTexEnv == 1) c = t; else c = vec4(t.rgb, c.a);
  }
  o = c;
}`,
  };
  const picture = new Uint8Array(512 * 256 * 4).map((_, i) => (i * 7) & 255);
  texture('RGBA', picture);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1]), gl.STATIC_DRAW);
  for (const [name, source] of Object.entries(fragmentShaders)) {
    const program = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, vertexShader], [gl.FRAGMENT_SHADER, source]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.bindAttribLocation(program, 0, 'p');
    gl.linkProgram(program);
    gl.useProgram(program);
    const texturing = gl.getUniformLocation(program, 'uTexturing');
    if (texturing !== null) gl.uniform1i(texturing, 1);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    for (const blend of [false, true]) {
      if (blend) {
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
      } else {
        gl.disable(gl.BLEND);
      }
      time(`full-screen quad, ${name} shader${blend ? ', blended' : ''}`, 40, () => gl.drawArrays(gl.TRIANGLES, 0, 6));
    }
  }
  return out;
});
console.log(JSON.stringify(costs, null, 1));
await browser.close();
