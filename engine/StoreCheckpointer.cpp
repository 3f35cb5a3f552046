#include "engine/StoreCheckpointer.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "engine/Log.h"

namespace engine::store {

namespace {
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kInterval = std::chrono::milliseconds(1000);
// A long log waits to start over for a round in which no commit came while copying; the game's
// sets leave such a pause within milliseconds.
constexpr auto kRetryInterval = std::chrono::milliseconds(2);
constexpr int kMostRetries = 50;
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

bool rewriteUnchanged(sqlite3* db) {
    int version = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    const std::string rewrite = "PRAGMA user_version = " + std::to_string(version);
    return sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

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
    : db_(db), holder_(holder), frameBytes_(pageSize + kFrameHeaderBytes) {
    // The thread's own commit (the one that starts the log over) changes the log's length too.
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int logFrames) {
            static_cast<Checkpointer*>(self)->logFrames_.store(logFrames, std::memory_order_relaxed);
            return SQLITE_OK;
        },
        this);
    thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (syncedUpTo_.load() < syncWanted_) {
        syncLog();
        syncedUpTo_.store(syncWanted_);
    }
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
// right after it still copies everything. The thread lets go of it only inside its own write
// transaction, when the game's connection cannot commit: so the game's connection never starts
// the log over (nor syncs for it), the thread does.
bool Checkpointer::round() {
    letGo();
    if (sqlite3_exec(holder_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
        SQLITE_OK)
        holding_ = true;
    const auto logIsLong = [this] {
        return static_cast<std::int64_t>(logFrames_.load(std::memory_order_relaxed)) * frameBytes_ >=
               kLogStartOverBytes;
    };
    if (checkpoint() && logIsLong()) startLogOver();
    return logIsLong();
}

// A commit whose transaction began with the whole log copied starts it over, and pays for the new
// header's sync. This one rewrites a header value of the main file as it is (one page in the new
// log, nothing changed in the store). Its transaction takes the write lock before the reader lets
// go, so no commit of the game's comes between; one that came between the checkpoint and it
// leaves the log as it is (its frames are not copied yet), and the next round tries again. The
// game's commits meanwhile wait for the lock, about a millisecond.
void Checkpointer::startLogOver() {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    letGo();
    if (!rewriteUnchanged(db_) || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Syncing any descriptor of the log puts all of it on the disk: every commit in it, the game
// connection's included.
void Checkpointer::syncLog() {
    sqlite3_file* wal = nullptr;
    int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal);
    if (rc == SQLITE_OK && wal && wal->pMethods) rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
    if (rc == SQLITE_OK || syncFailureReported_) return;
    syncFailureReported_ = true;
    logFormatted(
        "could not sync the saved progress to the disk (%s); a power cut may lose the latest changes",
        sqlite3_errstr(rc));
}

std::uint64_t Checkpointer::syncSoon() {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        ticket = ++syncWanted_;
    }
    wake_.notify_one();
    return ticket;
}

bool Checkpointer::synced(std::uint64_t ticket) const { return syncedUpTo_.load() >= ticket; }

void Checkpointer::waitSynced(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return syncedUpTo_.load() >= ticket || stopping_; });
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
    bool retry = false;
    int retries = 0;  // in a row: a reader elsewhere may keep the copy from finishing for long
    while (!stopping_) {
        wake_.wait_for(lock, retry ? kRetryInterval : kInterval,
                       [this] { return stopping_ || requested_ || syncWanted_ > syncedUpTo_.load(); });
        if (stopping_) break;
        // A sync goes first: a scene is waiting to show what it saved.
        if (const std::uint64_t wanted = syncWanted_; wanted > syncedUpTo_.load()) {
            lock.unlock();
            syncLog();
            lock.lock();
            syncedUpTo_.store(wanted);
            done_.notify_all();
        }
        const bool asked = std::exchange(requested_, false) || retry;
        if (pending_.exchange(0, std::memory_order_relaxed) == 0 && !asked) continue;
        copying_ = true;
        lock.unlock();
        retry = round() && ++retries < kMostRetries;
        if (!retry) retries = 0;
        lock.lock();
        copying_ = false;
        ++rounds_;
        done_.notify_all();
    }
}

bool Checkpointer::checkpoint() {
    int inLog = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &inLog, &copied);
    return rc == SQLITE_OK && inLog > 0 && copied == inLog;
}

}  // namespace engine::store
