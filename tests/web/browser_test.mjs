// The browser test: serves build/web/ on localhost and plays it in Debian's Chromium as a
// phone does, with touch only. Level 1 is won (the test taps and drags like a finger; the
// autopilot, asked for in the URL, steers), and on the way:
// - the first tap starts the sound (nothing is evaluated in the page before it: an
//   evaluation counts as a user gesture and would hide a page that needs a click);
// - a hidden page stops game time and the sound, and showing it again goes on;
// - a lost WebGL context pauses the game, and once restored the picture is back;
// - a reload on the victory screen keeps the win;
// - the developer console opens with its key and runs a command;
// - after that one visit the page starts with no network (its service worker) and plays;
//   a new build's worker replaces the cache.
// Then, each in a fresh profile, storage that fails (no IndexedDB, IndexedDB refusing to
// open, a quota too small to write) shows the game's "Progress cannot be saved" notice
// while the game plays on. Any other error in the page's console fails the test.
// Screenshots go to $PANROLL_WEB_SHOTS (default build/web-shots/).
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { launchChromium, pngColours, root, serveSite, watchConsole } from './site.mjs';

const shots = process.env.PANROLL_WEB_SHOTS || path.join(root, 'build/web-shots');
mkdirSync(shots, { recursive: true });
const { base, close } = await serveSite();
const browser = await launchChromium();
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Canvas units (720x1280, matched half by width and half by height) to CSS pixels.
const vw = 390, vh = 844, unit = Math.sqrt((vw / 720) * (vh / 1280));
const fromBottom = (y) => vh - y * unit;
const gameTime = (page) => page.evaluate(() => Module._panroll_game_time());
const soundState = (page) => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext
                                                  ? Module.SDL2.audioContext.state : 'none');
let failed = false;
let lines = [];

// Headless Chromium shows every page, whatever its window or tab does, so the page is
// hidden as a phone's browser hides it for another app: its visibility turns "hidden" and
// it gets visibilitychange (or pagehide and pageshow, as when it is left and come back to).
async function setHidden(page, hidden, how = 'visibilitychange') {
  await page.evaluate(([h, event]) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    if (event === 'visibilitychange') document.dispatchEvent(new Event('visibilitychange'));
    else window.dispatchEvent(new PageTransitionEvent(h ? 'pagehide' : 'pageshow', { persisted: true }));
  }, [hidden, how]);
}

async function playThrough() {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const watched = watchConsole(page);
  const { errors, waitForLine } = watched;
  lines = watched.lines;

  const loadStart = Date.now();
  await page.goto(base + '?autopilot=1&quiet=0');
  await waitForLine(/Player level = 0/, 60000);
  await page.touchscreen.tap(vw / 2, fromBottom(340));  // PLAY: the page's first gesture
  await page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext &&
                             Module.SDL2.audioContext.state === 'running', null, { timeout: 10000 })
    .catch(async () => { throw new Error(`the sound is "${await soundState(page)}" after the first tap`); });
  const firstFrameMs = await page.evaluate(() => window.panrollStarted);
  console.log(`first frame ${Math.round(firstFrameMs)} ms after navigation start ` +
              `(${Date.now() - loadStart} ms wall); the first tap started the sound`);

  // A finger drag on the pan: down, move up, lift.
  const touch = (type, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: vw / 2, y }] });
  await page.waitForTimeout(300);
  await touch('touchStart', vh * 0.6);
  for (let i = 1; i <= 4; ++i) { await touch('touchMove', vh * 0.6 - i * 4); await page.waitForTimeout(16); }
  for (let i = 3; i >= 0; --i) { await touch('touchMove', vh * 0.6 - i * 4); await page.waitForTimeout(16); }
  await touch('touchEnd', 0);

  // Hidden: no game time, no sound; shown: both go on.
  await setHidden(page, true);
  await waitForLine(/page: the game is paused \(hidden\)/, 5000);
  const hiddenAt = await gameTime(page);
  await page.waitForTimeout(1500);
  const hiddenSound = await soundState(page);
  const hiddenFor = (await gameTime(page)) - hiddenAt;
  if (hiddenFor !== 0 || hiddenSound === 'running')
    throw new Error(`hidden for 1.5 s, game time went on ${hiddenFor} s and the sound is "${hiddenSound}"`);
  lines.length = 0;
  await setHidden(page, false);
  await waitForLine(/page: the game goes on/, 5000);
  await page.waitForFunction((t) => Module._panroll_game_time() > t, hiddenAt, { timeout: 10000 });
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  // Left and come back to (pagehide, pageshow): the same.
  lines.length = 0;
  await setHidden(page, true, 'pagehide');
  await waitForLine(/page: the game is paused \(hidden\)/, 5000);
  await setHidden(page, false, 'pageshow');
  await waitForLine(/page: the game goes on/, 5000);
  console.log(`hidden: game time stood still and the sound was "${hiddenSound}"; shown: both go on`);

  // The WebGL context lost: the game pauses; restored: the picture comes back.
  const before = pngColours(await page.screenshot());
  lines.length = 0;
  await page.evaluate(() => {
    window.panrollLoseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.panrollLoseContext.loseContext();
  });
  await waitForLine(/page: the game is paused \(no WebGL context\)/, 5000);
  const lostAt = await gameTime(page);
  await page.waitForTimeout(1000);
  const lost = pngColours(await page.screenshot());
  if ((await gameTime(page)) !== lostAt) throw new Error('game time went on without a WebGL context');
  await page.evaluate(() => window.panrollLoseContext.restoreContext());
  await waitForLine(/the GL context was restored/, 10000);
  await waitForLine(/page: the game goes on/, 5000);
  await page.waitForTimeout(1500);
  const restoredShot = await page.screenshot({ path: path.join(shots, 'web-restored.png') });
  const restored = pngColours(restoredShot);
  if (lost > 8 || restored < before / 2)
    throw new Error(`colours before the loss ${before}, lost ${lost}, restored ${restored}`);
  console.log(`context lost and restored: ${before} colours before, ${lost} while lost, ${restored} after`);

  await waitForLine(/Победа/, 180000);
  // The victory screen, before the autopilot would look at it long enough to tap on.
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(shots, 'web-victory.png') });
  // A reload on the victory screen, now without the autopilot: the win is kept.
  lines.length = 0;
  await page.goto(base + '?quiet=0');
  const level = await waitForLine(/Player level = \d+/, 60000);
  const saved = Number(/Player level = (\d+)/.exec(level)[1]);
  if (saved < 1) throw new Error(`after a reload on the victory screen the saved level is ${saved}, not 1`);

  // The developer console, where there is a keyboard: its key opens it, a command typed
  // in it runs, and the key closes it again. A software-rendered page runs at a few frames
  // a second, so a command that shows nothing is typed once more in a reopened console
  // (opening it empties its input line).
  const consoleIs = (open) => page.waitForFunction((o) => window.panrollConsoleOpen === o, open,
                                                   { timeout: 10000 });
  for (let attempt = 1; ; ++attempt) {
    await page.keyboard.press('Backquote');
    await consoleIs(true);
    await page.waitForTimeout(800);  // the panel slides down and its input line takes focus
    await page.keyboard.type('prefs.list', { delay: 30 });
    await page.keyboard.press('Enter', { delay: 50 });
    try {
      await waitForLine(/\d+ keys in the preference store/, 8000);
      await page.screenshot({ path: path.join(shots, 'web-console.png') });
      break;
    } catch (e) {
      if (errors.length || attempt === 3) throw new Error(`the console ran no prefs.list: ${e.message}`);
      console.log(`console attempt ${attempt}: prefs.list showed nothing; once more`);
    } finally {
      await page.keyboard.press('Backquote');
      await consoleIs(false);
    }
  }
  console.log(`the win was kept over a reload on the victory screen (saved level ${saved}); ` +
              'the console opened and ran prefs.list');

  // Offline: the service worker that the first visit installed serves the whole page.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
  close();
  await context.setOffline(true);
  lines.length = 0;
  await page.reload();
  await waitForLine(/Player level = \d+/, 60000);
  await page.touchscreen.tap(vw / 2, fromBottom(340));  // PLAY
  const t0 = await gameTime(page);
  await page.waitForFunction((t) => Module._panroll_game_time() > t + 1, t0, { timeout: 20000 });
  console.log('offline: the page started from its service worker and plays');
  if (errors.length) throw new Error('console error: ' + errors[0]);
  await context.close();
}

// Storage that keeps nothing: the notice shows, and the game plays on.
const storageFaults = [
  { name: 'no IndexedDB', init: () => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); } },
  { name: 'IndexedDB refuses to open', init: () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused by the test', 'UnknownError'); };
  } },
  { name: 'a quota of 1 byte', quota: 1 },
];

async function storageFault(fault, siteBase) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  if (fault.init) await page.addInitScript(fault.init);
  if (fault.quota) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(siteBase).origin, quotaSize: fault.quota });
  }
  const watched = watchConsole(page, { expected: /Progress cannot be saved|progress could not be saved|saved data could not be read/ });
  lines = watched.lines;
  await page.goto(siteBase + '?quiet=0&offline=0');
  await watched.waitForLine(/Player level = \d+/, 60000);
  await page.touchscreen.tap(vw / 2, fromBottom(340));  // PLAY, which saves
  const notice = await watched.waitForLine(/Progress cannot be saved/, 15000);
  const t0 = await gameTime(page);
  await page.waitForFunction((t) => Module._panroll_game_time() > t + 0.5, t0, { timeout: 10000 });
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(shots, `web-storage-${fault.name.replace(/\W+/g, '-')}.png`) });
  console.log(`${fault.name}: "${notice.replace(/\x1b\[[0-9;]*m/g, '').slice(0, 120)}", and the game plays on`);
  await context.close();
}

// A new build (its service worker names another cache) replaces the old build's cache.
async function update(site) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const watched = watchConsole(page);
  lines = watched.lines;
  const caches = () => page.evaluate(() => caches.keys());
  await page.goto(site.base + '?quiet=0');
  await watched.waitForLine(/Player level = \d+/, 60000);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
  const [old] = await caches();
  const { readFile } = await import('node:fs/promises');
  const worker = await readFile(path.join(root, 'build/web/sw.js'), 'utf8');
  site.overrides['/sw.js'] = worker.replace(/const CACHE = '[^']*'/, "const CACHE = 'panroll-next'");
  lines.length = 0;
  await page.reload();
  await watched.waitForLine(/Player level = \d+/, 60000);
  await page.waitForFunction(async () => (await caches.keys()).join() === 'panroll-next', null,
                             { timeout: 30000 })
    .catch(async () => { throw new Error(`after an update the caches are ${await caches()}`); });
  delete site.overrides['/sw.js'];
  if (watched.errors.length) throw new Error('console error: ' + watched.errors[0]);
  console.log(`update: the cache ${old} was replaced by the new build's`);
  await context.close();
}

try {
  await playThrough();
  const second = await serveSite();  // the first is closed for the offline start
  try {
    await update(second);
    for (const fault of storageFaults) await storageFault(fault, second.base);
  } finally {
    second.close();
  }
  console.log('ok: sound on the first tap, a hidden page and a lost context paused, the win kept ' +
              'over a reload, the console, an offline start, an update of the cache, ' +
              `${storageFaults.length} storage faults told`);
} catch (e) {
  failed = true;
  console.error('browser test failed:', e.message);
  console.error(lines.slice(-15).join('\n'));
} finally {
  await browser.close();
  close();
}
process.exit(failed ? 1 : 0);
