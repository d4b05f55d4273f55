// The site on a server of its own on 127.0.0.1, and the browser to open it
// (engines.mjs): shared by the page's tests and its bench.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join, extname } from 'node:path';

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

export { launchBrowser } from './engines.mjs';
