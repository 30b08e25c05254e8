// Plays the web build in headless Chromium as a phone held sideways (Pixel 5:
// 851x393 CSS pixels, 3 device pixels each, touch): loads with no console error,
// a touch drag draws the bow and the release looses an arrow (read back from the
// game through tallow_report), menu buttons answer taps, coins survive a reload,
// portrait shows the hint, and with the network gone a reload still starts the game
// from the service worker; then a whole match on a 20:9 phone against a real games
// service (phoneMatchAgainstService). A screenshot per step lands in build/web-test/.
//   node tests/web/browser_test.js [--only phone-match|daily]   (through tests/web/run.sh)
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '../..');
const OUT = path.join(ROOT, 'build/web-test');
const DATA = '/libsdl/Tallowmoor/Tallowmoor';  // SDL's per-user folder on the web
const LANDSCAPE = { width: 851, height: 393, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
// SwiftShader draws every device pixel on the CPU: at 3x a frame is 3 M pixels and a
// 2-core machine draws about 4 of them a second, at 1x about 25. The checks that are
// about device pixels run at the phone's own ratio; the long steps after them (the
// second tab, the offline reloads, watching a run, the match to its end), which count
// frames, taps and touches, run at 1x so they take seconds instead of minutes.
const LANDSCAPE_1X = { ...LANDSCAPE, deviceScaleFactor: 1 };
const PORTRAIT = { ...LANDSCAPE_1X, width: 393, height: 851, isLandscape: false };
// `--only phone-match` runs only the phone match against the service, `--only daily` only
// the daily duel and its watching (quicker checks).
const ONLY = (() => {
  const i = process.argv.indexOf('--only');
  return i > 0 ? process.argv[i + 1] : '';
})();

const results = {};
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Steps wait on what the game has done (frames drawn, state it reports), never on a
// fixed time: a slow machine (a few frames a second) only makes them take longer.
const TIMEOUT = 60000;

async function waitFor(page, fn, arg, timeout, what, polling = 100) {
  try {
    await page.waitForFunction(fn, { timeout, polling }, arg);
    return true;
  } catch (e) {
    return check(false, `${what} (waited ${timeout} ms)`);
  }
}

// A copy of the site, so the test can publish a "next build" of it.
const SITE = path.join(OUT, 'site');

// `extra`: more of serve.js's arguments (e.g. --games-service URL).
function startServer(extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(ROOT, 'web/serve.js'), SITE, '0', ...extra],
      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, TALLOW_SERVE_LOG: '1' } });
    // Every answer the server gives: [status, body bytes, path].
    const answers = [];
    let pending = '';
    child.stdout.on('data', (d) => {
      pending += String(d);
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) {
        const a = /^(\d{3}) (\d+) (\S+)$/.exec(line);
        if (a) answers.push([Number(a[1]), Number(a[2]), a[3]]);
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
        if (m) resolve({ child, url: m[0], answers });
      }
    });
    child.on('exit', (code) => reject(new Error(`server exited (${code})`)));
  });
}

async function report(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._tallow_report())));
}

// Where a named UI element or scene object is, in CSS pixels of the page (null
// when it is not on screen).
async function locate(page, name) {
  return page.evaluate((n) => {
    const at = Module.ccall('tallow_locate', 'string', ['string'], [n]);
    if (!at) return null;
    const [fx, fy] = at.split(',').map(Number);
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { x: box.left + fx * box.width, y: box.top + fy * box.height };
  }, name);
}

// Waits until the page has drawn n more frames, so the game has seen what came before
// (or until the game has ended: a quit draws no more).
async function frames(page, n, what) {
  const f = await page.evaluate(() => Module.tallowFrames);
  return waitFor(page, (t) => Module.tallowFrames >= t || /ended/.test(document.getElementById('status').textContent),
    f + n, TIMEOUT, what || `${n} more frames are drawn`);
}

// Polls a condition read from Node (a located element, a report field) until it holds;
// returns its last value (falsy after the timeout).
async function until(fn, timeout = TIMEOUT) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v || Date.now() > end) return v;
    await sleep(50);
  }
}

// Touch input goes through a DevTools session made by session(page), so a touch can
// wait on that page's frames.
const pageOf = new WeakMap();
async function session(page) {
  const cdp = await page.createCDPSession();
  pageOf.set(cdp, page);
  return cdp;
}
async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id || 0 })) });
}
// A touch event, then two frames: the game has read it before the next one comes.
async function touchSeen(cdp, type, points) {
  const page = pageOf.get(cdp);
  if (!page) throw new Error('touch input needs a session made by session(page)');
  await touch(cdp, type, points);
  await frames(page, 2, `the game draws on after a ${type}`);
}

// The canvas's backing size in device pixels.
async function canvasPixels(page) {
  return page.evaluate(() => { const c = document.getElementById('canvas'); return { w: c.width, h: c.height }; });
}

// Turns the page to `viewport` (another device pixel ratio, same CSS size) while the
// game runs. DevTools' override changes the ratio without the resize event a browser
// sends when it moves to another screen, so the page gets that event; the game then
// backs its canvas anew. Checked: a canvas left at the old size would keep the old cost.
async function changeRatio(page, viewport, what) {
  await page.setViewport(viewport);
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  const want = { w: Math.round(viewport.width * viewport.deviceScaleFactor), h: Math.round(viewport.height * viewport.deviceScaleFactor) };
  const ok = await waitFor(page, (w) => {
    const c = document.getElementById('canvas');
    return Math.abs(c.width - w.w) <= 1 && Math.abs(c.height - w.h) <= 1;
  }, want, TIMEOUT, `${what}: the canvas is backed at ${want.w}x${want.h}`);
  if (!ok) return false;
  await frames(page, 3);
  const got = await canvasPixels(page);
  return check(true, `${what}: the canvas is backed anew at ${got.w}x${got.h} (${viewport.deviceScaleFactor}x) and the game draws on`);
}

// How long each part of the test took (printed at the end).
const took = [];
let partFrom = Date.now();
function part(name) {
  const now = Date.now();
  took.push(`${name} ${Math.round((now - partFrom) / 1000)} s`);
  partFrom = now;
}

// A finger down for a couple of frames, then up.
async function tap(cdp, at) {
  await touchSeen(cdp, 'touchStart', [at]);
  await touchSeen(cdp, 'touchEnd', []);
}

async function settingsText(page) {
  return page.evaluate((dir) => {
    try { return Module.FS.readFile(dir + '/settings.ini', { encoding: 'utf8' }); } catch (e) { return ''; }
  }, DATA);
}
function setting(text, key) {
  const m = new RegExp('^' + key + '=(-?\\d+)$', 'm').exec(text);
  return m ? Number(m[1]) : 0;
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(OUT, name) });
}

async function gameUp(page, what) {
  return waitFor(page, () => window.Module && Module.tallowFrames > 5 && Module.calledRun, null, 60000, what);
}

// The page's data folder, file by file: what the game sees (its memory file system)
// and what IndexedDB holds for the next visit (written back first).
async function dataFolder(page) {
  const before = await page.evaluate(() => { const n = Module.tallowSyncs; Module.tallowSyncNow(); return n; });
  await waitFor(page, (n) => Module.tallowSyncs > n, before, TIMEOUT, 'the data folder is written to IndexedDB');
  return page.evaluate(async (dir) => {
    const files = {};
    const walk = (d) => {
      for (const name of Module.FS.readdir(d)) {
        if (name === '.' || name === '..') continue;
        const p = d + '/' + name;
        if (Module.FS.isDir(Module.FS.stat(p).mode)) walk(p);
        else files[p] = Array.from(Module.FS.readFile(p)).join(',');
      }
    };
    walk(dir);
    const stored = await new Promise((resolve, reject) => {
      const open = indexedDB.open('/libsdl');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const out = {};
        const req = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const c = req.result;
          if (!c) { open.result.close(); resolve(out); return; }
          if (c.value.contents) out[c.key] = Array.from(c.value.contents).join(',');
          c.continue();
        };
      };
    });
    return { files, stored };
  }, DATA);
}

function sameFolder(a, b) {
  const diff = [];
  for (const part of ['files', 'stored']) {
    for (const k of new Set([...Object.keys(a[part]), ...Object.keys(b[part])]))
      if (a[part][k] !== b[part][k]) diff.push(`${part} ${k}`);
  }
  return diff;
}

// Where a button has come to rest: the menu eases in after every start, and this
// driver's touch arrives some frames after it read the position (a finger that
// comes down where the button no longer is misses it, as a player's would).
async function settled(page, name) {
  return until(async () => {
    const a = await locate(page, name);
    if (!a) return null;
    await frames(page, 3);
    const b = await locate(page, name);
    return b && Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5 ? b : null;
  });
}

// Opens the day's board from the game's own UI with taps as a player makes them.
async function openDayBoard(page, cdp, from) {
  for (const name of from) {
    const at = await settled(page, name);
    if (!check(!!at, `"${name}" is on screen`)) return null;
    await tap(cdp, at);
  }
  return settled(page, 'leaderboardWatch1');
}

// Watching the day's best from the board, as a player does it: a fresh start of the
// game, the menu's daily button, its `top` button, the entry's Watch button. The
// watched run plays the verified recording to the same end (the game says so when
// the fingerprint differs), and neither watching nor leaving changes the data folder.
async function watchTheBest(page, entry, day) {
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  // The run was recorded on this canvas at 3x; it is watched at 1x, so in a canvas a
  // third the size (a replay plays on its recorded screen in any window), and its
  // frames, one per recorded frame, come about six times as fast on a slow machine.
  const recorded = await canvasPixels(page);
  await page.setViewport(LANDSCAPE_1X);
  await page.evaluateOnNewDocument(() => { window.tallowArguments = []; });
  await page.reload({ waitUntil: 'load' });
  if (!(await gameUp(page, 'the game starts again to watch the best daily run'))) return;
  const watching = await canvasPixels(page);
  check(watching.w < recorded.w && watching.h < recorded.h, `the run is watched in a canvas of another size ` +
    `(${watching.w}x${watching.h}) than it was recorded in (${recorded.w}x${recorded.h})`);
  const cdp = await session(page);
  let watch = await openDayBoard(page, cdp, ['dailyButton', 'leaderboardButton']);
  await shot(page, 'daily-3-board.png');
  if (!check(!!watch, `the day's board (opened by taps on daily and top) shows ${entry.name}'s run with a Watch button`))
    return;
  const folder = await dataFolder(page);
  check(Object.keys(folder.files).length > 0 && Object.keys(folder.stored).length > 0,
    `the data folder has files before watching (${Object.keys(folder.files).length} in memory, ` +
    `${Object.keys(folder.stored).length} in IndexedDB)`);
  const banner = `watching ${entry.name}, score ${entry.score}`;
  await tap(cdp, watch);
  let seen = null;
  if (!check(!!(await until(async () => { seen = await report(page); return seen.watching; })),
    'tapping Watch starts the watched run')) return;
  await shot(page, 'daily-4-watching.png');
  check(seen.watching === banner, `the banner says "${seen.watching}" (wanted "${banner}")`);
  // It runs: its frames and its match go on, until it ends by itself.
  let last = seen, best = 0, shotTaken = false;
  const firstFrames = seen.frames;
  await until(async () => {
    const r = await report(page);
    if (!r.watching) return true;
    last = r;
    best = Math.max(best, r.match_score);
    if (!shotTaken && r.match_score > 0) { shotTaken = true; await shot(page, 'daily-5-watched-kill.png'); }
    return false;
  }, 300000);
  check(last.frames > firstFrames + 100, `the watched run advances (frames ${firstFrames} -> ${last.frames})`);
  const ended = lines.filter((l) => /Watch: ended|went differently/.test(l));
  // Its last frames pass too quickly to be read from here: the game says how it ended.
  const final = ended.map((l) => /match score (\d+)/.exec(l)).filter(Boolean).map((m) => Number(m[1]));
  check(final.length === 1 && final[0] === entry.score && best <= entry.score,
    `the watched run reaches the verified score (ends with ${final.join(',') || '?'}, seen on the way ${best}, ` +
    `the board says ${entry.score})`);
  check(ended.some((l) => /Watch: ended with the run/.test(l)) && !ended.some((l) => /went differently/.test(l)),
    `the watched run ends as recorded, same fingerprint (${ended.join(' | ') || 'no end line'})`);
  // Then the player's own game is back, and the board again: watch and leave part way.
  watch = await openDayBoard(page, cdp, ['dailyButton', 'leaderboardButton']);
  await shot(page, 'daily-6-board-again.png');
  if (!check(!!watch, 'after the watch the player\'s game is back and the board opens again')) return;
  await tap(cdp, watch);
  if (!check(!!(await until(async () => (await report(page)).watching)), 'a second watch starts')) return;
  await frames(page, 30);
  const leave = await settled(page, 'watchLeave');
  if (check(!!leave, 'the banner has its Leave button')) {
    await tap(cdp, leave);
    const back = await until(async () => {
      const r = await report(page);
      return !r.watching && (await locate(page, 'dailyButton'));
    });
    await shot(page, 'daily-7-left.png');
    check(!!back, 'Leave ends the watch and the player\'s game is back');
  }
  const after = await dataFolder(page);
  const diff = sameFolder(folder, after);
  check(diff.length === 0, 'watching (to the end, and left part way) changed nothing in the data folder' +
    (diff.length ? ': ' + diff.join(', ') : ''));
}

// The daily duel against a real tallowmoor-server that replays what it ranks: the
// web build plays today's duel (the built-in archer on the player's side, real
// frame times), its report carries the browser's recording, and the service's
// native replayer must come to the same result: a phone's run reaches the day's
// verified board. Its own browser context, so its data folder is its own.
async function dailyAgainstService(browser) {
  const bin = path.join(ROOT, 'build/release');
  if (!check(fs.existsSync(path.join(bin, 'tallowmoor-server')) && fs.existsSync(path.join(bin, 'tallowmoor')),
    'the native service and replayer are built (build/release) for the daily duel')) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tallowmoor-daily-'));
  const portFile = path.join(dir, 'port');
  const serverLog = fs.openSync(path.join(OUT, 'daily-server.log'), 'w');
  const service = spawn(path.join(bin, 'tallowmoor-server'), ['--port', '0', '--port-file', portFile,
    '--db', path.join(dir, 'board.sqlite'), '--rate-ip', '0', '--replayer', path.join(bin, 'tallowmoor')],
  { stdio: ['ignore', serverLog, serverLog] });
  const site = await startServer();  // the site's own server, which the offline steps stopped
  const context = await browser.createBrowserContext();
  try {
    const port = await until(() => {
      try { return Number(fs.readFileSync(portFile, 'utf8').trim()) || 0; } catch (e) { return 0; }
    }, 30000);
    if (!check(port > 0, 'the games service starts for the daily duel')) return;
    const api = `http://127.0.0.1:${port}`;
    const day = new Date().toISOString().slice(0, 10);  // the service takes a day's reports around that day
    const board = `daily-${day}`;
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push('page error: ' + e.message));
    page.on('console', (m) => { if (m.type() === 'error') pageErrors.push(m.text()); });
    await page.emulate({ viewport: LANDSCAPE, userAgent: await browser.userAgent() });
    // First visit: the service's address goes into the web build's config.ini.
    await page.goto(site.url, { waitUntil: 'load' });
    if (!(await gameUp(page, 'the game starts for the daily duel'))) return;
    const synced = await page.evaluate((d, url) => {
      Module.FS.writeFile(d + '/config.ini', 'games_service_url=' + url + '\n');
      const before = Module.tallowSyncs;
      Module.tallowSyncNow();
      return before;
    }, DATA, api);
    await waitFor(page, (n) => Module.tallowSyncs > n, synced, TIMEOUT, 'config.ini is saved in IndexedDB');
    // Then today's duel from the start, played to its end.
    await page.evaluateOnNewDocument((a) => { window.tallowArguments = a; }, ['--autoplay', '--daily', '--today', day]);
    await page.reload({ waitUntil: 'load' });
    if (!(await gameUp(page, 'the daily duel starts'))) return;
    const corner = await page.evaluate(() => Module.ccall('tallow_locate', 'string', ['string'], ['bestScoreText']));
    check(!!corner, 'the daily duel shows its corner label');
    await shot(page, 'daily-1-start.png');
    const begun = await report(page);
    check(begun.seed > 0, `the daily duel plays the day's seed (${begun.seed})`);
    // The report reaches the service, and its native replayer verifies the browser's run.
    let verified = null;
    await until(async () => {
      try {
        const r = await fetch(`${api}/v1/leaderboards/${board}?verified=1`);
        const body = await r.json();
        if (body.entries && body.entries.length > 0) verified = body;
      } catch (e) { /* not yet */ }
      return verified;
    }, 240000);
    await shot(page, 'daily-2-after.png');
    // What the service said of the run when it was not verified.
    const why = fs.readFileSync(path.join(OUT, 'daily-server.log'), 'utf8').split('\n')
      .filter((l) => /"replay_checked"/.test(l) && /"verified":false/.test(l)).join(' | ');
    if (check(!!verified, `the web run's daily score is ranked on ${board}, verified by the native replayer` +
      (why ? ` (service: ${why})` : ''))) {
      results.dailyScore = verified.entries[0].score;
      check(verified.entries[0].score > 0, `the verified daily score is ${verified.entries[0].score}`);
      part('daily duel: played and verified (3x)');
      await watchTheBest(page, verified.entries[0], day);
      part('daily duel: watching (1x)');
    }
    // Worlds and runs give way to each other here (the daily duel, each watch): none
    // of it may leave the page calling into what has gone (a sound device's handler).
    check(pageErrors.length === 0, 'no page error in the daily duel and the watching' +
      (pageErrors.length ? ': ' + [...new Set(pageErrors)].join(' | ') : ''));
  } catch (e) {
    check(false, 'the daily duel against the service ran to its end: ' + e.message);
  } finally {
    await context.close().catch(() => {});
    service.kill();
    site.child.kill();
    fs.closeSync(serverLog);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// --- a match on a 20:9 phone against a real games service ---------------------------
// A 6.5" phone held sideways: 915x412 CSS pixels at 2.625 device pixels each.
const PHONE = { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true };

// A named thing's box in CSS pixels of the page (a figure's: its bodies' reach), or null.
async function rect(page, name) {
  return page.evaluate((n) => {
    const at = Module.ccall('tallow_rect', 'string', ['string'], [n]);
    if (!at) return null;
    const [l, t, r, b] = at.split(',').map(Number);
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { left: box.left + l * box.width, top: box.top + t * box.height,
      right: box.left + r * box.width, bottom: box.top + b * box.height };
  }, name);
}
async function text(page, name) {
  return page.evaluate((n) => Module.ccall('tallow_text', 'string', ['string'], [n]), name);
}
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const box = (r) => r ? `${Math.round(r.left)},${Math.round(r.top)}..${Math.round(r.right)},${Math.round(r.bottom)}` : 'none';

// Waits on a condition checked at every animation frame of the page: for states that
// last only a frame or two at a slow machine's rate (a pulse, the card before the reload).
async function waitFrame(page, fn, arg, timeout, what) {
  return waitFor(page, fn, arg, timeout, what, 'raf');
}

// Runs `probe` (page code: the source of a function) after every frame the game draws,
// from the page's own after-frame hook, until it returns something: that is kept in
// window[key] with a PNG of the frame it saw (read in the same task as the frame was
// drawn, before the browser composites it). Catches what lasts a frame or two at a slow
// machine's rate: a pulse, the card before the reload.
async function catchFrame(page, key, probe, arg) {
  await page.evaluate((k, src, a) => {
    const probe = eval('(' + src + ')');
    window[k] = null;
    const previous = Module.postMainLoop;
    Module.postMainLoop = function () {
      previous.apply(this, arguments);
      if (window[k]) return;
      const seen = probe(a);
      if (!seen) return;
      window[k] = { seen, png: document.getElementById('canvas').toDataURL('image/png') };
      Module.postMainLoop = previous;
    };
  }, key, probe.toString(), arg);
}
async function caught(page, key, name, timeout, what) {
  const ok = await waitFor(page, (k) => !!window[k], key, timeout, what);
  if (!ok) return null;
  const got = await page.evaluate((k) => window[k], key);
  fs.writeFileSync(path.join(OUT, name), Buffer.from(got.png.split(',')[1], 'base64'));
  return got.seen;
}

// One shot by a real drag: press at the string, pull `len` CSS pixels back at `deg`
// degrees below the horizontal (the bow aims up as far), let go.
async function dragShot(cdp, from, deg, len) {
  await touchSeen(cdp, 'touchStart', [from]);
  const steps = 6;
  for (let i = 1; i <= steps; i++) {
    const d = (len * i) / steps, a = (deg * Math.PI) / 180;
    await touchSeen(cdp, 'touchMove', [{ x: from.x - d * Math.cos(a), y: from.y + d * Math.sin(a) }]);
  }
  await touchSeen(cdp, 'touchEnd', []);
}

async function serviceBoard(api, board) {
  try {
    const r = await fetch(`${api}/v1/leaderboards/${board}`);
    return r.ok ? await r.json() : null;
  } catch (e) {
    return null;
  }
}

// The flow a new phone player goes through, with real touches through DevTools: a miss
// beside the start ring is answered by its pulse and a drag from inside it shoots; the
// on-screen pause button stops the match clock while frames go on, and resumes; the
// safe-area insets move the HUD; the match is played to its end, whose card names the
// cause and covers neither figure; the leaderboard screen shows the player's best of
// this match, by name, from a real tallowmoor-server this test starts.
async function phoneMatchAgainstService(browser) {
  const bin = path.join(ROOT, 'build/release');
  if (!check(fs.existsSync(path.join(bin, 'tallowmoor-server')), 'the games service is built (build/release) for the phone match')) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tallowmoor-phone-'));
  const portFile = path.join(dir, 'port');
  const serverLog = fs.openSync(path.join(OUT, 'phone-server.log'), 'w');
  const service = spawn(path.join(bin, 'tallowmoor-server'), ['--port', '0', '--port-file', portFile,
    '--db', path.join(dir, 'board.sqlite'), '--rate-ip', '0'], { stdio: ['ignore', serverLog, serverLog] });
  let site = null;
  const context = await browser.createBrowserContext();
  const errors = [];
  try {
    const port = await until(() => {
      try { return Number(fs.readFileSync(portFile, 'utf8').trim()) || 0; } catch (e) { return 0; }
    }, 30000);
    if (!check(port > 0, 'the games service starts for the phone match')) return;
    const api = `http://127.0.0.1:${port}`;
    // The site names its games service at serve time, as a host would (serve.js --games-service).
    site = await startServer(['--games-service', api]);
    const page = await context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push('page error: ' + e.message));
    await page.emulate({ viewport: PHONE, userAgent: await browser.userAgent() });
    const cdp = await session(page);
    await page.goto(site.url, { waitUntil: 'load' });
    if (!(await gameUp(page, 'the game starts on the 20:9 phone against the service'))) return;
    await frames(page, 3);
    await shot(page, 'phone-1-start.png');

    // 1. A touch beside the ring is answered by its pulse; a drag from inside it shoots.
    const zone = await locate(page, 'drawStartZone');
    if (!check(!!zone, 'the draw start zone is on the 20:9 phone')) return;
    const before = await report(page);
    check(before.ring_shown === true, 'the start ring shows before the first shot');
    // Millimetres on this phone: its short side is 67.7 mm.
    const mm = PHONE.height / 67.7;
    const circle = await rect(page, 'drawStartZone');
    const across = circle ? (circle.right - circle.left) / mm : 0;
    results.startZoneMm = Math.round(across * 10) / 10;
    check(across >= 12, `the start zone is ${across.toFixed(1)} mm across on the phone's screen (at least 12)`);
    const radius = Math.max(across / 2, 6);  // mm
    // Half again the zone's radius above the string: a miss, clear of every button.
    const miss = { x: zone.x, y: zone.y - 1.5 * radius * mm };
    await catchFrame(page, 'tallowPulse', (n) => {
      const r = JSON.parse(Module.UTF8ToString(Module._tallow_report()));
      return r.ring_misses_answered > n ? r : null;
    }, before.ring_misses_answered);
    await touch(cdp, 'touchStart', [miss]);
    const pulse = await caught(page, 'tallowPulse', 'phone-2-miss-pulse.png', TIMEOUT,
      `the ring answers a touch ${(1.5 * radius).toFixed(1)} mm from the string`);
    check(!!pulse && pulse.ring_shown && pulse.ring_pulse > 0 && pulse.missed_touches > (before.missed_touches || 0),
      `a touch that misses the start zone is answered by the ring's pulse (pulse ${pulse ? pulse.ring_pulse : '-'})`);
    check(!!pulse && !pulse.player_drawing, 'and it does not draw');
    await touchSeen(cdp, 'touchEnd', []);

    // 5 mm below the string: inside the zone (the old 7.8-mm circle ended at 3.9).
    const inside = { x: zone.x, y: zone.y + 5 * mm };
    await touchSeen(cdp, 'touchStart', [inside]);
    for (let i = 1; i <= 8; i++) await touchSeen(cdp, 'touchMove', [{ x: inside.x - i * 10, y: inside.y + i * 3 }]);
    const drawing = await report(page);
    await shot(page, 'phone-3-drawn.png');
    check(drawing.player_drawing === true, 'a drag that starts inside the start zone draws the bow');
    await touchSeen(cdp, 'touchEnd', []);
    const loosed = await until(async () => {
      const r = await report(page);
      return r.player_arrows > (before.player_arrows || 0) && r.player_arrow_speed > 10 ? r : null;
    });
    check(!!loosed, `and letting go shoots: an arrow flies (${loosed ? loosed.player_arrow_speed.toFixed(1) : 0} units/s)`);
    await frames(page, 2);
    await shot(page, 'phone-4-arrow.png');

    // 2. The pause button: frames go on, the match clock stands; a second tap resumes.
    const pause = await until(() => locate(page, 'pauseButton'));
    if (check(!!pause, 'the pause button is on screen in the match')) {
      await tap(cdp, pause);
      const paused = await waitFor(page, () => JSON.parse(Module.UTF8ToString(Module._tallow_report())).time_scale === 0,
        null, TIMEOUT, 'a tap on the pause button pauses');
      if (paused) {
        const a = await report(page);
        const f = await page.evaluate(() => Module.tallowFrames);
        await frames(page, 10);
        const b = await report(page);
        const g = await page.evaluate(() => Module.tallowFrames);
        await shot(page, 'phone-5-paused.png');
        check(g >= f + 10 && b.world_seconds === a.world_seconds,
          `paused: ${g - f} frames drawn, the match clock stands (${a.world_seconds} -> ${b.world_seconds} s)`);
        check(!!(await locate(page, 'panelPause')), 'the pause panel shows');
        const again = await locate(page, 'pauseButton');
        if (check(!!again, 'the pause button stays on screen while paused')) {
          await tap(cdp, again);
          await waitFor(page, () => JSON.parse(Module.UTF8ToString(Module._tallow_report())).time_scale === 1,
            null, TIMEOUT, 'a second tap on the pause button resumes');
          const c = await report(page);
          await frames(page, 5);
          const d = await report(page);
          check(d.world_seconds > c.world_seconds && !(await locate(page, 'panelPause')),
            `resumed: the match clock runs again (${c.world_seconds} -> ${d.world_seconds} s), the panel is gone`);
        }
      }
    }
    await safeAreaMovesTheHud(page, cdp);
    part('phone match: first shot, pause, safe area (2.625x)');
    // The rest is the match played out shot by shot: frames, touches and the game's own
    // boxes (as fractions of the view), none of it about device pixels, so at 1x.
    await changeRatio(page, { ...PHONE, deviceScaleFactor: 1 }, 'the phone at 1x for the rest of the match');

    // 3. The match to its end: the player shoots by drags (aiming a little higher each
    // time) until the bot wins. The card shows for about a second before the reload,
    // so it is read at the first frame it is up.
    await catchFrame(page, 'tallowCard', () => {
      const r = (n) => Module.ccall('tallow_rect', 'string', ['string'], [n]);
      const t = (n) => Module.ccall('tallow_text', 'string', ['string'], [n]);
      const card = r('resultCard');
      return card ? { card, player: r('player'), bot: r('bot'), title: t('resultTitle'), score: t('resultScore'),
        best: t('resultBest'), report: JSON.parse(Module.UTF8ToString(Module._tallow_report())) } : null;
    });
    const end = Date.now() + 600000;
    let shots = 0, deg = 0;
    while (Date.now() < end && !(await page.evaluate(() => !!window.tallowCard))) {
      const at = await locate(page, 'drawStartZone');
      if (!at) { await frames(page, 5); continue; }
      await dragShot(cdp, at, deg, 15 * mm);  // a full draw
      shots++;
      deg = (deg + 4) % 48;  // the bow turns 45.8 degrees either way
      await frames(page, 10);
    }
    const seen = await caught(page, 'tallowCard', 'phone-6-card.png', 10000, 'the result card is seen');
    if (check(!!seen, `the match ends with the result card (${shots} shots by drag)`)) {
      const toCss = async (s) => s && page.evaluate((t) => {
        const [l, tp, r, b] = t.split(',').map(Number);
        const bx = document.getElementById('canvas').getBoundingClientRect();
        return { left: bx.left + l * bx.width, top: bx.top + tp * bx.height, right: bx.left + r * bx.width, bottom: bx.top + b * bx.height };
      }, s);
      const card = await toCss(seen.card), player = await toCss(seen.player), bot = await toCss(seen.bot);
      const hp = seen.report.player_hp;
      const causes = hp > 0 ? ['you fell'] : ['you were shot', 'head shot'];
      check(causes.includes(seen.title), `the card names the cause: "${seen.title}" (hp ${hp.toFixed(1)} at the end: ${causes.join(' or ')})`);
      const view = { left: 0, top: 0, right: PHONE.width, bottom: PHONE.height };
      check(!!player && !!bot && overlaps(player, view) && overlaps(bot, view),
        `both figures are on screen at the card (player ${box(player)}, bot ${box(bot)})`);
      check(player && !overlaps(card, player), `the card ${box(card)} does not cover the player ${box(player)}`);
      check(bot && !overlaps(card, bot), `the card ${box(card)} does not cover the bot ${box(bot)}`);
      results.phoneMatch = { title: seen.title, score: seen.score, best: seen.best, kills: seen.report.kills || 0, shots };
    }

    // 5. The leaderboard screen against the service: the best of this match, by name.
    const kills = seen ? seen.report.kills || 0 : 0;
    // A best of 0 would be posted by a game that forgot this match too.
    check(kills > 0, `the player's drags scored in the match (${kills} kills)`);
    const profile = await page.evaluate((d) => {
      try { return Module.FS.readFile(d + '/player.ini', { encoding: 'utf8' }); } catch (e) { return ''; }
    }, DATA);
    const name = (/^name=(.*)$/m.exec(profile) || [])[1] || '';
    check(name !== '', `the player has a name in the saved profile ("${name}")`);
    const board = 'CgkIlocal000EAIQAQ';  // the game's leaderboard id
    const posted = await until(async () => {
      const b = await serviceBoard(api, board);
      return b && b.entries && b.entries.find((e) => e.name === name && e.score >= kills) ? b : null;
    }, 60000);
    check(!!posted, `the service's board has ${name} with this match's best (${kills})` +
      (posted ? '' : `: ${JSON.stringify(await serviceBoard(api, board))}`));
    // The scene reloads a second after the card; the menu is the new scene's.
    const loads = seen ? seen.report.scene_loads : 0;
    await waitFor(page, (n) => JSON.parse(Module.UTF8ToString(Module._tallow_report())).scene_loads > n, loads, TIMEOUT,
      'the duel reloads after the card');
    await frames(page, 3);
    const corner = await text(page, 'bestScoreText');
    check(corner === `best score ${kills}`, `after the reload the corner says "${corner}", the best the board was sent (${kills})`);
    // The menu slides in after a load: the button is tapped where it has come to rest.
    const button = await until(async () => {
      const a = await locate(page, 'leaderboardButton');
      if (!a) return null;
      await frames(page, 3);
      const b = await locate(page, 'leaderboardButton');
      return b && Math.abs(a.x - b.x) < 1 && Math.abs(a.y - b.y) < 1 ? b : null;
    });
    if (check(!!button, 'the leaderboard button is on screen after the match')) {
      await tap(cdp, button);
      const rows = await until(async () => {
        const status = await text(page, 'leaderboardStatus');
        if (/Loading/.test(status)) return null;
        const out = [];
        for (let i = 1; i <= 10; i++) out.push([await text(page, 'leaderboardName' + i), await text(page, 'leaderboardScore' + i)]);
        return out.some(([n]) => n) ? out : null;
      });
      await shot(page, 'phone-7-leaderboard.png');
      const mine = rows && rows.find(([n]) => n.startsWith(name));
      check(!!mine && Number(mine[1]) === kills,
        `the leaderboard screen shows ${name} with best ${kills}` + (rows ? ` (rows: ${rows.filter(([n]) => n).map((r) => r.join(' ')).join('; ')})` : ''));

      // 4. The name entry, from the leaderboard screen; then the screen again shows the new name.
      const renamed = await renameOnThePhone(page, cdp, api, board, kills);
      if (renamed) {
        if (await locate(page, 'leaderboardCard')) await tap(cdp, await locate(page, 'leaderboardCard'));  // closes it
        await until(async () => !(await locate(page, 'leaderboardCard')));
        const again = await until(() => locate(page, 'leaderboardButton'));
        if (again) await tap(cdp, again);
        const shown = await until(async () => {
          for (let i = 1; i <= 10; i++) {
            if ((await text(page, 'leaderboardName' + i)).startsWith(renamed) && Number(await text(page, 'leaderboardScore' + i)) === kills) return true;
          }
          return false;
        });
        await shot(page, 'phone-10-leaderboard-renamed.png');
        check(shown, `the leaderboard screen shows the new name "${renamed}" with best ${kills}`);
      }
    }
    check(errors.length === 0, 'no console error in the phone match' + (errors.length ? ': ' + errors.join(' | ') : ''));
  } catch (e) {
    check(false, 'the phone match against the service ran to its end: ' + e.message);
  } finally {
    await context.close().catch(() => {});
    service.kill();
    if (site) site.child.kill();
    fs.closeSync(serverLog);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The name entry on the phone: the leaderboard screen's "change name" opens it by a real
// tap, the page's own input comes up over the card (a phone's keyboard types into it),
// the new name is typed through DevTools' text input and saved with the keyboard's
// Enter; the saved profile and the service's board then carry it.
async function renameOnThePhone(page, cdp, api, board, score) {
  const rename = await until(() => locate(page, 'leaderboardRename'));
  if (!check(!!rename, 'the leaderboard screen offers "change name"')) return null;
  await tap(cdp, rename);
  const up = await waitFor(page, () => {
    const e = document.getElementById('nameEntry');
    return e && !e.classList.contains('hidden') && document.activeElement === e;
  }, null, TIMEOUT, 'a tap on "change name" brings up the page\'s name input, focused');
  await shot(page, 'phone-8-name-entry.png');
  if (!up) return null;
  const entry = await page.evaluate(() => {
    const r = document.getElementById('nameEntry').getBoundingClientRect();
    return { value: document.getElementById('nameEntry').value, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });
  const field = await rect(page, 'nameEntryField');
  check(!!field && Math.abs(entry.left - field.left) < 2 && Math.abs(entry.top - field.top) < 2 &&
    Math.abs(entry.right - field.right) < 2 && Math.abs(entry.bottom - field.bottom) < 2,
    `the input ${box(entry)} lies over the card's field ${box(field)}`);
  const name = 'Moor Walker';
  // The current name is selected: typing replaces it, as on a phone's keyboard.
  await cdp.send('Input.insertText', { text: name });
  check(await page.evaluate(() => document.getElementById('nameEntry').value) === name,
    `the typed name replaces the old one in the input (was "${entry.value}")`);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await waitFor(page, () => document.getElementById('nameEntry').classList.contains('hidden'), null, TIMEOUT,
    'Enter saves and the input goes away');
  const saved = await until(async () => {
    const text = await page.evaluate((d) => {
      try { return Module.FS.readFile(d + '/player.ini', { encoding: 'utf8' }); } catch (e) { return ''; }
    }, DATA);
    return /^name=(.*)$/m.exec(text) && /^name=(.*)$/m.exec(text)[1] === name ? text : null;
  });
  check(!!saved, `the new name "${name}" is in the saved profile (player.ini)`);
  const posted = await until(async () => {
    const b = await serviceBoard(api, board);
    return b && b.entries && b.entries.find((e) => e.name === name) ? b : null;
  });
  check(!!posted && posted.entries.find((e) => e.name === name).score === score,
    `the service's board shows "${name}" with best ${score}` + (posted ? '' : `: ${JSON.stringify(await serviceBoard(api, board))}`));
  await frames(page, 3);
  await shot(page, 'phone-9-renamed.png');
  return name;
}

// Emulated safe-area insets (a notch at the left, a home bar at the bottom) move the
// HUD inside them: the page's env() probe reads them and the HUD is laid out anew.
async function safeAreaMovesTheHud(page, cdp) {
  const names = ['pauseButton', 'staminaText', 'hpCaption', 'bestScoreText'];
  const before = {};
  for (const n of names) before[n] = await rect(page, n);
  const insets = { left: 40, top: 0, right: 30, bottom: 24 };  // CSS pixels
  try {
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  } catch (e) {
    check(false, 'this Chromium emulates safe-area insets (Emulation.setSafeAreaInsetsOverride): ' + e.message);
    return;
  }
  const probed = await waitFor(page, (l) => {
    const p = Module.tallowSafeProbe;
    return p && parseFloat(getComputedStyle(p).paddingLeft) === l;
  }, insets.left, TIMEOUT, 'the page\'s safe-area probe reads the emulated insets');
  // The game asks the probe every 30 frames.
  const moved = probed && await until(async () => {
    const r = await rect(page, 'pauseButton');
    return r && r.left >= insets.left ? r : null;
  });
  await frames(page, 2);
  await shot(page, 'phone-4b-safe-area.png');
  const after = {};
  for (const n of names) after[n] = await rect(page, n);
  const { width, height } = PHONE;
  for (const n of names) {
    const r = after[n];
    check(!!r && r.left >= insets.left - 0.5 && r.top >= insets.top - 0.5 && r.right <= width - insets.right + 0.5 &&
      r.bottom <= height - insets.bottom + 0.5, `with insets ${JSON.stringify(insets)} ${n} lies inside them (${box(before[n])} -> ${box(r)})`);
  }
  check(!!moved && before.pauseButton && after.pauseButton.left > before.pauseButton.left &&
    before.staminaText && after.staminaText.bottom < before.staminaText.bottom, 'the pause button and the vitals moved in');
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} }).catch(() => {});
}

async function main() {
  fs.rmSync(OUT, { recursive: true, force: true });
  fs.mkdirSync(OUT, { recursive: true });
  fs.cpSync(path.join(ROOT, 'build/web'), SITE, { recursive: true });
  const server = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tallowmoor-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
    '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
    defaultViewport: LANDSCAPE, protocolTimeout: 120000 });
  const page = await browser.newPage();
  await page.setUserAgent('Mozilla/5.0 (Linux; Android 14; Pixel 5) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/126.0 Mobile Safari/537.36');
  await page.emulateMediaFeatures([]);
  const errors = [];
  const log = [];
  page.on('console', (m) => {
    log.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  const cdp = await session(page);

  try { flow: {
    if (ONLY === 'phone-match') {
      await phoneMatchAgainstService(browser);
      part('phone match: the match to its end, board, name entry (1x)');
      break flow;
    }
    if (ONLY === 'daily') {
      await dailyAgainstService(browser);
      break flow;
    }
    // --- first visit --------------------------------------------------------------
    // A slow phone line for the first visit, so the loading screen can be seen.
    // Slow enough that the bar is seen part way on any machine: the page is about 1.3 MB.
    await page.emulateNetworkConditions({ download: 4e5, upload: 2e5, latency: 40 });  // bytes/s
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    // Checked at every change of the page, not on a timer: the bar may pass its middle quickly.
    const loading = await waitFor(page, () => {
      const fill = parseFloat(document.getElementById('fill').style.width) || 0;
      return fill > 0 && fill < 100 && getComputedStyle(document.getElementById('loading')).display !== 'none';
    }, null, 30000, 'a loading screen with progress shows while the game downloads', 'mutation');
    if (loading) {
      await shot(page, '00-loading.png');
      check(/of [0-9.]+ MB/.test(await page.evaluate(() => document.getElementById('status').textContent)),
        'the loading screen counts the download');
    }
    await page.emulateNetworkConditions(null);
    if (!(await gameUp(page, 'the game starts'))) throw new Error('no game');
    // Once the service worker has cached the build, nothing was downloaded twice: its
    // install revalidates what the page already fetched (304s) instead of fetching again.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const bodies = new Map();
    for (const [status, bytes, name] of server.answers) {
      if (status === 200) bodies.set(name, (bodies.get(name) || []).concat(bytes));
    }
    const twice = [...bodies].filter(([, sizes]) => sizes.length > 1).map(([name]) => name);
    results.firstVisitBytes = [...bodies.values()].flat().reduce((a, b) => a + b, 0);
    check(twice.length === 0, `a first visit downloads each file once (${results.firstVisitBytes} bytes)` +
      (twice.length ? `; twice: ${twice.join(' ')}` : ''));
    // What a phone pays for a first visit: the game and what the page shows, not the
    // large icons only an install asks for (the worker caches those when asked).
    check(!bodies.has('/icons/icon-512.png') && !bodies.has('/icons/icon-maskable-512.png'),
      'a first visit does not download the install icons');
    check(results.firstVisitBytes <= 1250000, `a first visit is at most 1.25 MB (${results.firstVisitBytes} bytes)`);
    const lateIcon = await page.evaluate(async () => {
      const got = await fetch('icons/icon-512.png');
      await got.blob();
      const cache = await caches.open((await caches.keys()).find((k) => k.startsWith('tallowmoor-')));
      return got.ok && !!(await cache.match('icons/icon-512.png'));
    });
    check(lateIcon, 'an install icon is cached by the worker the first time it is asked for');
    // First frame and load time on an unthrottled second load (the service worker serves it).
    const t0 = Date.now();
    await page.reload({ waitUntil: 'load' });
    if (!(await gameUp(page, 'the game starts again'))) throw new Error('no game');
    results.firstFrameMs = Math.round(await page.evaluate(() => Module.tallowFirstFrameMs));
    results.loadWallMs = Date.now() - t0;
    await frames(page, 10);
    await shot(page, '01-loaded.png');
    check(await page.evaluate(() => self.crossOriginIsolated), 'the page is cross-origin isolated (threads)');
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cw: r.width, ch: r.height, dpr: devicePixelRatio,
        loading: getComputedStyle(document.getElementById('loading')).display,
        hint: getComputedStyle(document.getElementById('turn')).display };
    });
    check(canvas.cw === LANDSCAPE.width && canvas.ch === LANDSCAPE.height, `the canvas fills the page (${canvas.cw}x${canvas.ch})`);
    check(Math.abs(canvas.w - canvas.cw * canvas.dpr) <= 1 && Math.abs(canvas.h - canvas.ch * canvas.dpr) <= 1,
      `the canvas is backed at device pixels (${canvas.w}x${canvas.h} at ${canvas.dpr}x)`);
    check(canvas.loading === 'none' && canvas.hint === 'none', 'loading cover gone, no portrait hint in landscape');
    check(errors.length === 0, 'no console error while loading' + (errors.length ? ': ' + errors.join(' | ') : ''));

    // Frame rate over three seconds of the opening screen.
    const f0 = await page.evaluate(() => Module.tallowFrames);
    await sleep(3000);
    const f1 = await page.evaluate(() => Module.tallowFrames);
    results.fps = Math.round(((f1 - f0) / 3) * 10) / 10;
    // Only that the browser keeps calling frames (a blocking loop would freeze at 0);
    // the rate itself depends on the machine and is reported, not judged: a busy
    // 2-core machine drew 1.3 fps here at 3x, so wait on frames, not on a rate.
    check(await frames(page, 10, 'frames keep coming'), `frames keep coming (${results.fps} fps)`);
    // The same at one device pixel per CSS pixel: SwiftShader draws every pixel on the
    // CPU. The rest of this page's steps (and the other tabs') stay at 1x: none of them
    // is about device pixels (touches reach the game as fractions of the canvas), and
    // the phone match below taps and drags at its phone's own 2.625.
    await changeRatio(page, LANDSCAPE_1X, 'at 1x');
    const g0 = await page.evaluate(() => Module.tallowFrames);
    await sleep(3000);
    const g1 = await page.evaluate(() => Module.tallowFrames);
    results.fpsAt1x = Math.round(((g1 - g0) / 3) * 10) / 10;

    // --- menu taps --------------------------------------------------------------
    results.audioBeforeTouch = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
    const help = await locate(page, 'helpButton');
    if (check(!!help, 'the help button is on screen')) {
      const shown = !!(await locate(page, 'helpText'));
      await tap(cdp, help);
      await until(async () => !!(await locate(page, 'helpText')) !== shown);
      await shot(page, '02-help-toggled.png');
      check(!!(await locate(page, 'helpText')) !== shown, `a tap on "help" ${shown ? 'hides' : 'shows'} the help text`);
      await tap(cdp, help);
      await until(async () => !!(await locate(page, 'helpText')) === shown);
      check(!!(await locate(page, 'helpText')) === shown, 'a second tap brings it back as it was');
    }
    results.audioAfterTouch = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
    // Headless Chromium lets audio start on its own (even with a gesture-only autoplay
    // policy), so only "running after a touch" can be checked here.
    check(results.audioAfterTouch === 'running', `sound runs after the first touch (was ${results.audioBeforeTouch})`);
    const sound = await locate(page, 'soundButton');
    if (check(!!sound, 'the sound button is on screen')) {
      const before = setting(await settingsText(page), 'soundOnOff');
      await tap(cdp, sound);
      // The settings writer lands the file on its own thread.
      await until(async () => setting(await settingsText(page), 'soundOnOff') !== before);
      const after = setting(await settingsText(page), 'soundOnOff');
      await shot(page, '03-sound-toggled.png');
      check(before !== after, `a tap on the sound button switches sound (soundOnOff ${before} -> ${after})`);
      await tap(cdp, sound);
      await until(async () => setting(await settingsText(page), 'soundOnOff') === before);
    }

    // --- draw and loose -----------------------------------------------------------
    const zone = await locate(page, 'drawStartZone');
    if (check(!!zone, 'the draw zone is on screen')) {
      const before = await report(page);
      await touchSeen(cdp, 'touchStart', [zone]);
      let p = zone;
      for (let i = 1; i <= 12; i++) {  // back and a little down: about two world units
        p = { x: zone.x - i * 5, y: zone.y + i * 1.5 };
        await touchSeen(cdp, 'touchMove', [p]);
      }
      // A second finger comes and goes mid-draw: the first one keeps the bow.
      await touchSeen(cdp, 'touchStart', [p, { x: 700, y: 80, id: 1 }]);
      await touchSeen(cdp, 'touchMove', [p]);  // a point left out of the list is a lifted finger
      const drawing = await report(page);
      await shot(page, '04-bow-drawn.png');
      check(drawing.player_drawing === true, 'a touch drag in the draw zone draws the bow (and a second finger does not break it)');
      await touchSeen(cdp, 'touchEnd', []);
      const loosed = (await until(async () => {
        const r = await report(page);
        return r.player_drawing === false && r.player_arrow_speed > 10 ? r : null;
      })) || (await report(page));
      await frames(page, 3);
      await shot(page, '05-arrow-loosed.png');
      check(loosed.player_drawing === false, 'lifting the finger looses');
      check(loosed.player_arrows > (before.player_arrows || 0), `an arrow was put on the string (${loosed.player_arrows})`);
      // Faster than any fizzle (those stay under the bow's FizzleSpeed of 10): a real shot.
      check(loosed.player_arrow_speed > 10, `the arrow flies (${(loosed.player_arrow_speed || 0).toFixed(1)} units/s)`);
    }

    // --- the browser's back is the game's back key ------------------------------------
    // The match has started with that shot: back pauses it, "resume" goes on.
    check(!(await locate(page, 'panelPause')), 'not paused while playing');
    await page.evaluate(() => history.back());
    await until(() => locate(page, 'panelPause'));
    await shot(page, '05b-back-pauses.png');
    check(!!(await locate(page, 'panelPause')), "the browser's back pauses the match, as a phone's back key does");
    check(new URL(page.url()).pathname === '/', 'and the page stays where it is');
    const resume = await locate(page, 'resumeButton');
    if (resume) await tap(cdp, resume);
    await until(async () => !(await locate(page, 'panelPause')));
    check(!(await locate(page, 'panelPause')), 'a tap on "resume" plays on');

    // --- coins survive a reload -----------------------------------------------------
    // The built-in archer earns them, saving to the real data folder; then a reload
    // about a second after the coin showed, as a closed tab would be.
    await page.evaluateOnNewDocument((dir) => { window.tallowArguments = ['--autoplay', '--data-dir', dir]; }, DATA);
    await page.reload({ waitUntil: 'load' });
    await gameUp(page, 'the game restarts for the autoplayed match');
    const startCoins = (await report(page)).coins || 0;
    const earned = await waitFor(page, (c) => JSON.parse(Module.UTF8ToString(Module._tallow_report())).coins > c,
      startCoins, 90000, 'the built-in archer earns a coin');
    let coins = (await report(page)).coins;
    await shot(page, '06-coin-earned.png');
    await sleep(1000);
    await page.evaluate(() => { window.tallowArguments = undefined; });
    await page.close();  // the tab goes away with no goodbye beyond pagehide
    const page2 = await browser.newPage();
    await page2.setViewport(LANDSCAPE_1X);
    page2.on('console', (m) => {
      log.push(`${m.type()}: ${m.text()}`);
      if (m.type() === 'error') errors.push(m.text());
    });
    page2.on('pageerror', (e) => errors.push('page error: ' + e.message));
    await page2.goto(server.url, { waitUntil: 'load' });
    await gameUp(page2, 'the game starts again in a new tab');
    await until(async () => ((await report(page2)).coins || 0) >= coins);
    const kept = (await report(page2)).coins;
    await shot(page2, '07-coins-after-reload.png');
    check(earned && kept >= coins, `coins on screen a second before the tab closed are kept (${coins} earned, ${kept} after)`);

    // --- a second tab --------------------------------------------------------------
    // It plays from the saved progress but never writes it back over the first tab's.
    const page3 = await browser.newPage();
    await page3.setViewport(LANDSCAPE_1X);
    const tabLog = [];
    page3.on('console', (m) => tabLog.push(m.text()));
    await page3.goto(server.url, { waitUntil: 'load' });
    if (await gameUp(page3, 'a second tab starts too')) {
      check(await page3.evaluate(() => Module.tallowOtherCopy === true), 'the second tab knows the first one holds the progress');
      check(tabLog.some((t) => t.includes('another copy of the game')), 'it says so in one line');
      check(((await report(page3)).coins || 0) === kept, 'it shows the saved coins');
      // The menu slides in after a load: a tap where the button was a frame ago misses it.
      const s3 = await settled(page3, 'soundButton');
      if (s3) await tap(await session(page3), s3);
      // The tab keeps the change in memory only (no file of the folder is written while
      // another copy holds it, so there is nothing to read back here; the tap has been
      // drawn). A write-back would follow within the page's 250 ms burst window, so that
      // window is waited out several times over.
      await sleep(1000);
      check(await page3.evaluate(() => Module.tallowSyncs === 0), 'and writes nothing back');
      await shot(page3, '08-second-tab.png');
    }
    await page3.close();

    // --- no storage (a private mode that refuses IndexedDB) ------------------------
    // One line says so and the game plays from memory.
    const privateCtx = await browser.createBrowserContext();
    const page4 = await privateCtx.newPage();
    await page4.setViewport(LANDSCAPE_1X);
    const privateLog = [], privateErrors = [];
    page4.on('console', (m) => { privateLog.push(`${m.type()}: ${m.text()}`); if (m.type() === 'error') privateErrors.push(m.text()); });
    page4.on('pageerror', (e) => privateErrors.push(e.message));
    await page4.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = function () { throw new DOMException('refused by the test', 'SecurityError'); };
    });
    await page4.goto(server.url, { waitUntil: 'load' });
    if (await gameUp(page4, 'the game starts with no storage at all')) {
      const lines = privateLog.filter((t) => /Tallowmoor: .*(progress|storage)/.test(t));
      check(lines.length === 1, `one console line says progress is not kept (${lines.length}: ${lines.join(' | ')})`);
      const z = await locate(page4, 'drawStartZone');
      check(!!z, 'and the duel is there to play');
      check(privateErrors.length === 0, 'with no console error' + (privateErrors.length ? ': ' + privateErrors.join(' | ') : ''));
      await shot(page4, '08b-no-storage.png');
    }
    await privateCtx.close();

    // --- portrait -------------------------------------------------------------------
    await page2.setViewport(PORTRAIT);
    await waitFor(page2, () => getComputedStyle(document.getElementById('turn')).display !== 'none', null, TIMEOUT,
      'the page turns portrait');
    await frames(page2, 2);
    await shot(page2, '09-portrait.png');
    check(await page2.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none'),
      'portrait shows the "turn your phone" hint');
    await page2.setViewport(LANDSCAPE_1X);
    await frames(page2, 3);

    // --- a new build is served ------------------------------------------------------
    // The page offers it; a tap restarts into it and the old build's cache is gone.
    await page2.evaluate(() => navigator.serviceWorker.ready);
    const oldCaches = await page2.evaluate(() => caches.keys());
    const sw = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8');
    const build = /const BUILD = '([0-9a-f]+)'/.exec(sw)[1];
    fs.writeFileSync(path.join(SITE, 'sw.js'), sw.replace(build, build + 'next'));
    fs.appendFileSync(path.join(SITE, 'page.js'), '\n// the next build\n');
    await page2.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const offered = await waitFor(page2, () => !document.getElementById('update').classList.contains('hidden'),
      null, 30000, 'the page offers the new build');
    await shot(page2, '09b-update-offered.png');
    if (offered) {
      const box = await page2.evaluate(() => {
        const r = document.getElementById('update').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      const reloaded = page2.waitForNavigation({ waitUntil: 'load', timeout: 30000 }).catch(() => null);
      await page2.touchscreen.tap(box.x, box.y);
      check(!!(await reloaded), 'a tap on it restarts the page');
      await gameUp(page2, 'the new build starts');
      const now = await page2.evaluate(() => caches.keys());
      check(now.length === 1 && now[0] === 'tallowmoor-' + build + 'next' && oldCaches.includes('tallowmoor-' + build),
        `only the new build's cache is left (${oldCaches.join(',')} -> ${now.join(',')})`);
      const served = await page2.evaluate(() => fetch('page.js').then((r) => r.text()));
      check(served.includes('the next build'), 'and its files are the ones served');
    }

    // --- offline ----------------------------------------------------------------------
    await page2.evaluate(() => navigator.serviceWorker.ready);
    const controlled = await page2.evaluate(() => !!navigator.serviceWorker.controller);
    check(controlled, 'the service worker controls the page');
    server.child.kill();
    await page2.setOfflineMode(true);  // and the server is gone too
    const errorsBefore = errors.length;
    await page2.reload({ waitUntil: 'load' });
    const offline = await gameUp(page2, 'with the network gone the game starts from the service worker');
    if (offline) await frames(page2, 5);
    await shot(page2, '10-offline.png');
    if (offline) check(((await report(page2)).coins || 0) >= coins, 'offline, the saved coins are there too');
    check(errors.length === errorsBefore, 'no console error offline' +
      (errors.length > errorsBefore ? ': ' + errors.slice(errorsBefore).join(' | ') : ''));
    // --- quitting from the pause menu ------------------------------------------------
    // The frame loop stops cleanly (progress flushed, threads joined) and the page says so.
    await page2.setOfflineMode(false);
    const cdp2 = await session(page2);
    const zone2 = await locate(page2, 'drawStartZone');
    if (zone2) {  // a draw starts the match, so back can pause it
      await touchSeen(cdp2, 'touchStart', [zone2]);
      await touchSeen(cdp2, 'touchMove', [{ x: zone2.x - 30, y: zone2.y + 8 }]);
      await touchSeen(cdp2, 'touchEnd', []);
    }
    await page2.evaluate(() => history.back());
    for (const name of ['quitButton', 'quitYesButton']) {
      const at = await until(() => locate(page2, name));
      if (!check(!!at, `"${name}" is on screen`)) break;
      await tap(cdp2, at);
    }
    const ended = await waitFor(page2, () => /ended/.test(document.getElementById('status').textContent) &&
      getComputedStyle(document.getElementById('loading')).display !== 'none', null, 10000,
      'quitting ends the game and the page says so');
    await shot(page2, '11-quit.png');
    if (ended) {
      // A loop still running would add frames at the rate measured above: wait out several.
      const last = await page2.evaluate(() => Module.tallowFrames);
      await sleep(Math.max(500, 5000 / Math.max(results.fps || 1, 1)));
      check(await page2.evaluate((f) => Module.tallowFrames === f, last), 'no frame runs after the quit');
    }
    check(errors.length === 0, 'no console error at all' + (errors.length ? ': ' + errors.join(' | ') : ''));
    part('first visit to the quit');
    await dailyAgainstService(browser);
    await phoneMatchAgainstService(browser);
    part('phone match: the match to its end, board, name entry (1x)');
  } } catch (e) {
    check(false, 'the test ran to its end: ' + e.message);
  } finally {
    fs.writeFileSync(path.join(OUT, 'console.log'), log.join('\n') + '\n');
    fs.writeFileSync(path.join(OUT, 'results.json'), JSON.stringify(results, null, 2) + '\n');
    await browser.close().catch(() => {});
    server.child.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`browser test: took ${took.join(', ')}`);
  console.log(`browser test: first frame ${results.firstFrameMs} ms after navigation, ${results.fps} fps ` +
    `(${results.fpsAt1x} fps at 1x); ` +
    `screenshots in ${path.relative(ROOT, OUT)}/`);
  if (failures) {
    console.log(`browser test: ${failures} check(s) failed (console in ${path.relative(ROOT, OUT)}/console.log)`);
    process.exit(1);
  }
  console.log('browser test: all checks passed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
