#include "engine/StoreCheckpointer.h"

#include <sqlite3.h>

#include <utility>

namespace engine::store {

namespace {
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kInterval = std::chrono::milliseconds(1000);
// The log's own header, and each frame's header before its page.
constexpr std::int64_t kLogHeaderBytes = 32;
constexpr std::int64_t kFrameHeaderBytes = 24;
}  // namespace

namespace {
sqlite3* connect(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_wal_autocheckpoint(db, 0);
    // A connection that has never read the database has not opened its log, and its checkpoints
    // quietly do nothing.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}
}  // namespace

std::unique_ptr<Checkpointer> Checkpointer::start(const std::string& path, int pageSize) {
    // An SQLite built without the log (the browser's: one thread, a rollback journal) has nothing
    // to copy, and may have no threads to copy it with.
    if (sqlite3_compileoption_used("OMIT_WAL")) return nullptr;
    sqlite3* db = connect(path);
    if (!db) return nullptr;
    sqlite3* holder = connect(path);
    if (!holder) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Checkpointer>(new Checkpointer(db, holder, pageSize));
}

Checkpointer::Checkpointer(sqlite3* db, sqlite3* holder, int pageSize)
    : db_(db), holder_(holder), frameBytes_(pageSize + kFrameHeaderBytes), thread_([this] { run(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    letGo();
    checkpoint();
    sqlite3_close(holder_);
    sqlite3_close(db_);
}

void Checkpointer::letGo() {
    if (holding_) sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr);
    holding_ = false;
}

// A reader that starts while the log has frames not yet copied takes a mark in it, and while it
// reads, no commit may start the log over; it reaches the log's current end, so the checkpoint
// right after it still copies everything.
void Checkpointer::round() {
    letGo();
    if (static_cast<std::int64_t>(logFrames_.load(std::memory_order_relaxed)) * frameBytes_ <
            kLogStartOverBytes &&
        sqlite3_exec(holder_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
        holding_ = true;
    checkpoint();
}

// The log starts again from its beginning only at a commit that finds all of it copied, which a
// checkpoint achieves only in a pause between commits. Sets in a tight loop leave no pause, so past
// the bound the committing call waits for one round.
void Checkpointer::committed(int logFrames) {
    logFrames_.store(logFrames, std::memory_order_relaxed);
    const std::int64_t logBytes = kLogHeaderBytes + logFrames * frameBytes_;
    if (logBytes < kLogBytesBound) {
        nextCatchUpBytes_ = kLogBytesBound;
    } else if (logBytes >= nextCatchUpBytes_) {
        // Should a reader elsewhere keep the log from restarting, the next wait comes only after as
        // much again, so that sets do not all wait in vain.
        nextCatchUpBytes_ = logBytes + kLogBytesBound;
        return catchUp();
    }
    if (pending_.fetch_add(1, std::memory_order_relaxed) + 1 == kCommitsPerCheckpoint) request();
}

void Checkpointer::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void Checkpointer::catchUp() {
    std::unique_lock lock(mutex_);
    // A round already under way may have started its copy before the last commit.
    const unsigned wanted = rounds_ + (copying_ ? 2 : 1);
    requested_ = true;
    wake_.notify_one();
    done_.wait_for(lock, kCatchUpTimeout, [&] { return rounds_ >= wanted || stopping_; });
}

void Checkpointer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, kInterval, [this] { return stopping_ || requested_; });
        if (stopping_) break;
        const bool asked = std::exchange(requested_, false);
        if (pending_.exchange(0, std::memory_order_relaxed) == 0 && !asked) continue;
        copying_ = true;
        lock.unlock();
        round();
        lock.lock();
        copying_ = false;
        ++rounds_;
        done_.notify_all();
    }
}

void Checkpointer::checkpoint() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace engine::store
