// The site's games service: scripts/web.sh and web/make_site.js take only an
// address the game takes and write it into site.js; web/serve.js answers site.js
// with its own at serve time. Runs under node, no browser.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn, spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '../..');
const { SERVICE, siteScript } = require(path.join(ROOT, 'web/make_site.js'));

const good = ['http://127.0.0.1:8787', 'https://games.example.org', 'https://games.example.org:8443/tm/v1'];
const bad = ['', 'ftp://games.example.org', 'https://', 'https://a b', 'https://x"y', "https://x'y", 'https://x\ny',
  'https://x/</script>', 'javascript:alert(1)', 'https://-bad.example', 'https://x.org/a?b=1', 'https://x.org/a#b'];
for (const url of good) assert.ok(SERVICE.test(url), 'takes ' + url);
for (const url of bad) assert.ok(!SERVICE.test(url), 'refuses ' + JSON.stringify(url));

// What the page reads: the address, as a value, and nothing else.
const site = {};
new Function('window', siteScript('https://games.example.org:8443/tm'))(site);
assert.deepStrictEqual(site.tallowSite, { gamesService: 'https://games.example.org:8443/tm' });

// scripts/web.sh refuses a bad address before it builds anything.
for (const url of ['https://x"y', 'https://x\ny', 'ftp://x.org']) {
  const r = spawnSync('bash', [path.join(ROOT, 'scripts/web.sh'), '--no-serve', '--games-service', url], { encoding: 'utf8' });
  assert.strictEqual(r.status, 2, url + ': ' + r.stderr);
  assert.match(r.stderr, /--games-service expects an http/);
}

// make_site.js too, before it touches the output folder.
{
  const out = path.join(os.tmpdir(), 'tallow-site-never-made');
  const r = spawnSync(process.execPath, [path.join(ROOT, 'web/make_site.js'), '--from', ROOT, '--out', out, '--page',
    path.join(ROOT, 'web'), '--games-service', 'https://x"y'], { encoding: 'utf8' });
  assert.strictEqual(r.status, 2, r.stderr);
  assert.ok(!fs.existsSync(out));
}

function get(port, name) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: name }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body, headers: res.headers }));
    }).on('error', reject);
  });
}

function serve(dir, extra) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(ROOT, 'web/serve.js'), dir, '0', ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error('serve exited ' + code)));
  });
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tallow-site-'));
  try {
    fs.writeFileSync(path.join(dir, 'site.js'), siteScript('https://built.example.org'));
    // The built site.js as it is, then the serve-time one in its place.
    let s = await serve(dir, []);
    let r = await get(s.port, '/site.js');
    assert.strictEqual(r.status, 200);
    assert.match(r.body, /built\.example\.org/);
    s.child.kill();
    s = await serve(dir, ['--games-service', 'http://127.0.0.1:8787']);
    r = await get(s.port, '/site.js');
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.headers['cross-origin-embedder-policy'], 'require-corp');
    const page = {};
    new Function('window', r.body)(page);
    assert.deepStrictEqual(page.tallowSite, { gamesService: 'http://127.0.0.1:8787' });
    s.child.kill();
    const refused = spawnSync(process.execPath, [path.join(ROOT, 'web/serve.js'), dir, '0', '--games-service', 'https://x"y'],
      { encoding: 'utf8' });
    assert.strictEqual(refused.status, 2);
    assert.match(refused.stderr, /--games-service expects an http/);
    console.log('site config: ok');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
