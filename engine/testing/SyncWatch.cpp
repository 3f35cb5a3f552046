/*
 * Notes which file SQLite syncs and on which thread, and can hold those syncs back, by standing in
 * as SQLite's default VFS. SQLite opens a file through vfsOpen, which wraps the real file; later
 * calls on it pass through the file functions to the real methods, and fileSync reports to the
 * watch on the way. The callbacks reach the watch and the real VFS through globals, so only one
 * watch can be active at a time. Make it before opening the databases to be observed: a connection
 * keeps the VFS it was opened with.
 */
#include "engine/testing/SyncWatch.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <string>

namespace engine::testing {

namespace {

// SQLite's callbacks are plain functions without a captured object, so they find the watch here.
// It is null when no watch lives, and fileSync then only forwards.
SyncWatch* gWatch = nullptr;
sqlite3_vfs* gReal = nullptr;

// A file opened through the watch: SQLite's own file follows it in the same allocation.
struct WatchedFile {
    // Has to be the first member: SQLite hands out a pointer to it, and watched() casts that back
    // to the whole struct.
    sqlite3_file base;
    // A pointer, because SQLite provides this memory raw and runs no constructor or destructor on
    // it; vfsOpen allocates the string and fileClose deletes it.
    std::string* name;
    // The real file starts right behind this struct, in the extra room that szOsFile asks for.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

WatchedFile* watched(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f); }
const sqlite3_io_methods& realMethods(sqlite3_file* f) { return *watched(f)->real()->pMethods; }

// Frees only the name; the memory of both file structs belongs to SQLite.
int fileClose(sqlite3_file* f) {
    const int rc = realMethods(f).xClose(watched(f)->real());
    delete watched(f)->name;
    return rc;
}
int fileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    return realMethods(f).xRead(watched(f)->real(), buf, n, at);
}
int fileWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    return realMethods(f).xWrite(watched(f)->real(), buf, n, at);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realMethods(f).xTruncate(watched(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags) {
    // Reported before the real sync, so while the watch holds this call the data has not yet been
    // synced by it.
    if (gWatch) gWatch->synced(watched(f)->name->c_str());
    return realMethods(f).xSync(watched(f)->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realMethods(f).xFileSize(watched(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level) { return realMethods(f).xLock(watched(f)->real(), level); }
int fileUnlock(sqlite3_file* f, int level) { return realMethods(f).xUnlock(watched(f)->real(), level); }
int fileCheckLock(sqlite3_file* f, int* out) {
    return realMethods(f).xCheckReservedLock(watched(f)->real(), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return realMethods(f).xFileControl(watched(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return realMethods(f).xSectorSize(watched(f)->real()); }
int fileCharacteristics(sqlite3_file* f) { return realMethods(f).xDeviceCharacteristics(watched(f)->real()); }
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realMethods(f).xShmMap(watched(f)->real(), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f).xShmLock(watched(f)->real(), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { realMethods(f).xShmBarrier(watched(f)->real()); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realMethods(f).xShmUnmap(watched(f)->real(), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return realMethods(f).xFetch(watched(f)->real(), at, n, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return realMethods(f).xUnfetch(watched(f)->real(), at, p);
}

// The unix files SQLite opens all have version 3 methods; a file with fewer keeps SQLite from
// calling the missing ones, as it would have without the watch.
sqlite3_io_methods methodsFor(int version) {
    // Zeroed first, so methods beyond the given version stay null.
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = fileClose;
    m.xRead = fileRead;
    m.xWrite = fileWrite;
    m.xTruncate = fileTruncate;
    m.xSync = fileSync;
    m.xFileSize = fileSize;
    m.xLock = fileLock;
    m.xUnlock = fileUnlock;
    m.xCheckReservedLock = fileCheckLock;
    m.xFileControl = fileControl;
    m.xSectorSize = fileSectorSize;
    m.xDeviceCharacteristics = fileCharacteristics;
    // Version 2 adds the shared memory methods, which write-ahead logging uses.
    if (version >= 2) {
        m.xShmMap = fileShmMap;
        m.xShmLock = fileShmLock;
        m.xShmBarrier = fileShmBarrier;
        m.xShmUnmap = fileShmUnmap;
    }
    // Version 3 adds access to memory-mapped pages.
    if (version >= 3) {
        m.xFetch = fileFetch;
        m.xUnfetch = fileUnfetch;
    }
    return m;
}
// Static, because open files keep pointers into this table. Index is version minus one.
const sqlite3_io_methods kMethods[] = {methodsFor(1), methodsFor(2), methodsFor(3)};

// The VFS passed in is the watch's own and is ignored; the real one expects its own pointer, so
// gReal is given, here and in the functions below.
int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    WatchedFile* w = watched(f);
    // SQLite closes a file after a failed open if its methods are set. Null keeps it from calling
    // fileClose before there is a name or an open real file.
    w->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, w->real(), flags, outFlags);
    if (rc != SQLITE_OK || !w->real()->pMethods) return rc;
    // SQLite passes a null name for temporary files, and a std::string can't be built from null.
    w->name = new std::string(name ? name : "");
    const int version = w->real()->pMethods->iVersion;
    // Clamps to the table: version 0 uses entry 0, version 2 entry 1, version 4 entry 2.
    w->base.pMethods = &kMethods[version < 1 ? 0 : version > 3 ? 2 : version - 1];
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gReal->xAccess(gReal, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gReal->xFullPathname(gReal, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { gReal->xDlError(gReal, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return gReal->xDlSym(gReal, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { gReal->xDlClose(gReal, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return gReal->xSleep(gReal, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return gReal->xGetLastError(gReal, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); }

sqlite3_vfs gVfs{};

}  // namespace

SyncWatch::SyncWatch() {
    // A null name asks for the current default VFS, which the destructor makes the default again.
    previous_ = sqlite3_vfs_find(nullptr);
    gReal = previous_;
    gWatch = this;
    // Version 2 of the VFS structure is the one that adds xCurrentTimeInt64.
    gVfs.iVersion = 2;
    // SQLite allocates this many bytes per file: with a 16-byte wrapper and a real file of 120, it
    // is 136.
    gVfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + gReal->szOsFile;
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "sync-watch";
    gVfs.xOpen = vfsOpen;
    gVfs.xDelete = vfsDelete;
    gVfs.xAccess = vfsAccess;
    gVfs.xFullPathname = vfsFullPathname;
    gVfs.xDlOpen = vfsDlOpen;
    gVfs.xDlError = vfsDlError;
    gVfs.xDlSym = vfsDlSym;
    gVfs.xDlClose = vfsDlClose;
    gVfs.xRandomness = vfsRandomness;
    gVfs.xSleep = vfsSleep;
    gVfs.xCurrentTime = vfsCurrentTime;
    gVfs.xGetLastError = vfsGetLastError;
    gVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The 1 makes it the default, so databases opened without naming a VFS go through it.
    sqlite3_vfs_register(&gVfs, 1);
}

// Held syncs are let go first, so their threads can carry on. The old default returns before gVfs
// is unregistered; otherwise SQLite would pick a new default itself.
SyncWatch::~SyncWatch() {
    release();
    sqlite3_vfs_register(previous_, 1);
    sqlite3_vfs_unregister(&gVfs);
    gWatch = nullptr;
}

// Returns a copy made under the lock, as syncs may arrive from other threads meanwhile.
std::vector<SyncWatch::Sync> SyncWatch::syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}

void SyncWatch::clear() {
    std::lock_guard lock(mutex_);
    syncs_.clear();
}

int SyncWatch::countOn(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Sync& s : syncs_) n += s.thread == thread;
    return n;
}

int SyncWatch::countOff(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Sync& s : syncs_) n += s.thread != thread;
    return n;
}

// Affects syncs that arrive from now on, each waiting at most `limit`.
void SyncWatch::holdSyncs(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    holding_ = true;
    limit_ = limit;
}

void SyncWatch::release() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    // Notified after the lock is gone, so a woken thread can take the mutex at once.
    released_.notify_all();
}

void SyncWatch::synced(const char* file) {
    std::unique_lock lock(mutex_);
    // Listed before the wait, so a test can see a sync that is still held.
    syncs_.push_back({file, std::this_thread::get_id()});
    // Waiting gives up the mutex, which lets syncs() and release() run meanwhile. When the limit
    // passes the sync goes ahead even though holding_ is still true, so a forgotten release()
    // can't block SQLite forever.
    if (holding_) released_.wait_for(lock, limit_, [this] { return !holding_; });
}

}  // namespace engine::testing
