// The page as an app: its manifest and icons, its service worker keeping it
// for use without a network, a new build taken whole, and the frame shown
// through WebGL kept going through a lost context. Each test in a browser
// context of its own, so that no worker or cache carries over.
// Usage: node app_test.mjs SITE_DIR PICTURE SOURCE_DIR
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, appendFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { env, site, errors, lacks, status, waitFrames, settle, pictureAt, look } from './harness.mjs';
import { launchBrowser } from './site.mjs';

const source = process.argv[4];
const scratch = mkdtempSync(join(tmpdir(), 'laavasuihku-app-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Another build of the site: its page and module changed, its worker sealed
// anew as the build seals it. `mark` is set on window by its page.
function anotherBuild(name, mark) {
  const folder = join(scratch, name);
  cpSync(site, folder, { recursive: true });
  appendFileSync(join(folder, 'page.js'), `\nwindow.build = '${mark}';\n`);
  appendFileSync(join(folder, 'laavasuihku.js'), `\n// ${mark}\n`);
  execFileSync(process.env.CMAKE || 'cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${source}/src/web/site/service-worker.js.in`,
                                              '-P', `${source}/src/web/seal_site.cmake`]);
  return folder;
}
const sha = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

// A page in a browser context of its own (the default one for `installable`, as an
// incognito window is not), its console errors kept for the last test.
async function fresh(path = '', installable = false) {
  const context = installable ? env.browser.defaultBrowserContext() : await env.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1200, height: 1000 });
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`${path}: ${m.text()}`); });
  page.on('pageerror', (e) => errors.push(`${path}: ${e.message}`));
  await page.goto(env.base + path);
  await page.waitForFunction(() => window.laavasuihku.frames >= 1, { timeout: 20000 });
  return page;
}

const workerReady = (page) => page.evaluate(async () => !!(await navigator.serviceWorker.ready).active);
// The names of the site's caches, and what each file in them hashes to.
const cached = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    out[name] = {};
    const cache = await caches.open(name);
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const sum = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                             (b) => b.toString(16).padStart(2, '0')).join('');
      out[name][new URL(request.url).pathname.slice(1)] = sum;
    }
  }
  return out;
});
const siteSums = (folder) =>
  Object.fromEntries(readdirSync(folder).filter((f) => f !== 'service-worker.js').map((f) => [f, sha(join(folder, f))]));

async function reloadUntilFrames(page) {
  await page.reload();
  await page.waitForFunction(() => window.laavasuihku.frames >= 1, { timeout: 20000 });
}

test('the manifest the page links names the app, and its icons load at their sizes', async () => {
  const page = await fresh();
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.name, 'Laavasuihku!');
  assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'));
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const image = await createImageBitmap(await (await fetch(src)).blob());
      return `${image.width}x${image.height}`;
    }, icon.src);
    assert.equal(size, icon.sizes, icon.src);
  }
  await page.browserContext().close();
});

test('the browser reads the manifest without a fault, and may install the app', { skip: lacks('devtools') }, async () => {
  const page = await fresh('', true);
  await workerReady(page);
  const devtools = await page.createCDPSession();
  const { errors: manifestErrors, data } = await devtools.send('Page.getAppManifest');
  assert.deepEqual(manifestErrors, []);
  assert.equal(JSON.parse(data).name, 'Laavasuihku!');
  const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).unregister());
  await page.close();
});

// The page's worker ready, and a reload that it controls, its cache the site whole.
async function controlledByWorker() {
  const page = await fresh();
  assert.equal(await workerReady(page), true, 'a worker is ready');
  await reloadUntilFrames(page);
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true, 'it controls the reloaded page');
  const caches = await cached(page);
  assert.equal(Object.keys(caches).length, 1);
  assert.deepEqual(Object.values(caches)[0], { ...siteSums(site), 'index.html': sha(join(site, 'index.html')) });
  return page;
}

test('after a reload the worker controls the page, from a cache of the whole site', async () => {
  await (await controlledByWorker()).browserContext().close();
});

test('offline, a reload runs the fountain', { skip: lacks('offline') }, async () => {
  const page = await controlledByWorker();
  await page.setOfflineMode(true);
  const started = Date.now();
  await reloadUntilFrames(page);
  console.log(`offline: first frame ${Date.now() - started} ms after the reload`);
  await settle(page);
  const s = await look(page, pictureAt());
  assert.ok(s.lit > 300 && s.picture > 1024 * 255 * 0.9, `offline the fountain runs over its picture: ${JSON.stringify(s)}`);
  await page.browserContext().close();
});

test('a new build is offered, then taken whole on a tap, or when the page is next opened', async () => {
  const second = anotherBuild('second', 'second'), third = anotherBuild('third', 'third');
  try {
    const page = await fresh();
    await workerReady(page);
    await reloadUntilFrames(page);
    env.folder = second;
    await reloadUntilFrames(page);  // still the first build, from its cache; its worker finds the second
    assert.equal(await page.evaluate(() => window.build), undefined, 'the old build runs until the new one is taken');
    await page.waitForSelector('#update:not([hidden])', { timeout: 20000 });
    await page.click('#update');
    await page.waitForFunction(() => window.build === 'second' && window.laavasuihku?.frames >= 1, { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.build), 'second');
    let caches = await cached(page);
    assert.deepEqual(Object.values(caches), [siteSums(second)], 'the second build whole, nothing of the first');

    env.folder = third;  // not tapped: taken when the page is next opened
    await reloadUntilFrames(page);
    await page.waitForSelector('#update:not([hidden])', { timeout: 20000 });
    const context = page.browserContext(), again = await context.newPage();
    await page.close();
    await again.evaluate(() => new Promise((resolve) => setTimeout(resolve, 2000)));  // the old build let go
    await again.goto(env.base);
    await again.waitForFunction(() => window.build === 'third' && window.laavasuihku.frames >= 1, { timeout: 20000 });
    caches = await cached(again);
    assert.deepEqual(Object.values(caches), [siteSums(third)]);
    await context.close();
  } finally {
    delete env.folder;
  }
});

test('a build half replaced on the server is not taken', async () => {
  const mixed = anotherBuild('mixed', 'mixed');
  cpSync(join(site, 'laavasuihku.js'), join(mixed, 'laavasuihku.js'));  // the worker lists the new one
  try {
    const page = await fresh();
    await workerReady(page);
    const before = await cached(page);
    env.folder = mixed;
    await reloadUntilFrames(page);
    await page.evaluate(async () => {  // until the new worker's install has ended
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      const worker = registration.installing;
      if (worker)
        await new Promise((ended) => {
          worker.onstatechange = () => worker.state !== 'installing' && ended();
        });
    });
    await waitFrames(page, 30);
    assert.equal(await page.$eval('#update', (b) => b.hidden), true, 'no new build offered');
    assert.deepEqual(await cached(page), before, 'only the first build in the cache');
    assert.equal(await page.evaluate(() => window.build), undefined);
    await page.browserContext().close();
  } finally {
    delete env.folder;
  }
});

test('a cache that cannot be written leaves the page running from the network', { skip: lacks('devtools') }, async () => {
  // No room for the cache: the worker does not install.
  const context = await env.browser.createBrowserContext();
  const page = await context.newPage();
  const devtools = await page.createCDPSession();
  await devtools.send('Storage.overrideQuotaForOrigin', { origin: env.base.slice(0, -1), quotaSize: 1000 });
  await page.goto(env.base);
  await waitFrames(page, 30);
  assert.deepEqual(Object.keys(await cached(page)), []);
  await reloadUntilFrames(page);
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), false);
  await settle(page);
  assert.ok((await look(page, pictureAt())).lit > 300);
  await context.close();
});

test('on an origin that is not secure the page runs as before, without a word of error', { skip: lacks('hostAlias') }, async () => {
  const browser = await launchBrowser({ hostAlias: 'laavasuihku.test' });
  try {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const words = [];
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') words.push(m.text()); });
    page.on('pageerror', (e) => words.push(e.message));
    await page.goto(env.base.replace('127.0.0.1', 'laavasuihku.test'));
    await waitFrames(page, 60);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    assert.deepEqual(words.filter((w) => !/WebGL|GPU stall/.test(w)), []);
    assert.equal((await status(page)).error, '');
  } finally {
    await browser.close();
  }
});

test('through WebGL the pixels are the fountain\'s, and a lost context comes back with the frames going', { skip: lacks('webgl') }, async () => {
  const page = await fresh('?draw=webgl2');
  assert.equal((await status(page)).drawing, 'webgl2');
  await settle(page);
  let s = await look(page, pictureAt());
  assert.deepEqual(s.strange, []);
  assert.ok(s.lit > 300 && s.picture > 1024 * 255 * 0.9, `WebGL shows the frame: ${JSON.stringify(s)}`);

  await page.evaluate(() => {
    window.loser = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loser.loseContext();
  });
  await waitFrames(page, 20);
  assert.equal((await status(page)).contexts.lost, 1);
  await page.evaluate(() => window.loser.restoreContext());
  await waitFrames(page, 60);
  const st = await status(page);
  assert.deepEqual(st.contexts, { lost: 1, built: 2 });
  s = await look(page, pictureAt());
  assert.ok(s.lit > 300 && s.picture > 1024 * 255 * 0.9 && s.strange.length === 0, `after the loss: ${JSON.stringify(s)}`);
  await page.browserContext().close();
});

test('no errors on the pages\' consoles', () => {
  assert.deepEqual(errors.filter((e) => !/GPU stall|software WebGL/.test(e)), []);
});
