// Runs inside the module before it starts.

// SDL's audio start-up asks for this: browsers hold an audio context until the player's first
// gesture, so resume it on each gesture until it runs. Chrome counts key presses, clicks and the
// end of a touch as gestures (not the start of one).
function autoResumeAudioContext(ctx) {
  var events = ["keydown", "mousedown", "pointerup", "touchend", "click"];
  function resume() {
    if (ctx.state === "suspended") ctx.resume();
    if (ctx.state === "running") {
      events.forEach(function (type) {
        document.removeEventListener(type, resume, true);
      });
    }
  }
  events.forEach(function (type) {
    document.addEventListener(type, resume, true);
  });
}

// The saved progress: the durable copy of the store's files lives in IndexedDB, one record per
// file (its path, its whole bytes). It is read into the file system before main runs; the store
// (engine/BrowserStore.cpp) names each file it has committed after the frame, and the copy is
// taken in a task of its own right after (at once when the page is being hidden or left) and
// written in one transaction at a time, so the copies reach the disk in commit order. A copy is
// taken between two frames, when no commit is half done, so each is a whole committed state.
// localStorage, where earlier versions kept the save, is read once to move an old save over.
Module["shellSave"] = (function () {
  var DB = "quorvel", FILES = "files", OLD_PREFIX = "quorvel:";
  var save = { available: false, db: null, held: {}, pending: {}, count: 0, strict: false, busy: false,
    stopped: false, written: 0, soon: 0 };
  var COPY = {};  // in `pending`: the file as it is when the transaction starts
  function folderOf(path) { return path.substring(0, path.lastIndexOf("/")); }
  function fail() {
    if (!save.available) return;
    save.available = false;
    if (Module["quorvelStorageLost"]) Module["quorvelStorageLost"](0);
  }
  // A file handed over, and any "<file>.damaged-*" the store moved aside beside it the first time
  // (moving aside happens in memory; this keeps the old file as on a disk).
  function copies(batch) {
    for (var path in batch) {
      if (batch[path] !== COPY) continue;
      batch[path] = FS.readFile(path);
      var folder = folderOf(path), name = path.substring(folder.length + 1);
      FS.readdir(folder).forEach(function (other) {
        var full = folder + "/" + other;
        if (other.indexOf(name + ".damaged-") === 0 && !save.held[full] && !(full in batch)) {
          save.held[full] = true;
          batch[full] = FS.readFile(full);
        }
      });
    }
  }
  function pump() {
    if (save.busy || save.stopped || !save.db || save.count === 0) return;
    var batch = save.pending, strict = save.strict;
    save.pending = {};
    save.count = 0;
    save.strict = false;
    save.busy = true;
    var tx;
    try {
      copies(batch);
      tx = save.db.transaction(FILES, "readwrite", { durability: strict ? "strict" : "relaxed" });
      var files = tx.objectStore(FILES);
      for (var path in batch) {
        if (batch[path]) files.put(batch[path], path);
        else files.delete(path);
      }
      if (tx.commit) tx.commit();
    } catch (e) {
      save.busy = false;
      fail();
      return;
    }
    tx.oncomplete = function () {
      save.busy = false;
      ++save.written;
      pump();
    };
    tx.onerror = tx.onabort = function () {
      save.busy = false;
      fail();
    };
  }
  function queue(path, bytes) {
    if (!(path in save.pending)) ++save.count;
    save.pending[path] = bytes;
  }
  function start(now) {
    if (now) {
      pump();
    } else if (!save.soon) {
      save.soon = setTimeout(function () {
        save.soon = 0;
        pump();
      }, 0);
    }
  }
  // `strict`: the commit asked for a full sync, so the browser's copy is synced to disk before the
  // write counts as done (else it survives a crash of the browser, not of the machine). `now`:
  // the copy is taken before this returns (the page may not run another task).
  save.write = function (path, strict, now) {
    if (!save.available || save.stopped) return;
    if (strict) save.strict = true;
    save.held[path] = true;
    queue(path, COPY);
    start(now);
  };
  save.forget = function (path) {
    if (!save.available || save.stopped) return;
    delete save.held[path];
    queue(path, null);
    start(false);
  };
  // Another tab plays now: nothing more is written from here.
  save.stop = function () {
    save.stopped = true;
    save.pending = {};
    save.count = 0;
    save.strict = false;
  };
  // Whether every handed-over copy has been written.
  save.idle = function () { return !save.busy && save.count === 0; };

  function put(path, bytes) {
    FS.mkdirTree(folderOf(path));
    FS.writeFile(path, bytes);
  }
  // An old save from localStorage (base64 text per file); not ours any more (undecodable): the
  // text itself, so that the store moves it aside.
  function oldSave() {
    var found = [], storage;
    try {
      storage = window.localStorage;
      for (var i = 0; i < storage.length; ++i) {
        var key = storage.key(i);
        if (key && key.indexOf(OLD_PREFIX) === 0) found.push(key);
      }
    } catch (e) {
      return [];
    }
    return found.map(function (key) {
      var text = storage.getItem(key) || "", bytes;
      try {
        var binary = atob(text);
        bytes = new Uint8Array(binary.length);
        for (var j = 0; j < binary.length; ++j) bytes[j] = binary.charCodeAt(j);
      } catch (e) {
        bytes = new TextEncoder().encode(text);
      }
      return { key: key, path: key.substring(OLD_PREFIX.length), bytes: bytes };
    });
  }
  function load() {
    return new Promise(function (resolve) {
      var open;
      try {
        open = indexedDB.open(DB, 1);
      } catch (e) {
        resolve();
        return;
      }
      open.onupgradeneeded = function () { open.result.createObjectStore(FILES); };
      open.onerror = open.onblocked = function () { resolve(); };
      open.onsuccess = function () {
        var db = open.result;
        var tx = db.transaction(FILES, "readonly"), files = tx.objectStore(FILES), records = [];
        var cursor = files.openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) return;
          records.push([c.key, c.value]);
          c.continue();
        };
        tx.oncomplete = function () {
          save.db = db;
          save.available = true;
          db.onversionchange = function () { db.close(); };
          records.forEach(function (r) {
            put(r[0], new Uint8Array(r[1]));
            save.held[r[0]] = true;
          });
          if (records.length === 0) {
            var old = oldSave();
            old.forEach(function (f) {
              put(f.path, f.bytes);
              save.held[f.path] = true;
              queue(f.path, f.bytes);
            });
            save.strict = true;
            if (old.length) {
              // Moved once: the old copies go when the new one is on the disk.
              var before = save.written;
              var wait = setInterval(function () {
                if (save.written === before && save.available) return;
                clearInterval(wait);
                if (!save.available) return;
                old.forEach(function (f) {
                  try { localStorage.removeItem(f.key); } catch (e) {}
                });
              }, 20);
              pump();
            }
          }
          resolve();
        };
        tx.onerror = function () { resolve(); };
      };
    });
  }
  Module["preRun"] = [].concat(Module["preRun"] || [], [function () {
    addRunDependency("quorvel-save");
    load().then(function () { removeRunDependency("quorvel-save"); });
  }]);
  return save;
})();
