// The page's persistent storage: the folder /persistent of the program's file
// system, kept in the browser's IndexedDB for this site. It is read before
// main runs; what the program writes there is stored every two seconds, when
// the page is hidden or left, and whenever Module.zorvoSyncPersistent(done)
// is called.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  try {
    FS.mkdir("/persistent");
    FS.mount(IDBFS, {}, "/persistent");
  } catch (e) {
    console.error("page: no persistent storage: " + e);
    return;
  }
  var syncing = false, waiting = [];
  var sync = function(done) {
    if (done) waiting.push(done);
    if (syncing) return;
    syncing = true;
    var callbacks = waiting;
    waiting = [];
    FS.syncfs(false, function(error) {
      if (error) console.error("page: persistent storage could not be written: " + error);
      syncing = false;
      callbacks.forEach(function(f) { f(); });
      if (waiting.length) sync();
    });
  };
  Module.zorvoSyncPersistent = sync;
  addRunDependency("zorvo-persistent");
  FS.syncfs(true, function(error) {
    if (error) console.error("page: persistent storage could not be read: " + error);
    else Module.zorvoPersistent = true;
    removeRunDependency("zorvo-persistent");
    setInterval(function() { sync(); }, 2000);
    document.addEventListener("visibilitychange", function() { if (document.hidden) sync(); });
    window.addEventListener("pagehide", function() { sync(); });
  });
});
