// Runs before the game starts: the saved data folder lives in IndexedDB, read back before
// main() opens the preference store, and written back after every save. The game's cache
// (the baked font atlas) is kept there too.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  if (typeof indexedDB === 'undefined') return;  // outside a browser (node): memory only
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  // The font atlas is baked on the first visit and read back from here on later ones.
  ENV.PANROLL_CACHE = '/data/cache';
  addRunDependency('panroll-saved-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('panroll: no saved data could be read: ' + error);
    removeRunDependency('panroll-saved-data');
  });
});

// One write to IndexedDB at a time; saves that arrive meanwhile are written together next.
(function () {
  var writing = false, again = false;
  function write() {
    writing = true;
    again = false;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) console.error('panroll: progress could not be saved: ' + error);
      if (Module.onSaved) Module.onSaved(error);
      if (again) write();
    });
  }
  Module.panrollPersist = function () {
    if (writing) again = true;
    else write();
  };
  // Whether a save is still on its way to IndexedDB.
  Module.panrollSaving = function () {
    return writing || again;
  };
})();
