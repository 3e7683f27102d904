// The browser test: serves build/web/ on localhost, opens it in Debian's Chromium as a phone
// with touch, plays level 1 to victory (the test taps and drags like a finger; the autopilot,
// asked for in the URL, steers), continues, reloads, and checks that the saved level came back. Any error in the
// page's console fails it. Writes docs/web-victory.png.
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { execSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web');
const shot = process.env.PANROLL_WEB_SHOT || path.join(root, 'docs/web-victory.png');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

function findChromium() {
  if (process.env.PANROLL_CHROMIUM) return process.env.PANROLL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execSync(`command -v ${name}`, { encoding: 'utf8' }).trim(); } catch {}
  }
  throw new Error('no chromium on PATH (set PANROLL_CHROMIUM)');
}

const server = createServer(async (req, res) => {
  let file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(site)) { res.writeHead(403).end(); return; }
  if (file.endsWith('/')) file = path.join(file, 'index.html');
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  } catch { res.writeHead(404).end(); }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const errors = [];
const lines = [];
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
         '--use-angle=swiftshader', '--ignore-gpu-blocklist'],
});
let failed = false;
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const waitForLine = (re, ms) => new Promise((resolve, reject) => {
    const start = lines.length;
    const timer = setInterval(() => {
      const hit = lines.slice(start - 0).find((l) => re.test(l)) || lines.find((l) => re.test(l));
      if (hit) { clearInterval(timer); resolve(hit); }
      if (errors.length) { clearInterval(timer); reject(new Error('console error: ' + errors[0])); }
    }, 100);
    setTimeout(() => { clearInterval(timer); reject(new Error(`timed out waiting for ${re}`)); }, ms);
  });
  // Canvas units (720x1280, matched half by width and half by height) to CSS pixels.
  const vw = 390, vh = 844, unit = Math.sqrt((vw / 720) * (vh / 1280));
  const fromBottom = (y) => vh - y * unit;

  const loadStart = Date.now();
  await page.goto(base + '?autopilot=1&quiet=0');
  await waitForLine(/Player level = 0/, 60000);
  const firstFrameMs = await page.evaluate(() => window.panrollStarted);
  console.log(`first frame ${Math.round(firstFrameMs)} ms after navigation start (${Date.now() - loadStart} ms wall)`);

  await page.touchscreen.tap(vw / 2, fromBottom(340));  // PLAY
  // A finger drag on the pan: down, move up, lift.
  const cdp = await context.newCDPSession(page);
  const touch = (type, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: vw / 2, y }] });
  await page.waitForTimeout(300);
  await touch('touchStart', vh * 0.6);
  for (let i = 1; i <= 4; ++i) { await touch('touchMove', vh * 0.6 - i * 4); await page.waitForTimeout(16); }
  for (let i = 3; i >= 0; --i) { await touch('touchMove', vh * 0.6 - i * 4); await page.waitForTimeout(16); }
  await touch('touchEnd', 0);

  await waitForLine(/Победа/, 180000);
  // The victory screen, before the autopilot would look at it long enough to tap on.
  await page.waitForTimeout(300);
  await page.screenshot({ path: shot });
  const savesBefore = await page.evaluate(() => window.panrollSaves || 0);
  await page.touchscreen.tap(vw / 2, fromBottom(220));  // CONTINUE
  await waitForLine(/Player level = 1/, 20000);  // the next level is loaded and saved
  await page.waitForFunction((n) => (window.panrollSaves || 0) > n, savesBefore,
                             { timeout: 20000 });
  await page.waitForTimeout(500);

  lines.length = 0;
  await page.goto(base + '?quiet=0');  // a reload, now without the autopilot
  const level = await waitForLine(/Player level = \d+/, 60000);
  const saved = Number(/Player level = (\d+)/.exec(level)[1]);
  if (saved < 1) throw new Error(`after the reload the saved level is ${saved}, not 1`);
  if (errors.length) throw new Error('console error: ' + errors[0]);
  console.log(`ok: level 1 won, saved level ${saved} after the reload; screenshot ${shot}`);
} catch (e) {
  failed = true;
  console.error('browser test failed:', e.message);
  console.error(lines.slice(-15).join('\n'));
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
