// Runs before the game starts: the saved data folder lives in IndexedDB, read back before
// main() opens the preference store, and written back after every save. The game's cache
// (the baked font atlas) is kept there too. A save that fails or does not finish in time is
// handed to the game (panroll_save_failed), which shows its notice and plays on.
var panrollInBrowser = typeof window === 'object' && typeof document === 'object';
// Why nothing can be kept in this browser ('' while IndexedDB works).
var panrollStorageBroken = '';
var panrollStorageMounted = false;

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  if (!panrollInBrowser) return;  // outside a browser (node): memory only, by design
  FS.mkdir('/data');
  var idb = null;
  try {
    idb = window.indexedDB;  // a getter that throws where storage is forbidden
  } catch (e) {
    panrollStorageBroken = 'this browser keeps no data (' + e.message + ')';
  }
  if (!idb) {
    panrollStorageBroken = panrollStorageBroken || 'this browser keeps no data (no IndexedDB)';
    return;  // /data stays in memory; every save is reported as failed
  }
  FS.mount(IDBFS, {}, '/data');
  panrollStorageMounted = true;
  // The font atlas is baked on the first visit and read back from here on later ones.
  ENV.PANROLL_CACHE = '/data/cache';
  addRunDependency('panroll-saved-data');
  // A storage that never answers must not keep the game from starting.
  var settled = false;
  var timer = setTimeout(function () { loaded('no answer within 5 s'); }, 5000);
  function loaded(error) {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    if (error) console.warn('panroll: the saved data could not be read: ' + error);
    removeRunDependency('panroll-saved-data');
  }
  try {
    FS.syncfs(true, loaded);
  } catch (e) {
    loaded(e.message);
  }
});

// One write to IndexedDB at a time; saves that arrive meanwhile are written together next.
// A write that has not called back after kSaveTimeoutMs counts as failed (a full quota can
// leave it hanging for good), and the next save starts a write of its own. Every write
// stores the whole folder, so one that succeeds after failed ones has kept everything: the
// game hears of it (panroll_saves_kept) and takes its notice down.
(function () {
  var kSaveTimeoutMs = 8000;
  var writing = false, again = false, generation = 0, failures = 0;
  function failed(reason) {
    ++failures;
    if (runtimeInitialized) Module.ccall('panroll_save_failed', null, ['string'], [reason]);
    else console.error('panroll: progress cannot be saved: ' + reason);
  }
  function write() {
    writing = true;
    again = false;
    var mine = ++generation, started = Date.now();
    var timer = setTimeout(function () {
      if (mine !== generation) return;
      ++generation;  // its late answer, if any, is ignored: the next write stores it all
      writing = false;
      failed('the browser did not store it within ' + kSaveTimeoutMs / 1000 + ' s');
      if (again) write();
    }, kSaveTimeoutMs);
    function done(error) {
      if (mine !== generation) return;
      clearTimeout(timer);
      writing = false;
      if (Date.now() - started > 1000) console.warn('panroll: a save took ' + (Date.now() - started) + ' ms');
      if (error) {
        failed('the browser refused to store it: ' + error);
      } else if (failures > 0) {
        failures = 0;
        if (runtimeInitialized) Module['_panroll_saves_kept']();
      }
      if (Module.onSaved) Module.onSaved(error);
      if (again) write();
    }
    try {
      FS.syncfs(false, done);
    } catch (e) {
      done(e.message);
    }
  }
  Module.panrollPersist = function () {
    if (!panrollInBrowser) return;
    if (!panrollStorageMounted) {  // nothing to write to
      failed(panrollStorageBroken);
      if (Module.onSaved) Module.onSaved(panrollStorageBroken);
      return;
    }
    if (writing) again = true;
    else write();
  };
  // Whether a save is still on its way to IndexedDB.
  Module.panrollSaving = function () {
    return writing || again;
  };
})();

// Sound: browsers let an AudioContext run only after a user gesture. A touch counts when it
// ends (touchend), not when it starts, so the context is resumed on every kind of gesture
// until it runs.
(function () {
  if (!panrollInBrowser) return;
  var gestures = ['touchend', 'pointerup', 'click', 'keydown'];
  function resume() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx || Module.panrollPaused) return;
    if (ctx.state === 'running') {
      gestures.forEach(function (g) { document.removeEventListener(g, resume, true); });
      return;
    }
    ctx.resume().then(function () {
      if (ctx.state === 'running') resume();  // stops listening
    }, function () {});
  }
  // Also called again whenever the context was stopped by something else than the game.
  Module.panrollListenForAudioGesture = function () {
    gestures.forEach(function (g) { document.addEventListener(g, resume, true); });
  };
  Module.panrollListenForAudioGesture();
})();

// The page hidden (another app, the home screen, a locked phone), left (pagehide) or its
// WebGL context lost pauses the game: the driver gets its focus and pause callbacks
// (panroll_page_state), game time stands still, and the sound is suspended.
(function () {
  if (!panrollInBrowser) return;
  var hidden = false, contextLost = false, soundWasRunning = false;
  function apply() {
    var paused = hidden || contextLost;
    if (paused !== !!Module.panrollPaused) {
      Module.panrollPaused = paused;
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && paused) {
        soundWasRunning = ctx.state === 'running';
        ctx.suspend();
      } else if (ctx && soundWasRunning) {
        ctx.resume();
      } else if (ctx) {
        Module.panrollListenForAudioGesture();
      }
    }
    // (Before the game runs there is nothing to tell; it starts shown.)
    if (runtimeInitialized) Module['_panroll_page_state'](hidden ? 1 : 0, contextLost ? 1 : 0);
  }
  // A page hidden before the game ran tells it once it runs.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () { if (hidden || contextLost) apply(); });
  document.addEventListener('visibilitychange', function () {
    hidden = document.visibilityState === 'hidden';
    apply();
  });
  window.addEventListener('pagehide', function () {
    hidden = true;
    apply();
  });
  window.addEventListener('pageshow', function () {
    hidden = document.visibilityState === 'hidden';
    apply();
  });
  // Cancelling the loss is what lets the browser restore the context; the game rebuilds its
  // GL resources on the next frame after the restore.
  Module.canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    contextLost = true;
    apply();
  });
  Module.canvas.addEventListener('webglcontextrestored', function () {
    // emscripten enables its WebGL extensions once per context; the restored one has none.
    if (typeof GL === 'object' && GL.currentContext) {
      GL.currentContext.initExtensionsDone = false;
      GL.initExtensions(GL.currentContext);
    }
    contextLost = false;
    apply();
  });
})();
