// The game frame at the ball cap in headless Chromium: opens the page with ?bench=N (the
// same scene as `panroll bench-frame --balls N`) and prints the page's result line. The page
// is cross-origin isolated, which gives its clock a resolution of a few microseconds.
// `node bench.mjs BALLS FRAMES [CPU_SLOWDOWN [DIR]]`: CPU_SLOWDOWN 4 is DevTools' 4x CPU
// throttle (a mid-range phone); DIR another build to measure (default build/web/).
import { launchChromium, serveSite, watchConsole } from './site.mjs';

const balls = process.argv[2] || '1000';
const frames = process.argv[3] || '300';
const rate = Number(process.argv[4] || '1');
const dir = process.argv[5];
const { base, close } = await serveSite({ isolated: true, ...(dir ? { dir } : {}) });
const browser = await launchChromium();
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 390, height: 844 } });
  if (rate !== 1) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  }
  const { waitForLine } = watchConsole(page);
  await page.goto(`${base}?bench=${balls}&frames=${frames}`);
  console.log(await waitForLine(/^bench-frame: /, 600000));
} catch (e) {
  failed = true;
  console.error('browser bench failed:', e.message);
} finally {
  await browser.close();
  close();
}
process.exit(failed ? 1 : 0);
