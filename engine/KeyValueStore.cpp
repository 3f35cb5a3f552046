#include "engine/KeyValueStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Another process committing to the same file holds the write lock for microseconds; waiting
// longer than this would mean something is badly wrong, and a frozen game is worse than a
// reported failed save.
constexpr int kGameBusyTimeoutMs = 250;
constexpr int kCheckpointBusyTimeoutMs = 2000;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(1000);
// A burst of sets wakes the checkpointer early so the log stays short: each commit of one value
// adds one page (about 4 KB) to the log.
constexpr unsigned kCommitsPerCheckpoint = 64;
// The most frames the log may hold before a commit waits for the checkpointer (see
// Checkpointer::committed): with the game's page size, about 400 KB.
constexpr int kLogFramesBound = 96;
// How long a commit waits for it at most: a stuck disk must not freeze the game for good, and a
// busy one may take a while over its sync.
constexpr auto kCatchUpTimeout = std::chrono::milliseconds(500);
// The log is truncated back to this size when it restarts.
constexpr const char* kWalSizeLimit = "PRAGMA journal_size_limit = 524288";
// Used only when the checkpoint thread has no connection of its own: then the log must not grow
// without bound, so the game's connection checkpoints after this many pages as SQLite would.
constexpr int kFallbackAutoCheckpointPages = 64;
// The log's index (the -shm file) starts with its header, written twice, the second copy first;
// equal copies that also equal an earlier reading mean no commit has happened in between.
constexpr std::size_t kLogHeaderBytes = 48;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, value FROM kv";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// Anything in the file besides our one table means it belongs to someone else.
constexpr const char* kForeignObjects =
    "SELECT count(*) FROM sqlite_master WHERE name <> 'kv' AND name NOT LIKE 'sqlite_%'";
constexpr const char* kTableShape = "SELECT group_concat(name, ',') FROM pragma_table_info('kv')";

// A stored value: an integer, a real, or nothing usable (NULL, text, blob, a NaN).
using Value = std::variant<std::monostate, sqlite3_int64, double>;

// Why a connection could not be set up. `damaged` means the file itself is not a readable store
// (and so may be moved aside); otherwise the file may be fine and must be left where it is.
struct OpenError {
    bool damaged = false;
    std::string reason;
};

struct GameConnection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;

    GameConnection() = default;
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;
    GameConnection(GameConnection&& o) noexcept { *this = std::move(o); }
    GameConnection& operator=(GameConnection&& o) noexcept {
        std::swap(db, o.db);
        std::swap(select, o.select);
        std::swap(upsert, o.upsert);
        return *this;
    }
    ~GameConnection() { close(); }

    void close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        select = upsert = nullptr;
        db = nullptr;
    }
};

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

OpenError errorFrom(sqlite3* db, int rc) {
    return {isDamageCode(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

// Runs `sql` and returns the first column of its first row ("" when it returns no rows).
std::variant<std::string, OpenError> queryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return errorFrom(db, rc);
    std::string text;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        if (t) text = reinterpret_cast<const char*>(t);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return errorFrom(db, rc);
    return text;
}

Value columnValue(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(s, column);
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, column);
        default:
            return std::monostate{};
    }
}

// The file must hold nothing but our table, and the table must have our two columns; read before
// anything is written, so that a file of another program is never changed.
std::optional<OpenError> checkSchema(sqlite3* db) {
    auto foreign = queryText(db, kForeignObjects);
    if (auto* e = std::get_if<OpenError>(&foreign)) return *e;
    if (std::get<std::string>(foreign) != "0")
        return OpenError{true, "the file holds another program's data"};
    auto shape = queryText(db, kTableShape);
    if (auto* e = std::get_if<OpenError>(&shape)) return *e;
    if (const auto& columns = std::get<std::string>(shape); !columns.empty() && columns != "key,value")
        return OpenError{true, "the file's table has other columns (" + columns + ")"};
    return std::nullopt;
}

std::optional<OpenError> prepareStatements(GameConnection& c) {
    if (int rc = sqlite3_exec(c.db, kCreateTable, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return errorFrom(c.db, rc);
    // The table exists by now, so a failure here means it is not ours (a view of that name):
    // the file is a database but not a store we can read.
    for (auto [sql, stmt] : {std::pair{kSelect, &c.select}, std::pair{kUpsert, &c.upsert}}) {
        if (int rc = sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            rc != SQLITE_OK) {
            OpenError e = errorFrom(c.db, rc);
            e.damaged = e.damaged || (rc & 0xff) == SQLITE_ERROR;
            return e;
        }
    }
    return std::nullopt;
}

std::variant<GameConnection, OpenError> openFile(const std::string& path) {
    GameConnection c;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return errorFrom(c.db, rc);
    sqlite3_extended_result_codes(c.db, 1);
    // SQLite quietly opens a file it may not write as read-only; saving would then fail on
    // every set, so the caller opens it read-only on purpose instead.
    if (sqlite3_db_readonly(c.db, "main") == 1) return OpenError{false, "the file is read-only"};
    sqlite3_busy_timeout(c.db, kGameBusyTimeoutMs);

    // The first statement that reads the file; it fails with "file is not a database" on garbage.
    auto check = queryText(c.db, "PRAGMA quick_check(1)");
    if (auto* e = std::get_if<OpenError>(&check)) return *e;
    if (const auto& verdict = std::get<std::string>(check); verdict != "ok")
        return OpenError{true, "the file is damaged: " + verdict};
    if (auto e = checkSchema(c.db)) return *e;

    auto mode = queryText(c.db, "PRAGMA journal_mode = WAL");
    if (auto* e = std::get_if<OpenError>(&mode)) return *e;
    // An SQLite built without the log (the browser's) keeps its rollback journal, by design.
    if (std::get<std::string>(mode) != "wal" && !sqlite3_compileoption_used("OMIT_WAL"))
        return OpenError{false, "the folder does not allow a log file"};
    for (const char* sql : {"PRAGMA synchronous = NORMAL", kWalSizeLimit}) {
        if (rc = sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return errorFrom(c.db, rc);
    }
    sqlite3_wal_autocheckpoint(c.db, 0);
    if (auto e = prepareStatements(c)) return *e;
    return c;
}

// Reads every value of a store that cannot be written. Without write access to the folder a
// store in WAL mode can still be read as an immutable file (its last checkpointed state).
std::optional<std::map<std::string, Value>> readAll(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = "file:";
        for (char ch : fs::absolute(path, ec).string()) {
            if (ch == '?' || ch == '#' || ch == '%') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
                uri += hex;
            } else {
                uri += ch;
            }
        }
        uri += query;
        std::optional<std::map<std::string, Value>> values;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, kGameBusyTimeoutMs);
            sqlite3_stmt* s = nullptr;
            if (!checkSchema(db) && sqlite3_prepare_v2(db, kSelectAll, -1, &s, nullptr) == SQLITE_OK) {
                std::map<std::string, Value> rows;
                int rc;
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                    const char* key = static_cast<const char*>(sqlite3_column_blob(s, 0));
                    rows[std::string(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)))] =
                        columnValue(s, 1);
                }
                if (rc == SQLITE_DONE) values = std::move(rows);
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        if (values) return values;
    }
    return std::nullopt;
}

// Looks at the file before SQLite does. SQLite deletes a -wal it finds beside a file it cannot use,
// so a file that is plainly not a database must be moved aside, companions and all, before SQLite
// ever opens it.
std::optional<OpenError> plainlyNotAStore(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;  // absent, or not a file: SQLite's open reports it
    if (size == 0) {
        const auto logSize = fs::file_size(path + "-wal", ec);
        if (!ec && logSize > 0) return OpenError{true, "the file is empty but its -wal log is not"};
        return std::nullopt;  // a new store
    }
    char header[sizeof kMagic] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t got = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (got == sizeof header && std::equal(header, header + sizeof header, kMagic)) return std::nullopt;
        return OpenError{true, "file is not a database"};
    }
    return std::nullopt;  // unreadable: SQLite's open reports why
}

std::string asideName(const std::string& path) {
    const std::string base = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string candidate = base;
    std::error_code ec;
    for (int n = 1; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

// Copies the log into the main file from its own thread and connection, so that no commit on the
// game's connection ever runs a checkpoint. Passive checkpoints never wait for (or block) the
// writer, and never call the busy handler.
class Checkpointer {
public:
    static std::unique_ptr<Checkpointer> start(const std::string& path) {
        // An SQLite built without the log (the browser's: one thread, a rollback journal) has
        // nothing to copy, and may have no threads to copy it with.
        if (sqlite3_compileoption_used("OMIT_WAL")) return nullptr;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, kCheckpointBusyTimeoutMs);
        sqlite3_wal_autocheckpoint(db, 0);
        // A connection that has never read the database has not opened its log, and its
        // checkpoints quietly do nothing.
        if (std::holds_alternative<OpenError>(queryText(db, "SELECT count(*) FROM sqlite_master"))) {
            sqlite3_close(db);
            return nullptr;
        }
        return std::unique_ptr<Checkpointer>(new Checkpointer(db));
    }

    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        checkpoint();
        sqlite3_close(db_);
    }

    // Called on the game's thread after every commit with the number of frames in the log; cheap
    // unless it wakes the thread. The log starts again from its beginning only at a commit that
    // finds all of it copied, which a checkpoint achieves only in a pause between commits. Sets
    // in a tight loop leave no pause, so past a bound the committing call waits for one round of
    // the checkpointer: the one case where a set takes about a millisecond, and the game's few
    // sets a second never reach it.
    void committed(int logFrames) {
        if (logFrames < kLogFramesBound) {
            nextCatchUp_ = kLogFramesBound;
        } else if (logFrames >= nextCatchUp_) {
            // Should a reader elsewhere keep the log from restarting, the next wait comes only
            // after as many frames again, so that sets do not all wait in vain.
            nextCatchUp_ = logFrames + kLogFramesBound;
            return catchUp();
        }
        if (pending_.fetch_add(1, std::memory_order_relaxed) + 1 == kCommitsPerCheckpoint) request();
    }

    void request() {
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

private:
    explicit Checkpointer(sqlite3* db) : db_(db), thread_([this] { run(); }) {}

    void catchUp() {
        std::unique_lock lock(mutex_);
        // A round already under way may have started its copy before the last commit.
        const unsigned wanted = rounds_ + (copying_ ? 2 : 1);
        requested_ = true;
        wake_.notify_one();
        done_.wait_for(lock, kCatchUpTimeout, [&] { return rounds_ >= wanted || stopping_; });
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, kCheckpointInterval, [this] { return stopping_ || requested_; });
            if (stopping_) break;
            const bool asked = std::exchange(requested_, false);
            if (pending_.exchange(0, std::memory_order_relaxed) == 0 && !asked) continue;
            copying_ = true;
            lock.unlock();
            checkpoint();
            lock.lock();
            copying_ = false;
            ++rounds_;
            done_.notify_all();
        }
    }

    void checkpoint() {
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    bool requested_ = false;
    bool copying_ = false;
    unsigned rounds_ = 0;
    std::atomic<unsigned> pending_{0};
    int nextCatchUp_ = kLogFramesBound;  // the game's thread only
    std::thread thread_;                 // last: starts once everything above is ready
};

struct KeyValueStore::Impl {
    std::string path;
    Options options;
    State state = State::Saving;
    std::string message;
    GameConnection conn;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* syncFull = nullptr;
    sqlite3_stmt* syncNormal = nullptr;
    std::unique_ptr<Checkpointer> checkpointer;
    int logFrames = 0;  // in the log after the last commit, as SQLite reports it
    int lockFd = -1;
    bool createdLock = false;  // so that a refused file leaves nothing new beside it

    // Values set this session that the file does not hold: everything when the store is not
    // persistent, else what a failed commit left over (written again at the next commit).
    std::map<std::string, Value, std::less<>> unsaved;
    // The sets of the open Batch, committed when it ends.
    std::map<std::string, Value, std::less<>> batched;
    int batchDepth = 0;
    bool batchFullSync = false;
    bool writeFailing = false;
    bool readFailureReported = false;
    bool writeFailureReported = false;
    unsigned announced = 0;  // bit per Problem already handed to the game
    std::function<void()> afterWrite;

    // Values read from the file, kept while no connection has committed since they were read.
    // The game reads some keys many times a frame, and each read of the file is a transaction
    // with two lock calls into the kernel.
    std::map<std::string, std::optional<Value>, std::less<>> readCache;
    // The log's index header as it was just before the cached values were read; any commit by
    // any connection, in this process or another, rewrites it.
    unsigned char cachedHeader[kLogHeaderBytes] = {};
    bool cacheValid = false;
    sqlite3_file* indexedFile = nullptr;  // the file, when its log has an index to read

    ~Impl();
    void open();
    void openFallback(const std::string& what, const std::string& reason);
    void refuse(State why, const std::string& what);
    bool takeLock();
    void prepareTransactions();
    void report(bool& once, const char* what, int rc);

    void write(const std::string& key, Value value);
    bool upsert(const std::string& key, const Value& value);
    bool step(sqlite3_stmt* s);
    // Writes everything in `unsaved` in one transaction; true when it is all on file.
    bool commitUnsaved(bool fullSync);
    void endBatch();
    std::optional<Value> lookup(const std::string& key);
    bool readLogHeader(unsigned char (&header)[kLogHeaderBytes]);
    void forgetReads() {
        cacheValid = false;
        readCache.clear();
    }
    void hook() {
        if (afterWrite) afterWrite();
    }
};

KeyValueStore::Impl::~Impl() {
    checkpointer.reset();  // its last passive checkpoint runs before the game's connection closes
    for (sqlite3_stmt* s : {begin, commit, rollback, syncFull, syncNormal}) sqlite3_finalize(s);
    conn.close();
    if (lockFd >= 0) ::close(lockFd);  // after SQLite is done with the file
}

bool KeyValueStore::Impl::takeLock() {
    const std::string lockPath = path + ".lock";
    lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    createdLock = lockFd >= 0;
    if (lockFd < 0) lockFd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (lockFd < 0) lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    // Where no lock file can be made, nothing can be saved there either, so there is nothing
    // to share.
    if (lockFd < 0) return true;
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    const int error = errno;
    ::close(lockFd);
    lockFd = -1;
    return error != EWOULDBLOCK;
}

void KeyValueStore::Impl::open() {
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty())
        fs::create_directories(parent, ec);
    const std::string start = "quorvel: the saved progress at " + path;
    if (options.exclusive && !takeLock())
        return refuse(State::InUse, start + " is in use by another copy of the program");

    auto first = [&]() -> std::variant<GameConnection, OpenError> {
        if (auto e = plainlyNotAStore(path)) return *e;
        return openFile(path);
    }();
    if (auto* c = std::get_if<GameConnection>(&first)) {
        conn = std::move(*c);
    } else {
        // SQLite has closed the file again (if it ever opened it), so it can be moved.
        const OpenError error = std::get<OpenError>(first);
        if (!error.damaged) return openFallback(start, error.reason);
        if (options.refuseDamaged)
            return refuse(State::Refused, start + " is not a saved progress file (" + error.reason +
                                              "); it was left untouched");

        const std::string aside = asideName(path);
        if (fs::rename(path, aside, ec); ec)
            return openFallback(start, error.reason + ", and it could not be moved aside: " + ec.message());
        // The companions go with it under matching names, so the set can still be opened as one.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ignored;
            if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
        }
        const std::string moved =
            start + " could not be read (" + error.reason + "); it was moved to " + aside;
        auto fresh = openFile(path);
        if (auto* e = std::get_if<OpenError>(&fresh)) {
            state = State::InMemory;
            message = moved + ", but a fresh store could not be started (" + e->reason +
                      "); progress is kept in memory and lost when the game ends";
            return;
        }
        conn = std::move(std::get<GameConnection>(fresh));
        state = State::MovedAside;
        message = moved + " and a fresh store was started";
    }
    prepareTransactions();
    if (sqlite3_file* file = nullptr;
        !sqlite3_compileoption_used("OMIT_WAL") &&
        sqlite3_file_control(conn.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
        file->pMethods && file->pMethods->iVersion >= 2 && file->pMethods->xShmMap &&
        file->pMethods->xShmBarrier)
        indexedFile = file;
    checkpointer = Checkpointer::start(path);
    if (checkpointer) {
        sqlite3_wal_hook(
            conn.db,
            [](void* self, sqlite3*, const char*, int logFrames) {
                static_cast<Impl*>(self)->logFrames = logFrames;
                return SQLITE_OK;
            },
            this);
    } else {
        sqlite3_wal_autocheckpoint(conn.db, kFallbackAutoCheckpointPages);
    }
}

void KeyValueStore::Impl::openFallback(const std::string& start, const std::string& reason) {
    conn = GameConnection{};
    if (auto values = readAll(path)) {
        state = State::ReadOnly;
        unsaved.insert(values->begin(), values->end());
        message = start + " cannot be written (" + reason +
                  "); its values are shown, and changes are kept in memory until the game ends";
    } else {
        state = State::InMemory;
        message = start + " could not be opened (" + reason +
                  "); progress is kept in memory and lost when the game ends";
    }
}

void KeyValueStore::Impl::refuse(State why, const std::string& what) {
    conn = GameConnection{};
    if (why == State::Refused && createdLock) {
        ::unlink((path + ".lock").c_str());
        ::close(lockFd);
        lockFd = -1;
    }
    state = why;
    message = what;
}

void KeyValueStore::Impl::prepareTransactions() {
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"BEGIN IMMEDIATE", &begin},
        {"COMMIT", &commit},
        {"ROLLBACK", &rollback},
        {"PRAGMA synchronous = FULL", &syncFull},
        {"PRAGMA synchronous = NORMAL", &syncNormal}};
    for (auto [sql, stmt] : statements)
        sqlite3_prepare_v3(conn.db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
}

void KeyValueStore::Impl::report(bool& once, const char* what, int rc) {
    if (once) return;
    once = true;
    std::fprintf(stderr,
                 "quorvel: could not %s the saved progress at %s (%s); the values are kept in memory and "
                 "saving is tried again at every change\n",
                 what, path.c_str(), conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc));
}

bool KeyValueStore::Impl::step(sqlite3_stmt* s) {
    if (!s) return false;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool KeyValueStore::Impl::upsert(const std::string& key, const Value& value) {
    sqlite3_stmt* s = conn.upsert;
    // SQLITE_STATIC: the key outlives the statement's use, which ends with the reset below.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (auto* i = std::get_if<sqlite3_int64>(&value)) {
        sqlite3_bind_int64(s, 2, *i);
    } else if (auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_double(s, 2, *d);  // a NaN is stored as NULL
    } else {
        sqlite3_bind_null(s, 2);
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
        report(writeFailureReported, "save to", rc);
        return false;
    }
    return true;
}

bool KeyValueStore::Impl::commitUnsaved(bool fullSync) {
    forgetReads();
    if (fullSync) step(syncFull);
    bool ok = step(begin);
    for (auto it = unsaved.begin(); ok && it != unsaved.end(); ++it) ok = upsert(it->first, it->second);
    ok = ok && step(commit);
    if (!ok && sqlite3_get_autocommit(conn.db) == 0) step(rollback);
    if (fullSync) step(syncNormal);
    if (!ok) {
        report(writeFailureReported, "save to", SQLITE_ERROR);
        writeFailing = true;
        return false;
    }
    unsaved.clear();
    writeFailing = false;
    if (checkpointer) checkpointer->committed(logFrames);
    return true;
}

void KeyValueStore::Impl::write(const std::string& key, Value value) {
    if (batchDepth > 0) {
        batched[key] = value;
    } else if (!conn.upsert) {
        unsaved[key] = value;
    } else if (unsaved.empty()) {
        // The common case: one value, committed on its own.
        forgetReads();
        if (upsert(key, value)) {
            writeFailing = false;
            if (checkpointer) checkpointer->committed(logFrames);
        } else {
            unsaved[key] = value;
            writeFailing = true;
        }
    } else {
        unsaved[key] = value;
        commitUnsaved(false);
    }
    hook();
}

void KeyValueStore::Impl::endBatch() {
    if (--batchDepth > 0) return;
    for (auto& [key, value] : batched) unsaved[key] = value;
    batched.clear();
    if (conn.upsert && !unsaved.empty()) commitUnsaved(batchFullSync);
    batchFullSync = false;
    hook();
}

std::optional<Value> KeyValueStore::Impl::lookup(const std::string& key) {
    if (auto it = batched.find(key); it != batched.end()) return it->second;
    if (auto it = unsaved.find(key); it != unsaved.end()) return it->second;
    if (!conn.select) return std::nullopt;
    unsigned char header[kLogHeaderBytes];
    const bool headerRead = readLogHeader(header);
    if (headerRead && cacheValid && std::memcmp(header, cachedHeader, kLogHeaderBytes) == 0) {
        if (auto it = readCache.find(key); it != readCache.end()) return it->second;
    } else {
        forgetReads();
        if (headerRead) {
            std::memcpy(cachedHeader, header, kLogHeaderBytes);
            cacheValid = true;
        }
    }
    sqlite3_stmt* s = conn.select;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    std::optional<Value> found;
    if (rc == SQLITE_ROW) {
        found = columnValue(s, 0);
    } else if (rc != SQLITE_DONE) {
        report(readFailureReported, "read", rc);
    }
    // A statement left un-reset holds a read transaction, which would keep checkpoints from
    // ever finishing and the log from restarting.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (cacheValid && (rc == SQLITE_ROW || rc == SQLITE_DONE)) readCache.emplace(key, found);
    return found;
}

// Reads the header from SQLite's own mapping of the index (a second descriptor of the file would
// drop SQLite's locks on it when closed). False when there is no index to read: a store without
// the log, or one whose index is not mapped; nothing is then cached.
bool KeyValueStore::Impl::readLogHeader(unsigned char (&header)[kLogHeaderBytes]) {
    sqlite3_file* file = indexedFile;
    if (!file) return false;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region) return false;
    const auto* copies = static_cast<const volatile unsigned char*>(region);
    unsigned char second[kLogHeaderBytes];
    for (std::size_t i = 0; i < kLogHeaderBytes; ++i) header[i] = copies[i];
    file->pMethods->xShmBarrier(file);
    for (std::size_t i = 0; i < kLogHeaderBytes; ++i) second[i] = copies[kLogHeaderBytes + i];
    // Byte 12 is the header's "initialised" flag: an index being rebuilt says nothing.
    return header[12] != 0 && std::memcmp(header, second, kLogHeaderBytes) == 0;
}

KeyValueStore::KeyValueStore(const std::string& path, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->options = options;
    impl_->open();
    const bool callerReports = impl_->state == State::Refused || impl_->state == State::InUse;
    if (!impl_->message.empty() && !callerReports) std::fprintf(stderr, "%s\n", impl_->message.c_str());
}

KeyValueStore::~KeyValueStore() {
    if (impl_->conn.upsert && !impl_->unsaved.empty()) impl_->commitUnsaved(true);
}

std::string KeyValueStore::defaultPath() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        base = home ? fs::path(home) / ".local" / "share" : fs::path(".");
    }
    return (base / "quorvel" / "progress.db").string();
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    const std::optional<Value> v = impl_->lookup(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<sqlite3_int64>(&*v)) return *i != 0;
    if (auto* d = std::get_if<double>(&*v)) return *d != 0.0;
    return defaultValue;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    const std::optional<Value> v = impl_->lookup(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<sqlite3_int64>(&*v))
        return *i > INT_MAX ? INT_MAX : *i < INT_MIN ? INT_MIN : static_cast<int>(*i);
    if (auto* d = std::get_if<double>(&*v)) {
        if (std::isnan(*d)) return defaultValue;
        return *d >= static_cast<double>(INT_MAX)   ? INT_MAX
               : *d <= static_cast<double>(INT_MIN) ? INT_MIN
                                                    : static_cast<int>(*d);
    }
    return defaultValue;
}

float KeyValueStore::getFloat(const std::string& key, float defaultValue) const {
    const std::optional<Value> v = impl_->lookup(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<sqlite3_int64>(&*v)) return static_cast<float>(*i);
    if (auto* d = std::get_if<double>(&*v)) return std::isnan(*d) ? defaultValue : static_cast<float>(*d);
    return defaultValue;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    impl_->write(key, sqlite3_int64{value ? 1 : 0});
}

void KeyValueStore::setInt(const std::string& key, int value) { impl_->write(key, sqlite3_int64{value}); }

void KeyValueStore::setFloat(const std::string& key, float value) {
    // The file cannot hold a NaN as a number; kept in memory it must read the same way.
    if (std::isnan(value)) return impl_->write(key, std::monostate{});
    impl_->write(key, static_cast<double>(value));
}

void KeyValueStore::flush() {}

KeyValueStore::Batch::Batch(KeyValueStore& store, Sync sync) : store_(store) {
    ++store_.impl_->batchDepth;
    store_.impl_->batchFullSync = store_.impl_->batchFullSync || sync == Sync::Full;
}
KeyValueStore::Batch::~Batch() { store_.impl_->endBatch(); }

const std::string& KeyValueStore::path() const { return impl_->path; }
const std::string& KeyValueStore::recoveryMessage() const { return impl_->message; }
KeyValueStore::State KeyValueStore::state() const { return impl_->state; }
bool KeyValueStore::persistent() const {
    return impl_->state == State::Saving || impl_->state == State::MovedAside;
}

KeyValueStore::Problem KeyValueStore::problem() const {
    if (impl_->writeFailing) return Problem::WriteFailed;
    switch (impl_->state) {
        case State::Saving:
            return Problem::None;
        case State::MovedAside:
            return Problem::MovedAside;
        case State::ReadOnly:
            return Problem::ReadOnly;
        default:
            return Problem::InMemory;
    }
}

KeyValueStore::Problem KeyValueStore::takeUnannouncedProblem() {
    const Problem p = problem();
    const unsigned bit = 1u << static_cast<unsigned>(p);
    if (p == Problem::None || (impl_->announced & bit)) return Problem::None;
    impl_->announced |= bit;
    return p;
}

void KeyValueStore::setAfterWriteHook(std::function<void()> hook) { impl_->afterWrite = std::move(hook); }

}  // namespace engine
