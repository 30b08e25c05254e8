// Puts the finished site together: the linked game files, the page, the manifest,
// icons painted by the game's art, and a service worker whose cache name is a hash
// of everything it caches (a new build, a new cache; the old one is dropped).
//   node web/make_site.js --from LINK_DIR --out build/web --page web --icons TALLOW_ICONS [--games-service URL]
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { execFileSync } = require('child_process');

// The games service the page hands the game (`--games-service`), written into
// site.js; only an address the game itself would take, so nothing in it can
// break out of the string it is written into.
const SERVICE = /^https?:\/\/[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?(\/[A-Za-z0-9\/_.-]*)?$/;
// What the site tells the page before it starts the game (web/serve.js writes the same at serve time).
function siteScript(gamesService) {
  return '// Written by web/make_site.js (scripts/web.sh --games-service URL).\n' +
    'window.tallowSite = ' + JSON.stringify({ gamesService: gamesService }) + ';\n';
}
module.exports = { SERVICE, siteScript };
if (require.main !== module) return;

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['from', 'out', 'page']) {
  if (!args[need]) { console.error(`make_site: --${need} is missing`); process.exit(2); }
}

const service = args['games-service'] || '';
if (service && !SERVICE.test(service)) {
  console.error(`make_site: --games-service expects an http:// or https:// address of a plain host, got ${JSON.stringify(service)}`);
  process.exit(2);
}

const out = args.out;
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, 'icons'), { recursive: true });

const game = ['tallowmoor.js', 'tallowmoor.wasm', 'tallowmoor.data', 'tallowmoor.worker.js'];
for (const f of game) fs.copyFileSync(path.join(args.from, f), path.join(out, f));
for (const f of ['index.html', 'manifest.webmanifest']) fs.copyFileSync(path.join(args.page, f), path.join(out, f));
// The loading bar's totals.
const sizes = { wasm: fs.statSync(path.join(out, 'tallowmoor.wasm')).size, data: fs.statSync(path.join(out, 'tallowmoor.data')).size };
fs.writeFileSync(path.join(out, 'page.js'),
  fs.readFileSync(path.join(args.page, 'page.js'), 'utf8').replace('__SIZES__', JSON.stringify(sizes)));

fs.writeFileSync(path.join(out, 'site.js'), siteScript(service));

if (args.icons) {
  execFileSync(args.icons, [path.join(out, 'icons')], { stdio: 'inherit' });
} else {
  console.error('make_site: no icon painter given (--icons); the manifest icons will be missing');
}

// Everything the page needs to start offline, in a stable order: the worker caches
// these at install, from what the page has just downloaded. The page itself is kept
// once, as "./" (what a visit fetches). Icons the page shows are among them; the
// larger ones only the browser's install prompt and home screen ask for, so they are
// cached when first asked for instead of downloaded on every first visit.
const icons = fs.readdirSync(path.join(out, 'icons')).sort().map((f) => 'icons/' + f);
const html = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
const pageIcons = icons.filter((f) => html.includes(f));
const files = ['./', 'site.js', 'page.js', 'manifest.webmanifest', ...game, ...pageIcons];
const later = icons.filter((f) => !pageIcons.includes(f));
const hash = crypto.createHash('sha256');
hash.update('index.html').update(html);
for (const f of [...files, ...later]) if (f !== './') hash.update(f).update(fs.readFileSync(path.join(out, f)));
const build = hash.digest('hex').slice(0, 16);

const sw = fs.readFileSync(path.join(args.page, 'sw.js'), 'utf8')
  .replace('__BUILD__', build)
  .replace('__FILES__', JSON.stringify(files))
  .replace('__LATER__', JSON.stringify(later));
fs.writeFileSync(path.join(out, 'sw.js'), sw);
fs.writeFileSync(path.join(out, 'build.txt'), build + '\n');
console.log(`make_site: ${out} ready, build ${build}`);
