// The browser test: serves build/web/ on localhost, opens it in Debian's Chromium as a phone
// with touch, plays level 1 to victory (the test taps and drags like a finger; the autopilot,
// asked for in the URL, steers), continues, reloads, checks that the saved level came back,
// and opens the developer console with its key. Any error in the page's console fails it.
// Writes docs/web-victory.png.
import path from 'node:path';
import { launchChromium, root, serveSite, watchConsole } from './site.mjs';

const shot = process.env.PANROLL_WEB_SHOT || path.join(root, 'docs/web-victory.png');
const { base, close } = await serveSite();
const browser = await launchChromium();
let failed = false;
let lines = [];
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const watched = watchConsole(page);
  const { errors, waitForLine } = watched;
  lines = watched.lines;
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
  await page.touchscreen.tap(vw / 2, fromBottom(220));  // CONTINUE
  await waitForLine(/Player level = 1/, 20000);  // the next level is loaded and saved
  await page.waitForTimeout(300);
  // Every save written through to IndexedDB.
  await page.waitForFunction(() => (window.panrollSaves || 0) > 0 && !Module.panrollSaving(),
                             null, { timeout: 20000 });

  lines.length = 0;
  await page.goto(base + '?quiet=0');  // a reload, now without the autopilot
  const level = await waitForLine(/Player level = \d+/, 60000);
  const saved = Number(/Player level = (\d+)/.exec(level)[1]);
  if (saved < 1) throw new Error(`after the reload the saved level is ${saved}, not 1`);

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
      break;
    } catch (e) {
      if (errors.length || attempt === 3) throw new Error(`the console ran no prefs.list: ${e.message}`);
      console.log(`console attempt ${attempt}: prefs.list showed nothing; once more`);
    } finally {
      await page.keyboard.press('Backquote');
      await consoleIs(false);
    }
  }
  if (errors.length) throw new Error('console error: ' + errors[0]);
  console.log(`ok: level 1 won, saved level ${saved} after the reload, the console opened ` +
              `and ran prefs.list; screenshot ${shot}`);
} catch (e) {
  failed = true;
  console.error('browser test failed:', e.message);
  console.error(lines.slice(-15).join('\n'));
} finally {
  await browser.close();
  close();
}
process.exit(failed ? 1 : 0);
