// How soon the page shows its first frame, as a phone's first visit (a fresh profile: no
// cache, no service worker, no saved data) and as its reload, with the CPU as it is and
// slowed 4x (DevTools' throttle, a mid-range phone). Prints one line per throttle:
//   first-frame 4x: cold 1234 ms, reload 567 ms
// `node first_frame.mjs [DIR]` measures the build in DIR (default build/web/).
import { launchChromium, serveSite } from './site.mjs';

const dir = process.argv[2];
const { base, close } = await serveSite(dir ? { dir } : {});
const browser = await launchChromium();
let failed = false;
try {
  for (const rate of [1, 4]) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const firstFrame = async () => {
      await page.waitForFunction(() => window.panrollStarted || window.panrollFailed, null, { timeout: 120000 });
      const [started, failure] = await page.evaluate(() => [window.panrollStarted, window.panrollFailed]);
      if (failure) throw new Error(failure);
      return Math.round(started);
    };
    await page.goto(base);
    const cold = await firstFrame();
    // What the first visit stores (the service worker's cache, the baked font atlas) is
    // in place before the reload, as it is for a player who comes back later.
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null,
                               { timeout: 30000 }).catch(() => {});
    await page.waitForTimeout(1000);
    await page.reload();
    const reload = await firstFrame();
    console.log(`first-frame ${rate}x: cold ${cold} ms, reload ${reload} ms`);
    await context.close();
  }
} catch (e) {
  failed = true;
  console.error('first-frame bench failed:', e.message);
} finally {
  await browser.close();
  close();
}
process.exit(failed ? 1 : 0);
