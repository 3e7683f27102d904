// What the browser scripts share: build/web/ served on localhost, and Debian's Chromium
// (headless, software WebGL 2) with the console's errors collected.
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { inflateSync } from 'node:zlib';
import { execSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

function findChromium() {
  if (process.env.PANROLL_CHROMIUM) return process.env.PANROLL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execSync(`command -v ${name}`, { encoding: 'utf8' }).trim(); } catch {}
  }
  throw new Error('no chromium on PATH (set PANROLL_CHROMIUM)');
}

// Serves build/web/ and returns its base URL and a close function, which also drops the
// open connections (the page is offline from then on). `isolated` sends the cross-origin
// isolation headers, which give the page's clock its fine resolution.
// `dir` serves another build's folder (a baseline to compare with). The returned
// `overrides` maps a path ('/sw.js') to the text served for it instead (a new build).
export async function serveSite({ isolated = false, dir = site } = {}) {
  const overrides = {};
  const server = createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (pathname in overrides) {
      res.writeHead(200, { 'Content-Type': types[path.extname(pathname)] || 'text/plain' });
      res.end(overrides[pathname]);
      return;
    }
    let file = path.join(dir, pathname);
    if (!file.startsWith(dir)) { res.writeHead(403).end(); return; }
    if (file.endsWith('/')) file = path.join(file, 'index.html');
    try {
      const body = await readFile(file);
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
      if (isolated) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      res.writeHead(200, headers);
      res.end(body);
    } catch { res.writeHead(404).end(); }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    overrides,
    close: () => { server.close(); server.closeAllConnections(); },
  };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
           '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
  });
}

// Collects the page's console lines and errors; waitForLine(re, ms) resolves with the first
// line that matches and rejects on any console error (but those `expected` matches) or
// after `ms`.
export function watchConsole(page, { expected = null } = {}) {
  const lines = [];
  const errors = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error' && !(expected && expected.test(m.text()))) errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const waitForLine = (re, ms) => new Promise((resolve, reject) => {
    const timer = setInterval(() => {
      const hit = lines.find((l) => re.test(l));
      if (hit) { clearInterval(timer); clearTimeout(limit); resolve(hit); }
      if (errors.length) {
        clearInterval(timer); clearTimeout(limit); reject(new Error('console error: ' + errors[0]));
      }
    }, 100);
    const limit = setTimeout(() => { clearInterval(timer); reject(new Error(`timed out waiting for ${re}`)); }, ms);
  });
  return { lines, errors, waitForLine };
}

// How many different colours (in steps of 16 per channel) a PNG screenshot shows: a lost
// WebGL canvas leaves the page's one background colour, a game picture has many. Reads the
// 8-bit RGB and RGBA images that Chromium's screenshots are.
export function pngColours(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const depth = png[24], type = png[25];
  if (depth !== 8 || (type !== 2 && type !== 6)) throw new Error(`PNG of type ${type}/${depth}`);
  const channels = type === 6 ? 4 : 3;
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  let previous = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predicted) & 255;
    }
    for (let x = 0; x < stride; x += channels) colours.add((row[x] >> 4) << 8 | (row[x + 1] >> 4) << 4 | row[x + 2] >> 4);
    previous = row;
  }
  return colours.size;
}
