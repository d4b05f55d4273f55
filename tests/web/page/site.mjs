// The site on a server of its own on 127.0.0.1, and Debian's Chromium,
// headless, to open it: shared by the page's tests and its bench.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join, extname } from 'node:path';
import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.json': 'application/json',
};

// Serves the folder `folder()` names at the time of each request; a path
// under /nowasm/ is the site with its module missing.
export async function serveSite(folder) {
  const server = createServer((request, response) => {
    let path = new URL(request.url, 'http://x').pathname.replace(/^\/nowasm\//, '/');
    if (path.endsWith('/'))
      path += 'index.html';
    try {
      if (request.url.startsWith('/nowasm/') && path.endsWith('.wasm'))
        throw new Error('left out');
      const body = readFileSync(join(folder(), path));
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream',
                                'Cache-Control': 'no-cache' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

export const launchBrowser = (more = []) => puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // No GPU here: WebGL on Chromium's software renderer, asked for by name.
  args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync', '--window-size=1200,1000',
         ...more],
});
