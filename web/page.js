// The page around the game: loading progress, the portrait hint (CSS), fullscreen,
// the back gesture, the service worker and its updates. The game itself is
// tallowmoor.js; web/pre.js (inside it) keeps the saved progress in IndexedDB.
'use strict';
(function () {
  var SIZES = __SIZES__;  // bytes of the files the bar waits for, filled in at build time
  var started = performance.now();
  var $ = function (id) { return document.getElementById(id); };
  var got = { wasm: 0, data: 0 };

  function show(text) { $('status').textContent = text; }
  function progress() {
    var total = SIZES.wasm + SIZES.data;
    var done = Math.min(got.wasm, SIZES.wasm) + Math.min(got.data, SIZES.data);
    $('fill').style.width = (total ? Math.round(100 * done / total) : 0) + '%';
    show('Loading… ' + (done / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MB');
  }
  function fail(text) {
    show(text);
    $('fill').style.background = '#b0483a';
    console.error('Tallowmoor: ' + text);
  }

  if (!self.crossOriginIsolated) {
    fail('This page needs the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
         '"Cross-Origin-Embedder-Policy: require-corp" from its server.');
    return;
  }

  // The .wasm is fetched here rather than by emscripten, so the bar can follow it.
  function fetchCounting(url, key) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), parts = [], length = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var bytes = new Uint8Array(length), at = 0;
            parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
            return bytes.buffer;
          }
          parts.push(r.value);
          length += r.value.length;
          got[key] = length;
          progress();
          return pump();
        });
      }
      return pump();
    });
  }

  var frames = 0;
  var Module = window.Module = {
    canvas: $('canvas'),
    // The command line: the site's games service (site.js, written by scripts/web.sh
    // --games-service or web/serve.js), then what the browser test sets before a load.
    arguments: (window.tallowSite && window.tallowSite.gamesService ? ['--games-service', window.tallowSite.gamesService] : [])
      .concat(window.tallowArguments || []),
    print: function (text) { console.log(text); },
    // The game's log lines (one per event worth a note) are not errors of the page.
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      var m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) { got.data = +m[1]; progress(); }
    },
    instantiateWasm: function (imports, receive) {
      fetchCounting('tallowmoor.wasm', 'wasm')
        .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (r) { receive(r.instance, r.module); })
        .catch(function (e) { fail('The game could not load (' + e.message + '). Reload to try again.'); });
      return {};
    },
    onAbort: function (what) { fail('The game stopped (' + what + '). Reload to start again.'); },
    // Runs after every frame the browser drives: the first one takes the cover away.
    postMainLoop: function () {
      if (frames++ === 0) {
        Module.tallowFirstFrameMs = performance.now() - started;
        $('loading').classList.add('hidden');
        history.pushState({ tallowmoor: 1 }, '');
      }
      Module.tallowFrames = frames;
    },
    tallowStopped: function () { show('The game has ended. Reload to play again.'); $('loading').classList.remove('hidden'); },
    tallowFrames: 0,
  };

  // The browser's back (button or gesture) is the game's back key; one history
  // entry is kept in hand so the page itself never navigates away.
  window.addEventListener('popstate', function () {
    if (Module.calledRun && Module._tallow_back) Module._tallow_back();
    history.pushState({ tallowmoor: 1 }, '');
  });

  // Fullscreen where the browser has it (not iPhone Safari); landscape locked when allowed.
  function toggleFullscreen() {
    var d = document;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      (d.exitFullscreen || d.webkitExitFullscreen).call(d);
      return;
    }
    var el = d.documentElement, ask = el.requestFullscreen || el.webkitRequestFullscreen;
    var p = ask.call(el, { navigationUI: 'hide' });
    if (p && p.then) {
      p.then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      }).catch(function (e) { console.warn('Tallowmoor: fullscreen refused (' + e.message + ')'); });
    }
  }
  Module.tallowToggleFullscreen = toggleFullscreen;
  if (document.fullscreenEnabled || document.webkitFullscreenEnabled) {
    var button = $('fullscreen');
    button.classList.remove('hidden');
    button.addEventListener('click', toggleFullscreen);
    document.addEventListener('fullscreenchange', function () {
      button.title = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    });
  }

  // The name entry: the game puts the page's own input over its card's field, so
  // a phone brings up its keyboard. Enter (or the game's own save button, which
  // asks through tallowSubmitTextEntry) hands the text to the game; Escape
  // cancels. Either way the input goes away; the game shows it again, with the
  // reason on its card, when it refuses a name.
  var entry = $('nameEntry');
  function answer(saved) {
    if (entry.classList.contains('hidden')) return;
    entry.classList.add('hidden');
    entry.blur();
    if (Module.calledRun) Module.ccall('tallow_text_entry', null, ['number', 'string'], [saved ? 1 : 0, saved ? entry.value : '']);
    if (Module.canvas) Module.canvas.focus();
  }
  Module.tallowShowTextEntry = function (text, x, y, w, h, maxChars) {
    var r = Module.canvas.getBoundingClientRect();
    entry.style.left = (r.left + x * r.width) + 'px';
    entry.style.top = (r.top + y * r.height) + 'px';
    entry.style.width = (w * r.width) + 'px';
    entry.style.height = (h * r.height) + 'px';
    // maxlength counts UTF-16 units: room for any characters; the game counts them.
    entry.maxLength = 2 * maxChars;
    var fresh = entry.classList.contains('hidden');
    if (fresh) entry.value = text;
    entry.classList.remove('hidden');
    if (fresh || document.activeElement !== entry) { entry.focus(); entry.select(); }
  };
  Module.tallowHideTextEntry = function () { entry.classList.add('hidden'); entry.blur(); };
  Module.tallowSubmitTextEntry = function () { answer(true); };
  // The game's keys are not the input's: nothing typed here reaches the canvas.
  ['keydown', 'keyup', 'keypress'].forEach(function (type) {
    entry.addEventListener(type, function (e) {
      e.stopPropagation();
      if (type !== 'keydown') return;
      if (e.key === 'Enter') { e.preventDefault(); answer(true); }
      if (e.key === 'Escape') { e.preventDefault(); answer(false); }
    });
  });
  ['pointerdown', 'touchstart', 'mousedown'].forEach(function (type) {
    entry.addEventListener(type, function (e) { e.stopPropagation(); });
  });

  // Long presses and double taps must never turn into menus or zooms over the game.
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  document.addEventListener('dblclick', function (e) { e.preventDefault(); });

  // Offline after the first visit; a new build waits until the player taps "restart".
  if ('serviceWorker' in navigator) {
    var updating = false;
    navigator.serviceWorker.register('sw.js').then(function (reg) {
      function offer(worker) {
        if (!worker || !navigator.serviceWorker.controller) return;  // first install: nothing to replace
        var b = $('update');
        b.classList.remove('hidden');
        b.onclick = function () { updating = true; worker.postMessage('update'); };
      }
      if (reg.waiting) offer(reg.waiting);
      reg.addEventListener('updatefound', function () {
        var w = reg.installing;
        w.addEventListener('statechange', function () { if (w.state === 'installed') offer(w); });
      });
    }).catch(function (e) { console.warn('Tallowmoor: no offline copy (' + e.message + ')'); });
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (updating) location.reload();
    });
  }
  progress();
})();
