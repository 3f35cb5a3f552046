// Watches the disk syncs of every SQLite file this process opens while it lives: which file, on
// which thread. It stands in front of SQLite's default file system (it registers itself as the
// default, and puts the old one back when destroyed), so stores opened after it are watched.
//
// holdSyncs() makes every sync wait until release() or the hold's time limit, as a slow disk
// would: a test can see what the game does while its progress is not yet on the disk. The limit
// keeps a fault (a sync on the frame thread) from hanging the test: the sync goes on late and the
// test's checks fail instead.
//
// One SyncWatch at a time, created and destroyed on the test's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3_vfs;

namespace engine::testing {

class SyncWatch {
public:
    struct Sync {
        std::string file;  // the path SQLite opened
        std::thread::id thread;
    };

    SyncWatch();
    ~SyncWatch();
    SyncWatch(const SyncWatch&) = delete;
    SyncWatch& operator=(const SyncWatch&) = delete;

    // Every sync since the watch began or since the last clear().
    std::vector<Sync> syncs() const;
    void clear();
    // The syncs made on `thread`, and those made elsewhere.
    int countOn(std::thread::id thread) const;
    int countOff(std::thread::id thread) const;

    void holdSyncs(std::chrono::milliseconds limit = std::chrono::milliseconds(1500));
    void release();

    // Called by the watched files.
    void synced(const char* file);

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Sync> syncs_;
    bool holding_ = false;
    std::chrono::milliseconds limit_{0};
    sqlite3_vfs* previous_ = nullptr;
};

}  // namespace engine::testing
