// The store's checkpoint thread (engine-internal; KeyValueStore owns one per open store).
//
// Contract:
// - It copies the log (-wal) back into the main file from its own thread and its own connection,
//   so that no commit on the game's connection ever runs a checkpoint (SQLite's automatic one
//   stalls the committing call for milliseconds about once per thousand commits). Its
//   checkpoints are passive: they never wait for, or block, a writer.
// - It runs every kCommitsPerCheckpoint commits, at least every second while commits come, and
//   once more when it is destroyed.
// - It syncs the log when asked (syncSoon()), so that a commit made without a sync survives a
//   power cut a moment later without the committing thread waiting for the disk (a sync is a
//   few milliseconds on a real disk, up to fifteen). synced() tells when.
// - The log starts over (from its beginning) only once it is past kLogStartOverBytes, and the
//   thread starts it over itself: the commit that starts a log over writes and syncs its new
//   header, a millisecond or more, so the thread makes that commit, a rewrite of one header
//   value, right after a checkpoint that copied everything (retrying every few milliseconds while
//   commits keep coming). A read transaction on a connection of the thread's own, renewed every
//   round, keeps the log from starting over at a commit of the game's; the main file is still
//   kept up to date every round. The log file keeps its size when the log starts over.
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

// Rewrites a header value of the main file as it is: a commit that changes nothing in the store
// and puts one page in the log. A commit that finds the log all copied starts it over (and syncs
// its new header), so this is how the store starts its log off the game's sets.
bool rewriteUnchanged(sqlite3* db);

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
    // Asks for a sync of the log soon; every commit made before the call is on the disk once
    // synced() of the returned ticket is true.
    std::uint64_t syncSoon();
    bool synced(std::uint64_t ticket) const;
    void waitSynced(std::uint64_t ticket);

private:
    Checkpointer(sqlite3* db, sqlite3* holder, int pageSize);
    void request();
    void catchUp();
    void run();
    // True while the log is long and has not started over yet: the next round comes soon.
    bool round();
    // True when everything in the log was copied into the main file.
    bool checkpoint();
    void startLogOver();
    void syncLog();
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
    std::uint64_t syncWanted_ = 0;              // tickets handed out
    std::atomic<std::uint64_t> syncedUpTo_{0};  // tickets whose commits are on the disk
    bool syncFailureReported_ = false;
    std::int64_t nextCatchUpBytes_ = kLogBytesBound;  // the game's thread only
    std::thread thread_;  // started at the end of the constructor, once everything above is ready
};

}  // namespace engine::store
