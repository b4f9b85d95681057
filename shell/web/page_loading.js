// The page's loading: invite.data, invite.wasm and invite.js fetched at once,
// their bytes counted for the card's progress bar against the sizes the
// build wrote on <html> (data-data-size, data-wasm-size, data-script-size),
// and invite.data checked against its size and SHA-256 (data-data-sha256)
// before the program sees it: a file cut short or damaged in transfer gets
// a message naming it, not a demo that plays wrong.
//
// The wasm is compiled from its bytes, not from the response, so a server
// without the wasm type gets no complaint in the console.
'use strict';

(function () {
  const root = document.documentElement;

  // A size the build wrote, or null where the page was not made by the build.
  function builtNumber(name) {
    const value = Number(root.dataset[name]);
    return Number.isFinite(value) && value > 0 ? value : null;
  }
  function builtText(name) {
    const value = root.dataset[name] || '';
    return /^[0-9a-f]{64}$/.test(value) ? value : null;
  }

  class LoadError extends Error {}

  // The file's bytes, its progress told as it comes (onBytes: the bytes
  // since the last call). XMLHttpRequest rather than fetch's body stream:
  // chromium reports a fetch read to its end through a stream as aborted now
  // and then, which the page's own request log would show as a failure.
  function countedBytes(name, onBytes) {
    return new Promise(function (resolve, reject) {
      const request = new XMLHttpRequest();
      let told = 0;
      const tell = function (loaded) {
        if (loaded > told) onBytes(loaded - told);
        told = Math.max(told, loaded);
      };
      request.open('GET', name);
      request.responseType = 'arraybuffer';
      request.onprogress = function (event) { tell(event.loaded); };
      request.onload = function () {
        if (request.status !== 200) {
          reject(new LoadError(name + ' could not be fetched (HTTP ' + request.status + ')'));
          return;
        }
        tell(request.response.byteLength);
        resolve(request.response);
      };
      request.onerror = function () { reject(new LoadError(name + ' could not be fetched (the connection failed)')); };
      request.send();
    });
  }

  // SHA-256 of the bytes as lowercase hex: the browser's own where the page
  // is a secure context (https, 127.0.0.1, localhost), else this one.
  async function sha256Hex(buffer) {
    if (window.crypto && crypto.subtle && typeof crypto.subtle.digest === 'function') {
      const digest = await crypto.subtle.digest('SHA-256', buffer);
      return hex(new Uint8Array(digest));
    }
    return hex(sha256(new Uint8Array(buffer)));
  }

  function hex(bytes) {
    let text = '';
    for (const b of bytes) text += b.toString(16).padStart(2, '0');
    return text;
  }

  const K = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
  ]);

  // FIPS 180-4's SHA-256, for pages served over plain http from another host.
  function sha256(bytes) {
    const length = bytes.length;
    const padded = new Uint8Array(((length + 9 + 63) >> 6) << 6);
    padded.set(bytes);
    padded[length] = 0x80;
    const view = new DataView(padded.buffer);
    view.setUint32(padded.length - 8, Math.floor(length / 0x20000000));
    view.setUint32(padded.length - 4, (length << 3) >>> 0);
    const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    const w = new Uint32Array(64);
    const rot = (x, n) => (x >>> n) | (x << (32 - n));
    for (let at = 0; at < padded.length; at += 64) {
      for (let i = 0; i < 16; ++i) w[i] = view.getUint32(at + i * 4);
      for (let i = 16; i < 64; ++i) {
        const s0 = rot(w[i - 15], 7) ^ rot(w[i - 15], 18) ^ (w[i - 15] >>> 3);
        const s1 = rot(w[i - 2], 17) ^ rot(w[i - 2], 19) ^ (w[i - 2] >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) >>> 0;
      }
      let [a, b, c, d, e, f, g, k] = h;
      for (let i = 0; i < 64; ++i) {
        const t1 = (k + (rot(e, 6) ^ rot(e, 11) ^ rot(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) >>> 0;
        const t2 = ((rot(a, 2) ^ rot(a, 13) ^ rot(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
        k = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
      }
      h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
    }
    const out = new Uint8Array(32);
    const outView = new DataView(out.buffer);
    for (let i = 0; i < 8; ++i) outView.setUint32(i * 4, h[i]);
    return out;
  }

  async function checkedData(onBytes) {
    const name = 'invite.data';
    const buffer = await countedBytes(name, onBytes);
    const size = builtNumber('dataSize');
    const sum = builtText('dataSha256');
    if (size !== null && buffer.byteLength !== size) {
      throw new LoadError(name + ' arrived incomplete or damaged: ' + buffer.byteLength + ' bytes of the ' + size +
                          ' it holds. Reload the page; if it stays, the site\'s copy of ' + name + ' is damaged');
    }
    if (sum !== null && await sha256Hex(buffer) !== sum) {
      throw new LoadError(name + ' arrived damaged: its checksum is not the one it was built with. ' +
                          'Reload the page; if it stays, the site\'s copy of ' + name + ' is damaged');
    }
    return buffer;
  }

  // Compiled from the bytes, so that whatever type the server gives the
  // file, nothing complains of it.
  async function compiledWasm(onBytes) {
    return WebAssembly.compile(await countedBytes('invite.wasm', onBytes));
  }

  async function scriptUrl(onBytes) {
    const buffer = await countedBytes('invite.js', onBytes);
    return URL.createObjectURL(new Blob([buffer], { type: 'text/javascript' }));
  }

  // Starts the three downloads. onProgress(loaded, total) follows them;
  // total is the build's sizes together (null where unknown).
  function startLoading(onProgress) {
    const sizes = [builtNumber('dataSize'), builtNumber('wasmSize'), builtNumber('scriptSize')];
    const total = sizes.every((s) => s !== null) ? sizes.reduce((a, b) => a + b, 0) : null;
    let loaded = 0;
    const onBytes = (n) => {
      loaded += n;
      onProgress(loaded, total);
    };
    onProgress(0, total);
    return { data: checkedData(onBytes), wasm: compiledWasm(onBytes), script: scriptUrl(onBytes) };
  }

  // The words for a page opened as a file: a browser loads no program into it.
  const servedOnly = 'This page must be served by a web server: a browser does not let a page opened as a file ' +
    'load its program. In the source tree, scripts/run --web builds the site and serves it on 127.0.0.1 ' +
    '(any static web server serving this folder will do, for example python3 -m http.server), then open the address it prints';

  window.invitePageLoading = { startLoading, LoadError, sha256Hex, servedOnly };
})();
