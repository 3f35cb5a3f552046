#include "engine/BrowserStore.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

// clang-format off
// The writer lives in the page (web/pre.js: Module.shellSave); it has read the saved files into
// the file system before main. Returns 1, or 0 when the browser gave it no storage.
EM_JS(int, shell_store_available, (const char* folder), {
    var save = Module["shellSave"];
    FS.mkdirTree(UTF8ToString(folder));
    if (save && save.available) return 1;
    // Nothing can be kept: the folder is made read-only, so the store finds it cannot save
    // there and keeps its values in memory for this page, as it would on a disk.
    FS.chmod(UTF8ToString(folder), 365);
    return 0;
});
EM_JS(void, shell_store_write, (const char* file, int strict, int now), {
    Module["shellSave"].write(UTF8ToString(file), !!strict, !!now);
});
EM_JS(void, shell_store_forget, (const char* file), {
    Module["shellSave"].forget(UTF8ToString(file));
});
EM_JS(void, shell_store_stop, (), {
    if (Module["shellSave"]) Module["shellSave"].stop();
});
// clang-format on

namespace engine::browser {

namespace {

std::string gFolder;
sqlite3_vfs gVfs;
sqlite3_vfs* gBase = nullptr;
bool gWorking = true;
// Files synced since the last hand-over. The store syncs one file, so this stays tiny.
struct Synced {
    std::string path;
    bool strict;  // a commit asked for a full sync: the browser syncs its copy to disk too
};
std::vector<Synced> gSynced;

struct alignas(8) MirrorFile {
    sqlite3_file file;  // our methods
    const char* path;   // SQLite keeps the name alive until the file is closed; null: not mirrored
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

MirrorFile* mirror(sqlite3_file* f) { return reinterpret_cast<MirrorFile*>(f); }

bool inFolder(const char* path) {
    return path && std::strncmp(path, gFolder.c_str(), gFolder.size()) == 0 && path[gFolder.size()] == '/';
}

// Marks the file only: the copy is taken after the frame, off the committing call.
void synced(const char* path, bool strict) {
    if (!gWorking) return;
    for (Synced& s : gSynced) {
        if (s.path != path) continue;
        s.strict = s.strict || strict;
        return;
    }
    gSynced.push_back({path, strict});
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
    // A full sync (purchases, banking) must survive a power cut; the run's counters commit with
    // a normal one, which the browser keeps through a crash of itself but not of the machine.
    if (rc == SQLITE_OK && m->path) synced(m->path, (flags & 0x0f) == SQLITE_SYNC_FULL);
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
    if ((rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT) && inFolder(name) && gWorking) {
        std::erase_if(gSynced, [name](const Synced& s) { return s.path == name; });
        shell_store_forget(name);
    }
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
    const bool available = shell_store_available(folder.c_str()) != 0;
    gWorking = available;
    if (gBase) return available;
    sqlite3_initialize();
    gBase = sqlite3_vfs_find(nullptr);
    if (!gBase) return available;
    gVfs = {};
    gVfs.iVersion = 1;
    gVfs.szOsFile = static_cast<int>(sizeof(MirrorFile)) + gBase->szOsFile;
    gVfs.mxPathname = gBase->mxPathname;
    gVfs.zName = "page-mirror";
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

void persistStoreChanges(bool now) {
    if (gSynced.empty()) return;
    for (const Synced& s : gSynced) shell_store_write(s.path.c_str(), s.strict ? 1 : 0, now ? 1 : 0);
    gSynced.clear();
}

void stopStoreMirror() {
    gWorking = false;
    gSynced.clear();
    shell_store_stop();
}

}  // namespace engine::browser
