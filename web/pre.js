// Runs inside tallowmoor.js before main, on the page's thread only (preRun never
// runs in the thread workers). The data folder SDL picks on the web
// (/libsdl/<org>/<app>/) lives in IndexedDB: loaded before main, written back
// within a second of every saved file and at once when the page is hidden or closed.
Module.preRun = Module.preRun || [];
if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
Module.preRun.push(function () {
  var root = '/libsdl';
  var usable = true;     // false once IndexedDB failed: the game plays on from memory
  var syncing = false;   // one FS.syncfs at a time
  var again = false;     // a change arrived during a sync: sync once more after it
  var timer = 0;
  Module.tallowSyncs = 0;  // finished writes to IndexedDB (the browser test waits on it)

  function unavailable(what, err) {
    if (!usable) return;
    usable = false;
    console.warn('Tallowmoor: ' + what + ' (' + (err && err.message ? err.message : err) +
                 '); the game plays on and keeps progress for this visit only.');
  }

  function sync() {
    if (timer) clearTimeout(timer);
    timer = 0;
    if (!usable || Module.tallowOtherCopy) return;  // a second tab never writes over the first
    if (syncing) { again = true; return; }
    syncing = true;
    try {
      FS.syncfs(false, function (err) {
        syncing = false;
        if (err) return unavailable('progress could not be saved in this browser', err);
        Module.tallowSyncs++;
        if (again) { again = false; sync(); }
      });
    } catch (e) {
      syncing = false;
      unavailable('progress could not be saved in this browser', e);
    }
  }
  // Files change in bursts (a purchase writes settings twice): one sync per burst,
  // still well inside a second.
  Module.tallowDataChanged = function () { if (!timer) timer = setTimeout(sync, 250); };
  Module.tallowSyncNow = sync;

  function leaving() {
    // Saves what the game holds in memory, then syncs (tallow_leaving ends in a sync).
    if (Module.calledRun && Module._tallow_leaving) Module._tallow_leaving();
    else sync();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') leaving();
  });
  window.addEventListener('pagehide', leaving);

  // One tab at a time owns the saved progress (the desktop's folder lock, for
  // tabs): a later tab plays from what it loaded and never writes it back.
  Module.tallowOtherCopy = false;
  if (navigator.locks && navigator.locks.request) {
    addRunDependency('tallow-lock');
    navigator.locks.request('tallowmoor-data-folder', { ifAvailable: true }, function (lock) {
      Module.tallowOtherCopy = !lock;
      removeRunDependency('tallow-lock');
      if (lock) return new Promise(function () {});  // held for as long as the page lives
    }).catch(function (e) {
      console.warn('Tallowmoor: no tab lock (' + e.message + ')');
      removeRunDependency('tallow-lock');
    });
  }

  try {
    FS.mkdir(root);
    FS.mount(IDBFS, {}, root);
  } catch (e) {
    unavailable('no storage for progress', e);
    return;
  }
  var loaded = false;
  function ready() {
    if (loaded) return;
    loaded = true;
    removeRunDependency('tallow-storage');
  }
  addRunDependency('tallow-storage');
  try {
    FS.syncfs(true, function (err) {
      if (err) unavailable('saved progress is unavailable in this browser', err);
      ready();
    });
  } catch (e) {
    unavailable('saved progress is unavailable in this browser', e);
    ready();
  }
  // Some private modes never answer: the game must start anyway.
  setTimeout(function () {
    if (!loaded) {
      unavailable('saved progress did not load in time', 'IndexedDB did not answer');
      ready();
    }
  }, 8000);
});
