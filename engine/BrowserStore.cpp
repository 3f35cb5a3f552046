#include "engine/BrowserStore.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>

// clang-format off
// Every file is kept under "quorvel:" + its path, base64-encoded. Returns 1, or 0 when the browser
// has no usable storage (reading it throws in some private modes).
EM_JS(int, quorvel_store_restore, (const char* folder), {
    var prefix = "quorvel:" + UTF8ToString(folder) + "/";
    var storage;
    try {
        storage = window.localStorage;
        storage.setItem("quorvel-probe", "1");
        storage.removeItem("quorvel-probe");
    } catch (e) {
        // Nothing can be kept: the folder is made read-only, so the store finds it cannot save
        // there and keeps its values in memory for this page, as it would on a disk.
        FS.mkdirTree(UTF8ToString(folder));
        FS.chmod(UTF8ToString(folder), 365);
        return 0;
    }
    FS.mkdirTree(UTF8ToString(folder));
    for (var i = 0; i < storage.length; ++i) {
        var key = storage.key(i);
        if (!key || key.indexOf(prefix) != 0) continue;
        var path = key.substring("quorvel:".length);
        var text = storage.getItem(key) || "";
        var bytes;
        try {
            var binary = atob(text);
            bytes = new Uint8Array(binary.length);
            for (var j = 0; j < binary.length; ++j) bytes[j] = binary.charCodeAt(j);
        } catch (e) {
            // Not ours any more: hand the store the damaged text so it moves it aside.
            bytes = new TextEncoder().encode(text);
        }
        FS.writeFile(path, bytes);
    }
    return 1;
});

// Writes one file, and any "<file>.damaged-*" the store moved aside beside it that the browser
// does not hold yet (moving aside happens in memory; this keeps the old file as on a disk).
EM_JS(int, quorvel_store_persist, (const char* file), {
    var path = UTF8ToString(file);
    function encode(bytes) {
        var parts = [];
        for (var i = 0; i < bytes.length; i += 8192)
            parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
        return btoa(parts.join(""));
    }
    try {
        var storage = window.localStorage;
        storage.setItem("quorvel:" + path, encode(FS.readFile(path)));
        var slash = path.lastIndexOf("/");
        var folder = path.substring(0, slash), name = path.substring(slash + 1);
        FS.readdir(folder).forEach(function(other) {
            if (other.indexOf(name + ".damaged-") != 0) return;
            var key = "quorvel:" + folder + "/" + other;
            if (storage.getItem(key) == null)
                storage.setItem(key, encode(FS.readFile(folder + "/" + other)));
        });
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, quorvel_store_forget, (const char* file), {
    try {
        window.localStorage.removeItem("quorvel:" + UTF8ToString(file));
    } catch (e) {
    }
});

EM_JS(void, quorvel_store_tell_page, (int refused), {
    if (Module["quorvelStorageLost"]) Module["quorvelStorageLost"](refused);
});
// clang-format on

namespace engine::browser {

namespace {

std::string gFolder;
sqlite3_vfs gVfs;
sqlite3_vfs* gBase = nullptr;
bool gWorking = true;

struct alignas(8) MirrorFile {
    sqlite3_file file;  // our methods
    const char* path;   // SQLite keeps the name alive until the file is closed; null: not mirrored
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

MirrorFile* mirror(sqlite3_file* f) { return reinterpret_cast<MirrorFile*>(f); }

bool inFolder(const char* path) {
    return path && std::strncmp(path, gFolder.c_str(), gFolder.size()) == 0 && path[gFolder.size()] == '/';
}

void persist(const char* path) {
    if (!gWorking) return;
    if (!quorvel_store_persist(path)) {
        gWorking = false;
        quorvel_store_tell_page(0);
    }
}

int mClose(sqlite3_file* f) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int mRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xRead(r, buf, n, at);
}
int mWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xWrite(r, buf, n, at);
}
int mTruncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xTruncate(r, size);
}
int mSync(sqlite3_file* f, int flags) {
    MirrorFile* m = mirror(f);
    const int rc = m->real()->pMethods->xSync(m->real(), flags);
    if (rc == SQLITE_OK && m->path) persist(m->path);
    return rc;
}
int mFileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xFileSize(r, size);
}
int mLock(sqlite3_file* f, int level) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xLock(r, level);
}
int mUnlock(sqlite3_file* f, int level) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xUnlock(r, level);
}
int mCheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xCheckReservedLock(r, out);
}
int mFileControl(sqlite3_file* f, int op, void* arg) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xFileControl(r, op, arg);
}
int mSectorSize(sqlite3_file* f) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xSectorSize(r);
}
int mDeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* r = mirror(f)->real();
    return r->pMethods->xDeviceCharacteristics(r);
}

// Version 1: no shared memory (this SQLite has no WAL) and no memory-mapped reads.
const sqlite3_io_methods kMethods = {1,
                                     mClose,
                                     mRead,
                                     mWrite,
                                     mTruncate,
                                     mSync,
                                     mFileSize,
                                     mLock,
                                     mUnlock,
                                     mCheckReservedLock,
                                     mFileControl,
                                     mSectorSize,
                                     mDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    MirrorFile* m = mirror(f);
    m->file.pMethods = nullptr;
    const int rc = gBase->xOpen(gBase, name, m->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    // Only the database itself: SQLite syncs it once per commit, after every page of the commit is
    // written, so each copy is a whole committed state and replacing one is atomic. Its journal
    // (which on a disk protects a half-written file) stays in memory.
    const bool kept = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    m->path = kept && inFolder(name) ? name : nullptr;
    m->file.pMethods = &kMethods;
    return SQLITE_OK;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    const int rc = gBase->xDelete(gBase, name, syncDir);
    // A file SQLite deletes (a store moved aside and replaced, say) goes from the browser too.
    if ((rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT) && inFolder(name) && gWorking)
        quorvel_store_forget(name);
    return rc;
}

int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gBase->xAccess(gBase, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gBase->xFullPathname(gBase, name, n, out);
}
int vRandomness(sqlite3_vfs*, int n, char* out) { return gBase->xRandomness(gBase, n, out); }
int vSleep(sqlite3_vfs*, int us) { return gBase->xSleep(gBase, us); }
int vCurrentTime(sqlite3_vfs*, double* out) { return gBase->xCurrentTime(gBase, out); }
int vGetLastError(sqlite3_vfs*, int n, char* out) { return gBase->xGetLastError(gBase, n, out); }

}  // namespace

bool installStoreMirror(const std::string& folder) {
    gFolder = folder;
    const bool available = quorvel_store_restore(folder.c_str()) != 0;
    gWorking = available;
    if (gBase) return available;
    sqlite3_initialize();
    gBase = sqlite3_vfs_find(nullptr);
    if (!gBase) return available;
    gVfs = {};
    gVfs.iVersion = 1;
    gVfs.szOsFile = static_cast<int>(sizeof(MirrorFile)) + gBase->szOsFile;
    gVfs.mxPathname = gBase->mxPathname;
    gVfs.zName = "quorvel-browser";
    gVfs.xOpen = vOpen;
    gVfs.xDelete = vDelete;
    gVfs.xAccess = vAccess;
    gVfs.xFullPathname = vFullPathname;
    gVfs.xRandomness = vRandomness;
    gVfs.xSleep = vSleep;
    gVfs.xCurrentTime = vCurrentTime;
    gVfs.xGetLastError = vGetLastError;
    sqlite3_vfs_register(&gVfs, 1);
    return available;
}

bool storeMirrorWorking() { return gWorking; }

}  // namespace engine::browser
