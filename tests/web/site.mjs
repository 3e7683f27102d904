// What the browser scripts share: build/web/ served on localhost, and Debian's Chromium
// (headless, software WebGL 2) with the console's errors collected.
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { execSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

function findChromium() {
  if (process.env.PANROLL_CHROMIUM) return process.env.PANROLL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execSync(`command -v ${name}`, { encoding: 'utf8' }).trim(); } catch {}
  }
  throw new Error('no chromium on PATH (set PANROLL_CHROMIUM)');
}

// Serves build/web/ and returns its base URL and a close function. `isolated` sends the
// cross-origin isolation headers, which give the page's clock its fine resolution.
export async function serveSite({ isolated = false } = {}) {
  const server = createServer(async (req, res) => {
    let file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(site)) { res.writeHead(403).end(); return; }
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
  return { base: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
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
// line that matches and rejects on any console error or after `ms`.
export function watchConsole(page) {
  const lines = [];
  const errors = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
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
