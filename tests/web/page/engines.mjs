// The three browser engines the page's tests run in, behind one face:
// Debian's Chromium and Firefox ESR through puppeteer-core (the DevTools
// Protocol and WebDriver BiDi), WebKitGTK through WebKitWebDriver
// (webdriver.mjs). LAAVA_BROWSER chooses: chromium (the default), firefox or
// webkit; CHROMIUM and FIREFOX name other binaries.
import puppeteer from 'puppeteer-core';
import { launchWebKit } from './webdriver.mjs';

export const engine = process.env.LAAVA_BROWSER || 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(engine))
  throw new Error(`LAAVA_BROWSER: no engine named ${engine} (chromium, firefox, webkit)`);

// What an engine's automation cannot do, and why: a test that needs it is
// skipped in that engine, by name, with the reason printed.
const missing = {
  chromium: {},
  firefox: {
    devtools: 'Firefox speaks WebDriver BiDi, not the DevTools Protocol (CPU throttling, synthesized gestures, the manifest, quotas)',
    mobile: 'WebDriver BiDi emulates no mobile device (a phone is a window of its size)',
  },
  webkit: {
    devtools: 'WebKitWebDriver speaks W3C WebDriver, not the DevTools Protocol',
    mobile: 'WebKitWebDriver emulates no mobile device (a phone is a window of its size)',
    density: 'a WebKitGTK window takes the density of its screen, which WebDriver cannot set',
    touch: 'WebKitGTK\'s WebDriver delivers a touch pointer as the mouse (pointerType "mouse", one at a time): no finger reaches the page',
    offline: 'W3C WebDriver cannot take the browser offline',
    beforePage: 'W3C WebDriver classic runs no script before the page\'s own',
    tabs: 'WebKitGTK\'s MiniBrowser opens windows, not tabs, so no page goes to the background',
    hostAlias: 'WebKitGTK resolves no other name to this machine without changing the machine\'s own',
  },
};
export const lacks = (ability) => missing[engine][ability] ?? false;

const chromiumArgs = [
  // No GPU here: WebGL on Chromium's software renderer, asked for by name.
  '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--window-size=1200,1000',
];

// The engine's browser: Chromium headless; Firefox and WebKitGTK in windows
// of the display (an X server of the tests' own), where Firefox has WebGL,
// which its headless mode here has not. `hostAlias` is a name that reaches
// this machine as 127.0.0.1 does, but is not a secure origin.
export function launchBrowser({ hostAlias } = {}) {
  if (engine === 'webkit')
    return launchWebKit();
  if (engine === 'firefox')
    return puppeteer.launch({ browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
                              headless: !process.env.DISPLAY, args: ['--width=1200', '--height=1000'],
                              extraPrefsFirefox: hostAlias ? { 'network.dns.localDomains': hostAlias } : {} });
  const aliases = hostAlias ? [`--host-resolver-rules=MAP ${hostAlias} 127.0.0.1`] : [];
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                            args: [...chromiumArgs, ...aliases] });
}
