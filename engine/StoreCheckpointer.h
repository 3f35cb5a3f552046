// The store's checkpoint thread (engine-internal; KeyValueStore owns one per open store).
//
// Contract:
// - It copies the log (-wal) back into the main file from its own thread and its own connection,
//   so that no commit on the game's connection ever runs a checkpoint (SQLite's automatic one
//   stalls the committing call for milliseconds about once per thousand commits). Its
//   checkpoints are passive: they never wait for, or block, a writer.
// - It runs every kCommitsPerCheckpoint commits, at least every second while commits come, and
//   once more when it is destroyed.
// - The log starts over (from its beginning) only once it is past kLogStartOverBytes: the commit
//   that starts it over writes and syncs the log's new header on the committing thread, a few
//   milliseconds on a disk, so the game's thread meets that once per five hundred one-page
//   commits instead of after every round (every second in play). Until then a read transaction on a
//   connection of the thread's own keeps the log from starting over; the main file is still kept up to date
//   every round.
// - The log stays bounded in bytes (kLogBytesBound, whatever the page size of the file) while the
//   store is open: a commit that finds the log past the bound waits for one round of the thread
//   (at most kCatchUpTimeout), which only a tight loop of sets ever reaches.
// - committed() is called on the game's thread only, after each commit; it is cheap unless it
//   wakes the thread or waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace engine::store {

class Checkpointer {
public:
    static constexpr unsigned kCommitsPerCheckpoint = 64;
    static constexpr std::int64_t kLogStartOverBytes = 2 << 20;
    static constexpr std::int64_t kLogBytesBound = 2 * kLogStartOverBytes;
    static constexpr auto kCatchUpTimeout = std::chrono::milliseconds(500);

    // Null when the thread cannot have a connection of its own to `path` (or SQLite has no log,
    // as in the browser); the game's connection must then checkpoint by itself.
    // `pageSize` is the file's, in bytes.
    static std::unique_ptr<Checkpointer> start(const std::string& path, int pageSize);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // `logFrames`: the frames in the log after the commit, as SQLite's WAL hook reports them.
    void committed(int logFrames);

private:
    Checkpointer(sqlite3* db, sqlite3* holder, int pageSize);
    void request();
    void catchUp();
    void run();
    void round();
    void checkpoint();
    void letGo();

    sqlite3* db_;
    sqlite3* holder_;       // holds the read transaction that keeps the log from starting over
    bool holding_ = false;  // the thread's only, or the destructor's once it has joined
    std::atomic<int> logFrames_{0};
    const std::int64_t frameBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    bool requested_ = false;
    bool copying_ = false;
    unsigned rounds_ = 0;
    std::atomic<unsigned> pending_{0};
    std::int64_t nextCatchUpBytes_ = kLogBytesBound;  // the game's thread only
    std::thread thread_;                              // last: starts once everything above is ready
};

}  // namespace engine::store
