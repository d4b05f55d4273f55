// What the page's browser tests share: the site on a server of their own on
// 127.0.0.1, the browser of the engine under test (engines.mjs), and ways to
// read the page as a person sees it: the canvas pixel by pixel, the counts
// from window.laavasuihku. SITE_DIR and PICTURE are the test's arguments
// (LAAVA_BROWSER: chromium, firefox or webkit).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { serveSite, launchBrowser } from './site.mjs';
import { engine, lacks } from './engines.mjs';

export { engine, lacks };

export const [site, picturePath] = process.argv.slice(2);
export const errors = [];
export const env = {};  // base (the site's address) and browser, once started

before(async () => {
  Object.assign(env, await serveSite(() => env.folder ?? site));  // env.folder: another build served in its place
  env.browser = await launchBrowser();
  console.log(`in ${engine}: ${await env.browser.version()}`);
});

after(async () => {
  await env.browser?.close();
  env.server?.close();
});

// A device as this engine can be made one: where it emulates no phone, a
// window of the phone's size; where it cannot set the density, at its own.
export function asEngineCan(viewport) {
  const { isMobile, hasTouch, ...window } = viewport;
  if (lacks('density'))
    window.deviceScaleFactor = 1;
  return lacks('mobile') ? window : { ...window, isMobile, hasTouch };
}

// A new page at `path` of the site in a window or device (puppeteer's viewport),
// its console errors kept for the last test.
export async function open(path = '', viewport = { width: 1200, height: 1000, deviceScaleFactor: 1 }) {
  const page = await env.browser.newPage();
  await page.setViewport(asEngineCan(viewport));
  if (!path.startsWith('nowasm/')) {  // there the browser reports the missing file itself
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`${path}: ${m.text()}`); });
    page.on('pageerror', (e) => errors.push(`${path}: ${e.message}`));
  }
  await page.goto(env.base + path);
  return page;
}

export const status = (page) => page.evaluate(() => ({ ...window.laavasuihku }));

export async function waitFrames(page, count) {
  const until = (await status(page)).frames + count;
  await page.waitForFunction((n) => window.laavasuihku.frames >= n, { timeout: 60000, polling: 'raf' }, until);
}

// After a change, once every particle launched before it has burned out (51 frames at most).
export const settle = (page) => waitFrames(page, 60);

// The fire colours, by the palette's rule, as 0xRRGGBB.
const palette = Array.from({ length: 256 }, (_, i) => {
  if (i <= 84) return 0xFFFF00 | Math.floor((255 * (84 - i) + 42) / 84);
  if (i <= 169) return 0xFF0000 | (255 - 3 * (i - 84)) << 8;
  if (i <= 254) return (255 - 3 * (i - 169)) << 16;
  return 0;
});

// The default picture's pixels as 0xRRGGBB, rows from the top (a 24-bit BMP, rows stored bottom-up).
export function pictureAt() {
  const b = readFileSync(picturePath);
  const offset = b.readUInt32LE(10), w = b.readInt32LE(18), h = b.readInt32LE(22), bits = b.readUInt16LE(28);
  assert.equal(bits, 24, 'the default picture is a 24-bit BMP');
  const stride = Math.ceil(w * 3 / 4) * 4;
  return (x, y) => {
    const p = offset + (h - 1 - y) * stride + x * 3;
    return b[p + 2] << 16 | b[p + 1] << 8 | b[p];
  };
}

// The canvas's own pixels as 0xRRGGBB, rows from the top.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    // Copied onto a 2D canvas of its own: the page's draws through WebGL where it can.
    const c = document.getElementById('canvas'), copy = document.createElement('canvas');
    copy.width = c.width, copy.height = c.height;
    const context = copy.getContext('2d');
    context.drawImage(c, 0, 0);
    // As one string: WebDriver sends an array a number at a time.
    const data = context.getImageData(0, 0, c.width, c.height).data, chunk = 0x8000;
    let text = '';
    for (let i = 0; i < data.length; i += chunk)
      text += String.fromCharCode.apply(null, data.subarray(i, i + chunk));
    return btoa(text);
  });
  const bytes = Buffer.from(base64, 'base64');
  return Array.from({ length: 1024 * 768 }, (_, i) => bytes[4 * i] << 16 | bytes[4 * i + 1] << 8 | bytes[4 * i + 2]);
}

// What the canvas shows: the lit pixels of the sky (rows 0 .. 512), and the
// band's pixels that are the picture's; any sky pixel neither black nor fire.
export async function look(page, picture) {
  const pixels = await canvasPixels(page);
  const fire = new Set(palette);
  const s = { lit: 0, meanX: 0, top: 768, strange: [], picture: 0 };
  const rows = [];
  for (let y = 0; y < 768; ++y)
    for (let x = 0; x < 1024; ++x) {
      const c = pixels[y * 1024 + x];
      if (y < 513) {
        if (c !== 0 && fire.has(c)) { ++s.lit; s.meanX += x; rows.push(y); }
        else if (c !== 0 && s.strange.length < 5) s.strange.push(`${x},${y}: ${c.toString(16)}`);
      } else if (picture && c === picture(x, y - 513)) {
        ++s.picture;
      }
    }
  if (s.lit) {
    s.meanX /= s.lit;
    s.top = rows.sort((a, b) => a - b)[Math.floor(rows.length / 50)];
  }
  return s;
}

// The pointer's events on an element (and the window's blur) as the page
// gets them, noted afresh from now on: when a press did not act, they tell
// whether it reached the page whole. window.__laavaLetGo turns true as the
// press ends.
const letGoes = ['mouseup', 'mouseout', 'pointerup', 'pointercancel', 'pointerleave', 'blur'];
export const noteMouse = (page, selector = '#canvas') => page.evaluate((selector, letGoes) => {
  const note = (e) => {
    if (e.currentTarget !== window && e.currentTarget !== window.__laavaNoting)
      return;  // an element noted before
    window.__laavaMouse.push({ type: e.type, x: e.clientX, y: e.clientY, buttons: e.buttons, frame: window.laavasuihku.frames });
    window.__laavaLetGo ||= letGoes.includes(e.type);
  };
  for (const target of [window, document.querySelector(selector)]) {
    if (target.laavaNoted)
      continue;
    target.laavaNoted = true;
    for (const type of target === window ? ['blur'] : ['pointerdown', 'mousedown', 'mousemove', 'mouseover', ...letGoes])
      target.addEventListener(type, note, true);
  }
  window.__laavaNoting = document.querySelector(selector);
  window.__laavaMouse = [];
  window.__laavaLetGo = false;
}, selector, letGoes);
export const notedMouse = (page) => page.evaluate(() => window.__laavaMouse);
export const describeMouse = (noted) =>
  noted.map((e) => `${e.type}${e.x === undefined ? '' : ` ${e.x},${e.y} buttons ${e.buttons}`} frame ${e.frame}`).join('; ');

// Whether a press reached the page broken off by no act of the test's: it
// never came, or the element lost the pointer or the window its focus while
// it was held. (Under load in WebKitGTK a held press now and then stops
// acting with no let-go from the test.)
export const brokenOff = (noted) =>
  !noted.some((e) => e.type === 'pointerdown' || e.type === 'mousedown') || noted.some((e) => letGoes.includes(e.type));

// The canvas's point (x, y) on the page, wherever and however large it is shown.
export async function onCanvas(page, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  return [box.x + (x + 0.5) * box.width / 1024, box.y + (y + 0.5) * box.height / 768];
}

// A screenshot as the screen's own pixels: { width, height, at(x, y) } as 0xRRGGBB.
export async function screenPixels(page) {
  const png = Buffer.from(await page.screenshot({ type: 'png', captureBeyondViewport: false }));
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      assert.ok(body[8] === 8 && (type === 2 || type === 6) && body[12] === 0, 'an 8-bit RGB or RGBA screenshot');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data)), channels = type === 6 ? 4 : 3, stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {  // PNG's row filters undone
    const filter = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? out[y * stride + i - channels] : 0, up = y ? out[(y - 1) * stride + i] : 0;
      const corner = y && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
      const predicted = [0, left, up, (left + up) >> 1, pa <= pb && pa <= pc ? left : pb <= pc ? up : corner][filter];
      out[y * stride + i] = row[i] + predicted;
    }
  }
  return { width, height, at: (x, y) => { const p = (y * width + x) * channels; return out[p] << 16 | out[p + 1] << 8 | out[p + 2]; } };
}
