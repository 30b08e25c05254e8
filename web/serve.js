// A small static server for build/web/ on 127.0.0.1 with the two headers the game
// needs (threads need a cross-origin isolated page), gzip when the browser takes
// it, and every answer revalidated (no-cache with a validator: the service worker is
// the cache, and its install gets a 304 for what the page has just downloaded).
//   node web/serve.js DIR [PORT] [--games-service URL]
// --games-service answers /site.js with that games service for the page to hand
// the game, in place of the one the build wrote (scripts/web.sh --games-service).
// With TALLOW_SERVE_LOG=1 it prints a line per answer: status, body bytes, path.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const { SERVICE, siteScript } = require('./make_site.js');

const positional = [];
let service = null;
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--games-service') service = process.argv[++i] || '';
  else positional.push(process.argv[i]);
}
if (service !== null && service !== '' && !SERVICE.test(service)) {
  console.error(`serve: --games-service expects an http:// or https:// address of a plain host, got ${JSON.stringify(service)}`);
  process.exit(2);
}
const root = path.resolve(positional[0] || 'build/web');
const port = Number(positional[1] || 8080);
const site = service === null ? null : Buffer.from(siteScript(service));
const siteTag = site && `"site-${require('crypto').createHash('sha256').update(site).digest('hex').slice(0, 16)}"`;
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
const gzipped = new Map();  // path -> {mtime, body}
const logAnswers = process.env.TALLOW_SERVE_LOG === '1';
function logged(status, bytes, name) {
  if (logAnswers) console.log(`${status} ${bytes} ${name}`);
}

function headers(type) {
  return {
    'Content-Type': type,
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  };
}

const server = http.createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  if (site && name === '/site.js') {  // this server's games service, not the build's
    const h = headers(types['.js']);
    h['ETag'] = siteTag;
    if ((req.headers['if-none-match'] || '').split(',').map((t) => t.trim()).includes(siteTag)) {
      res.writeHead(304, h).end();
      logged(304, 0, name);
      return;
    }
    h['Content-Length'] = site.length;
    res.writeHead(200, h).end(req.method === 'HEAD' ? undefined : site);
    logged(200, req.method === 'HEAD' ? 0 : site.length, name);
    return;
  }
  const file = path.resolve(root, '.' + path.posix.normalize(name));
  // Nothing outside the site folder, whatever the path says.
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(404).end();
    return;
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) {
      res.writeHead(404, headers('text/plain; charset=utf-8')).end('not found\n');
      return;
    }
    const h = headers(types[path.extname(file)] || 'application/octet-stream');
    // Weak: the gzip and plain bodies of one file share it. Size and time change with
    // every rebuild of a file, so a stale copy never validates.
    const etag = `W/"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
    h['ETag'] = etag;
    h['Vary'] = 'Accept-Encoding';
    h['Last-Modified'] = st.mtime.toUTCString();
    const wanted = (req.headers['if-none-match'] || '').split(',').map((t) => t.trim());
    if (wanted.includes(etag) || wanted.includes('*')) {
      res.writeHead(304, h).end();
      logged(304, 0, name);
      return;
    }
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      let hit = gzipped.get(file);
      if (!hit || hit.mtime !== st.mtimeMs) {
        hit = { mtime: st.mtimeMs, body: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
        gzipped.set(file, hit);
      }
      h['Content-Encoding'] = 'gzip';
      h['Content-Length'] = hit.body.length;
      res.writeHead(200, h);
      res.end(req.method === 'HEAD' ? undefined : hit.body);
      logged(200, req.method === 'HEAD' ? 0 : hit.body.length, name);
      return;
    }
    h['Content-Length'] = st.size;
    res.writeHead(200, h);
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(file).pipe(res);
    logged(200, req.method === 'HEAD' ? 0 : st.size, name);
  });
});
server.on('error', (e) => {
  console.error(`serve: cannot listen on 127.0.0.1:${port} (${e.message})`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serve: http://127.0.0.1:${server.address().port}/ (${root})`);
});
