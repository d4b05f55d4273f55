// WebKit for the page's tests: WebKitGTK's MiniBrowser, started and driven by
// Debian's WebKitWebDriver over plain W3C WebDriver (HTTP and JSON), behind the
// small part of puppeteer's Browser and Page that the tests use. Each page is
// a window of one session; a blank window stays open so that the session
// outlives the tests' pages. A browser context is a session of its own, a
// browser with a profile of its own. Needs a display (the tests run under
// xvfb-run).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const driverPath = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const triplet = { x64: 'x86_64-linux-gnu', arm64: 'aarch64-linux-gnu' }[process.arch] ?? `${process.arch}-linux-gnu`;
const browserPath = process.env.WEBKIT_BROWSER || `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const freePort = () => new Promise((resolve) => {
  const server = createServer().listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// WebDriver's key codes for the keys the tests press by name.
const keyCodes = { Escape: '\uE00C', Enter: '\uE007' };

// A function and its arguments run in the page, its promise awaited; what it
// returns comes back as JSON, a throw as an error here.
const asyncScript = (fn) => `
  const done = arguments[arguments.length - 1], args = Array.prototype.slice.call(arguments, 0, -1);
  Promise.resolve().then(() => (${fn}).apply(null, args))
    .then((value) => done(value === undefined ? { undefined: true } : { value }),
          (error) => done({ error: String(error) + (error && error.stack ? ' at ' + error.stack : '') }));`;

// What the page writes to its console as an error, or throws, noted in the
// page for the tests to collect: WebDriver classic has no console of its own.
function noteErrors() {
  if (window.__laavaErrors)
    return;
  window.__laavaErrors = [];
  const error = console.error.bind(console);
  console.error = (...args) => { window.__laavaErrors.push(args.map(String).join(' ')); error(...args); };
  window.addEventListener('error', (e) => window.__laavaErrors.push(e.message));
  window.addEventListener('unhandledrejection', (e) => window.__laavaErrors.push(String(e.reason)));
}

class WebDriverSession {
  constructor(base, id) {
    this.base = base, this.id = id, this.window = null;
  }

  async call(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok)
      throw new Error(`WebDriver ${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  async use(handle) {
    if (this.window !== handle)
      await this.call('POST', '/window', { handle });
    this.window = handle;
  }

  async actions(page, source) {
    await this.use(page.handle);
    await this.call('POST', '/actions', { actions: [source] });
  }
}

class Keyboard {
  constructor(page) { this.page = page; }
  send(...actions) {
    return this.page.session.actions(this.page, { type: 'key', id: 'keyboard', actions });
  }
  down(key) { return this.send({ type: 'keyDown', value: keyCodes[key] ?? key }); }
  up(key) { return this.send({ type: 'keyUp', value: keyCodes[key] ?? key }); }
  // Down and up again after `delay` ms, timed in the browser.
  press(key, { delay = 0 } = {}) {
    const value = keyCodes[key] ?? key;
    return this.send({ type: 'keyDown', value }, { type: 'pause', duration: delay }, { type: 'keyUp', value });
  }
}

// A pointer (the mouse, or a finger) at whole CSS pixels of the viewport.
class Pointer {
  constructor(page, id, kind) { this.page = page, this.id = id, this.kind = kind, this.at = [0, 0]; }
  send(...actions) {
    return this.page.session.actions(this.page, { type: 'pointer', id: this.id, parameters: { pointerType: this.kind }, actions });
  }
  moveAction(x, y, duration = 0) {
    this.at = [x, y];
    return { type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration };
  }
}

class Mouse extends Pointer {
  constructor(page) { super(page, 'mouse', 'mouse'); }
  async move(x, y, { steps = 1 } = {}) {
    const [x0, y0] = this.at, moves = [];
    for (let i = 1; i <= steps; ++i)
      moves.push(this.moveAction(x0 + (x - x0) * i / steps, y0 + (y - y0) * i / steps));
    await this.send(...moves);
  }
  down({ button = 'left' } = {}) { return this.send({ type: 'pointerDown', button: button === 'right' ? 2 : 0 }); }
  up({ button = 'left' } = {}) { return this.send({ type: 'pointerUp', button: button === 'right' ? 2 : 0 }); }
}

// Fingers, one pointer each, so that several can be down at once.
class Touchscreen {
  constructor(page) { this.page = page, this.fingers = 0, this.last = null; }
  async touchStart(x, y) {
    const finger = new Pointer(this.page, `finger${++this.fingers}`, 'touch');
    await finger.send(finger.moveAction(x, y), { type: 'pointerDown', button: 0 });
    this.last = finger;
    return { move: (mx, my) => finger.send(finger.moveAction(mx, my)), end: () => finger.send({ type: 'pointerUp', button: 0 }) };
  }
  touchMove(x, y) { return this.last.send(this.last.moveAction(x, y)); }
  touchEnd() { return this.last.send({ type: 'pointerUp', button: 0 }); }
  async tap(x, y) { await (await this.touchStart(x, y)).end(); }
}

class WebDriverPage {
  constructor(browser, handle) {
    this.browser = browser, this.session = browser.session, this.handle = handle, this.listeners = [];
    this.keyboard = new Keyboard(this), this.mouse = new Mouse(this), this.touchscreen = new Touchscreen(this);
  }

  async run(fn, ...args) {
    await this.session.use(this.handle);
    const result = await this.session.call('POST', '/execute/async', { script: asyncScript(fn), args });
    if (result.error)
      throw new Error(`in the page: ${result.error}`);
    return result.undefined ? undefined : result.value;
  }

  evaluate(fn, ...args) { return this.run(fn, ...args); }
  $eval(selector, fn) {
    return this.run(`(selector) => (${fn})(document.querySelector(selector))`, selector);
  }
  async $(selector) {
    return { boundingBox: () => this.run((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, selector) };
  }

  // Polled; a throw counts as not yet (the page's own scripts may not have
  // run when WebDriver says the page has loaded).
  async waitForFunction(fn, options = {}, ...args) {
    const until = Date.now() + (options.timeout ?? 30000);
    let last = '';
    for (;;) {
      try {
        if (await this.run(fn, ...args))
          return;
      } catch (error) {
        last = `; it threw ${error.message}`;
      }
      if (Date.now() > until)
        throw new Error(`waiting for ${String(fn).slice(0, 80)} failed: timeout ${options.timeout ?? 30000} ms exceeded${last}`);
      await sleep(20);
    }
  }
  waitForSelector(selector, options) {
    return this.waitForFunction((s) => !!document.querySelector(s), options, selector);
  }

  async goto(url) {
    await this.session.use(this.handle);
    await this.session.call('POST', '/url', { url });
    await this.run(noteErrors);
  }
  async reload() {
    await this.collectErrors();
    await this.session.use(this.handle);
    await this.session.call('POST', '/refresh', {});
    await this.run(noteErrors);
  }
  async title() {
    await this.session.use(this.handle);
    return this.session.call('GET', '/title');
  }
  async click(selector) {
    await this.session.use(this.handle);
    const element = await this.session.call('POST', '/element', { using: 'css selector', value: selector });
    await this.session.call('POST', `/element/${Object.values(element)[0]}/click`, {});
  }
  async screenshot() {
    await this.session.use(this.handle);
    return Buffer.from(await this.session.call('GET', '/screenshot'), 'base64');
  }
  async bringToFront() {
    await this.session.use(this.handle);
  }
  browserContext() {
    return this.browser;
  }

  // The window sized so that its page gets width × height CSS pixels; a
  // density of its own no window of WebKitGTK's can be given.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== 1)
      throw new Error(`WebKit's WebDriver cannot set the density (${deviceScaleFactor})`);
    await this.session.use(this.handle);
    for (let tries = 0; tries < 3; ++tries) {
      const inner = await this.run(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height)
        return;
      const outer = await this.session.call('GET', '/window/rect');
      await this.session.call('POST', '/window/rect', { width: outer.width + width - inner[0], height: outer.height + height - inner[1] });
      await sleep(100);
    }
  }

  on(kind, listener) {
    if (kind === 'console')
      this.listeners.push((text) => listener({ type: () => 'error', text: () => text }));
    else if (kind === 'pageerror')
      this.listeners.push(() => {});  // the page's throws come through 'console' here
  }

  // The errors the page noted, handed to its listeners.
  async collectErrors() {
    if (!this.listeners.length)
      return;
    const noted = await this.run(() => (window.__laavaErrors || []).splice(0)).catch(() => []);
    for (const text of noted)
      for (const listener of this.listeners)
        listener(text);
  }

  async close() {
    await this.collectErrors();
    await this.session.use(this.handle);
    await this.session.call('DELETE', '/window');
    this.session.window = null;
    this.browser.pages.delete(this);
  }
}

class WebDriverBrowser {
  constructor(driver, session, blank) {
    this.driver = driver, this.session = session, this.blank = blank, this.pages = new Set();
  }

  async newPage() {
    await this.session.use(this.blank);  // a window is opened from another that is open
    const { handle } = await this.session.call('POST', '/window/new', { type: 'window' });
    const page = new WebDriverPage(this, handle);
    this.pages.add(page);
    await page.setViewport({ width: 1200, height: 1000 });
    return page;
  }

  async version() {
    return `MiniBrowser/${this.capabilities.browserVersion}`;
  }

  createBrowserContext() {
    return launchWebKit();
  }
  defaultBrowserContext() {
    return this;
  }

  async close() {
    for (const page of this.pages)
      await page.collectErrors();
    await this.session.call('DELETE', '').catch(() => {});
    this.driver.kill();
  }
}

// The drivers started, stopped when the tests end however they end (a
// browser context a failed test left open included), and not waited for.
const drivers = new Set();
process.on('exit', () => drivers.forEach((driver) => driver.kill()));

export async function launchWebKit() {
  const port = await freePort();
  // Without a GPU, WebKitGTK's DMA-BUF renderer composites a changing canvas
  // in software at 13 frames a second where a bare requestAnimationFrame
  // loop gets 60; its other renderer keeps the screen's pace (docs/testing.md).
  const driver = spawn(driverPath, [`--port=${port}`],
                       { stdio: 'ignore', env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1', ...process.env } });
  drivers.add(driver);
  driver.unref();
  const base = `http://127.0.0.1:${port}`;
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: browserPath, args: ['--automation'] } } };
  for (let tries = 0; ; ++tries) {
    try {
      const response = await fetch(`${base}/session`, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                                         body: JSON.stringify({ capabilities }) });
      const { value } = await response.json();
      if (!response.ok)
        throw new Error(`WebKitWebDriver: ${value.error}: ${value.message}`);
      const session = new WebDriverSession(base, value.sessionId);
      const browser = new WebDriverBrowser(driver, session, await session.call('GET', '/window'));
      browser.capabilities = value.capabilities;
      return browser;
    } catch (error) {
      if (tries > 50 || /WebKitWebDriver:/.test(error.message)) {
        driver.kill();
        throw error;
      }
      await sleep(100);  // the driver is not listening yet
    }
  }
}
