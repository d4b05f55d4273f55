// The page's frame rate in Debian's Chromium, headless, with DevTools' CPU
// throttling (the stand-in for a phone's processor: 4 is its "mid-tier
// mobile"), at 1000, 100,000 and 999,000 particles, and where each step's
// time goes (the page's own counters). The rates are taken in rounds that
// interleave the throttling levels; beside each, the refreshes a bare
// requestAnimationFrame loop in a blank page saw, throttled the same, just before.
// Usage (tools/web.sh --bench): node page_bench.mjs SITE_DIR [SECONDS] [ROUNDS]
import { serveSite, launchBrowser } from './site.mjs';

const [site, seconds = '4', rounds = '2'] = process.argv.slice(2);
const { server, base } = await serveSite(() => site);
const browser = await launchBrowser();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function withParticles(page, count) {
  await page.evaluate(async (count) => {
    const key = count > window.laavasuihku.particles ? 97 : 115;  // a, s
    Module._laava_press(key);
    while (window.laavasuihku.particles !== count)
      await new Promise((resolve) => requestAnimationFrame(resolve));
    Module._laava_release(key);
  }, count);
}

// Refreshes a second of a bare requestAnimationFrame loop, over `ms`.
const refreshes = (page, ms) => page.evaluate((ms) => new Promise((resolve) => {
  let count = 0;
  const start = performance.now();
  const loop = (now) => {
    ++count;
    if (now - start < ms)
      requestAnimationFrame(loop);
    else
      resolve(count / ((now - start) / 1000));
  };
  requestAnimationFrame(loop);
}), ms);

// Steps a second, and each step's costs in ms, over `ms`.
const sample = (page, ms) => page.evaluate(async (ms) => {
  const c = Module.laavaCosts, before = Array.from(c), frames = window.laavasuihku.frames;
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const s = (performance.now() - start) / 1000, d = Array.from(c, (v, i) => v - before[i]);
  return { steps: (window.laavasuihku.frames - frames) / s,
           whole: d[1] / d[0], background: d[2] / d[0], show: d[3] / d[0], pass: (d[1] - d[2] - d[3]) / d[0] };
}, ms);

async function throttled(page, rate) {
  const devtools = page.devtools ??= await page.createCDPSession();
  await devtools.send('Emulation.setCPUThrottlingRate', { rate });
  await page.bringToFront();
  await sleep(1000);
}

const bare = await browser.newPage();
await bare.setViewport({ width: 1280, height: 800 });
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 800 });
await page.goto(base + (process.env.DRAW ? `?draw=${process.env.DRAW}` : ''));
await page.waitForFunction(() => window.laavasuihku.frames > 30, { timeout: 60000 });
const { level, drawing } = await page.evaluate(() => window.laavasuihku);
console.log(`level ${level}, drawing on ${drawing}, ${seconds} s a sample, ${rounds} rounds`);
const rates = [1, 2, 4];
for (const count of [1000, 100000, 999000]) {
  await withParticles(page, count);
  const taken = Object.fromEntries(rates.map((r) => [r, []]));
  for (let round = 0; round < Number(rounds); ++round)
    for (const rate of rates) {
      await throttled(bare, rate);
      const loop = await refreshes(bare, 2000);
      await throttled(page, rate);
      taken[rate].push({ ...await sample(page, Number(seconds) * 1000), refreshes: loop });
    }
  await throttled(page, 1);
  console.log(`${String(count).padStart(6)} particles: marks ${await page.evaluate(() => window.laavasuihku.marks)}`);
  for (const rate of rates) {
    const m = (key) => taken[rate].reduce((sum, t) => sum + t[key], 0) / taken[rate].length;
    console.log(`${String(count).padStart(6)} particles, ${rate}x: ${m('steps').toFixed(1)} steps/s ` +
                `(bare loop ${m('refreshes').toFixed(1)}/s); a step ${m('whole').toFixed(2)} ms: ` +
                `pass ${m('pass').toFixed(2)}, background ${m('background').toFixed(2)}, show ${m('show').toFixed(2)}`);
  }
}
await browser.close();
server.close();
