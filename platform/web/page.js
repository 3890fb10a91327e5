// The reader's side of the page, run inside the program's module before
// main(): the reader's own folder kept in the browser's storage, the files
// it writes handed over as downloads, and the end of a run shown on the page.
// index.html supplies Module.velmorax: show(message), ended(), note(text).

(function () {
  var folder = '/velmorax';
  var issue = '/issue';
  var page = Module['velmorax'];
  var words = decodeURIComponent(location.search.slice(1).replace(/\+/g, ' ')).replace(/&/g, ' ').trim();
  var persistent = false;
  var written = {};
  var settleTimer = null;
  var syncing = false;
  var syncAgain = false;
  var ended = false;

  if (words) Module['arguments'] = [words];

  // What the magazine writes and reads again at its next start, as the
  // program names it; anything else it writes is for the reader, and leaves
  // the page as a download.
  function keptFiles() {
    return Module['velmoraxKeptFiles'];
  }
  // A batch of exports would be as many downloads as articles and pictures:
  // the program leaves them in one zip, which goes as any other file.
  Module['velmoraxBatchInOneZip'] = true;

  // The issue's files as the build placed them: the archive and the tunes
  // its manifest names.
  function issueFiles() {
    return FS.readdir(issue).filter(function (name) {
      return name !== '.' && name !== '..';
    });
  }

  // The page speaks the magazine's language, with English beside it.
  function tell(hungarian, english) {
    page.note(hungarian, english);
  }

  function baseName(path) {
    return path.slice(path.lastIndexOf('/') + 1);
  }

  // --- the reader's folder, in IndexedDB when the browser lets us

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The issue is copied into the folder on the first visit (and again when
  // a newer issue is served), as the desktop launcher does.
  function placeIssue() {
    issueFiles().forEach(function (name) {
      var fresh = FS.readFile(issue + '/' + name);
      var at = folder + '/' + name;
      var stored = null;
      try {
        stored = FS.readFile(at);
      } catch (e) {}
      if (!stored || !sameBytes(stored, fresh)) FS.writeFile(at, fresh);
    });
  }

  function openFolder() {
    FS.mkdir(folder);
    var idb = null;
    try {
      idb = window.indexedDB;
    } catch (e) {}
    if (!idb) {
      tell('A böngésző nem ad tárhelyet a lapnak: a beállítások csak most maradnak meg.', 'This browser keeps no storage for the page: the settings last for this session only.');
      return;
    }
    addRunDependency('velmorax-storage');
    FS.mount(IDBFS, {}, folder);
    FS.syncfs(true, function (error) {
      if (error) {
        tell('A böngésző nem engedte a tárhelyet: a beállítások csak most maradnak meg.', 'The browser refused the page its storage: the settings last for this session only.');
        FS.unmount(folder);
      } else {
        persistent = true;
        // Bookmarks are worth keeping when the browser runs short of room.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
      }
      removeRunDependency('velmorax-storage');
    });
  }

  // Just before main(), when the issue has arrived and the storage is read.
  function startIn() {
    placeIssue();
    FS.chdir(folder);
    if (persistent) sync();
  }

  function sync() {
    if (!persistent) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) {
        refused();
        return;
      }
      if (syncAgain) {
        syncAgain = false;
        sync();
      }
    });
  }

  // The settings go to the store at once, in requests made before this
  // function returns: a tab that is closing still completes them, where a
  // whole sync (which reads the store first) would be cut off.
  function store(names) {
    var db = persistent && IDBFS.dbs[folder];
    if (!db) return;
    try {
      var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      transaction.onerror = function (e) {
        e.preventDefault();
        refused();
      };
      var files = transaction.objectStore(IDBFS.DB_STORE_NAME);
      names.forEach(function (name) {
        IDBFS.loadLocalEntry(folder + '/' + name, function (error, entry) {
          if (!error) files.put(entry, folder + '/' + name);
        });
      });
    } catch (e) {
      refused();
    }
  }

  function refused() {
    persistent = false;
    tell('A böngésző tárhelye megtelt vagy elutasította a lapot: a beállítások csak most maradnak meg.', 'The browser\u2019s storage is full or refused: the settings last for this session only.');
  }

  // --- files the program writes

  function watchWrites() {
    var close = FS.close;
    FS.close = function (stream) {
      var path = stream.path;
      var writing = (stream.flags & 3) !== 0;
      var result = close.apply(this, arguments);
      if (writing && path && path.indexOf(folder + '/') === 0) {
        written[baseName(path)] = true;
        if (settleTimer === null) settleTimer = setTimeout(settle, 0);
      }
      return result;
    };
    // A file written beside its old self and then renamed over it (the
    // settings) counts under its final name.
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(this, arguments);
      if (written[baseName(from)]) {
        delete written[baseName(from)];
        written[baseName(to)] = true;
      }
      return result;
    };
  }

  // Runs once the program waits again, when a settings file has had its
  // rename and an export is complete.
  function settle() {
    settleTimer = null;
    var names = Object.keys(written);
    written = {};
    // Until the program has named them, what was written is the page's own:
    // the issue placed and the folder brought back from storage.
    if (!keptFiles()) return;
    var kept = [];
    names.forEach(function (name) {
      var at = folder + '/' + name;
      if (issueFiles().indexOf(name) >= 0 || !FS.analyzePath(at).exists) return;
      if (keptFiles().indexOf(name.toUpperCase()) >= 0) {
        kept.push(name);
        return;
      }
      var bytes = FS.readFile(at);
      FS.unlink(at);
      offer(name, bytes);
    });
    if (kept.length) store(kept);
  }

  function offer(name, bytes) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () {
      URL.revokeObjectURL(link.href);
    }, 60000);
  }

  // --- a tab may go at any moment: what a close keeps is written first

  function keep() {
    // Until the program runs there is nothing of its own to keep, and its
    // functions are not there to call.
    if (ended || !page.running || !page.running()) return;
    Module['_velmorax_keep']();
    if (settleTimer !== null) {
      clearTimeout(settleTimer);
      settle();
    }
  }

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') keep();
  });
  window.addEventListener('pagehide', keep);

  // --- the end of a run

  Module['onExit'] = function (code) {
    if (ended) return;
    if (settleTimer !== null) {
      clearTimeout(settleTimer);
      settle();
    }
    ended = true;
    page.ended(code);
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // SDL reads its hints from the environment: the page draws without
    // WebGL, and keys go to the canvas, which holds the focus.
    ENV['SDL_RENDER_DRIVER'] = 'software';
    ENV['SDL_EMSCRIPTEN_KEYBOARD_ELEMENT'] = '#canvas';
    ENV['HOME'] = folder;
    openFolder();
    watchWrites();
    addOnPreMain(startIn);
  });
})();
