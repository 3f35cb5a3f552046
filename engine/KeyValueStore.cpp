#include "engine/KeyValueStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
// A burst of sets wakes the checkpointer early so the log stays short.
constexpr unsigned kCommitsPerCheckpoint = 256;
// The log is truncated back to this size when it restarts, should it ever grow large.
constexpr const char* kWalSizeLimit = "PRAGMA journal_size_limit = 4194304";
// Used only when the checkpoint thread has no connection of its own: then the log must not grow
// without bound, so the game's connection checkpoints after this many pages as SQLite would.
constexpr int kFallbackAutoCheckpointPages = 1000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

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

std::optional<OpenError> prepareStatements(GameConnection& c) {
    if (int rc = sqlite3_exec(c.db, kCreateTable, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return errorFrom(c.db, rc);
    // The table exists by now, so a failure here means it is not ours (other columns, a view):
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
    // every set, so treat it as unusable right away.
    if (sqlite3_db_readonly(c.db, "main") == 1) return OpenError{false, "the file is read-only"};
    sqlite3_busy_timeout(c.db, kGameBusyTimeoutMs);

    // The first statement that reads the file; it fails with "file is not a database" on garbage.
    auto mode = queryText(c.db, "PRAGMA journal_mode = WAL");
    if (auto* e = std::get_if<OpenError>(&mode)) return *e;
    for (const char* sql : {"PRAGMA synchronous = NORMAL", kWalSizeLimit}) {
        if (rc = sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return errorFrom(c.db, rc);
    }
    sqlite3_wal_autocheckpoint(c.db, 0);

    auto check = queryText(c.db, "PRAGMA quick_check(1)");
    if (auto* e = std::get_if<OpenError>(&check)) return *e;
    if (const auto& verdict = std::get<std::string>(check); verdict != "ok")
        return OpenError{true, "the file is damaged: " + verdict};

    if (auto e = prepareStatements(c)) return *e;
    return c;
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
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, kCheckpointBusyTimeoutMs);
        sqlite3_wal_autocheckpoint(db, 0);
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

    // Called on the game's thread after every commit; cheap unless it wakes the thread.
    void committed() {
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

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, kCheckpointInterval, [this] { return stopping_ || requested_; });
            if (stopping_) break;
            const bool asked = std::exchange(requested_, false);
            if (pending_.exchange(0, std::memory_order_relaxed) == 0 && !asked) continue;
            lock.unlock();
            checkpoint();
            lock.lock();
        }
    }

    void checkpoint() {
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    sqlite3* db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool requested_ = false;
    std::atomic<unsigned> pending_{0};
    std::thread thread_;  // last: starts once everything above is ready
};

struct KeyValueStore::Impl {
    std::string path;
    std::string message;
    bool persistent = false;
    GameConnection conn;
    std::unique_ptr<Checkpointer> checkpointer;
    bool readFailureReported = false;
    bool writeFailureReported = false;

    void open();
    // `what` says why, as the opening of the message.
    void openInMemory(const std::string& what);
    void report(bool& once, const char* what, int rc);

    template <class Bind>
    void write(const std::string& key, Bind bindValue);
    // Steps the lookup of `key` and hands the row's value to `read`; returns false when there is
    // no row.
    template <class Read>
    bool lookup(const std::string& key, Read read);
};

void KeyValueStore::Impl::open() {
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty())
        fs::create_directories(parent, ec);

    auto first = [&]() -> std::variant<GameConnection, OpenError> {
        if (auto e = plainlyNotAStore(path)) return *e;
        return openFile(path);
    }();
    if (auto* c = std::get_if<GameConnection>(&first)) {
        conn = std::move(*c);
    } else {
        // SQLite has closed the file again (if it ever opened it), so it can be moved.
        const OpenError error = std::get<OpenError>(first);
        const std::string start = "quorvel: the saved progress at " + path;
        if (!error.damaged) return openInMemory(start + " could not be opened (" + error.reason + ")");

        const std::string aside = asideName(path);
        if (fs::rename(path, aside, ec); ec)
            return openInMemory(start + " could not be read (" + error.reason + ") nor moved aside (" +
                                ec.message() + ")");
        // The companions go with it under matching names, so the set can still be opened as one.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ignored;
            if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
        }
        const std::string moved =
            start + " could not be read (" + error.reason + "); it was moved to " + aside;
        auto fresh = openFile(path);
        if (auto* e = std::get_if<OpenError>(&fresh))
            return openInMemory(moved + ", but a fresh store could not be started (" + e->reason + ")");
        conn = std::move(std::get<GameConnection>(fresh));
        message = moved + " and a fresh store was started";
    }
    persistent = true;
    checkpointer = Checkpointer::start(path);
    if (!checkpointer) sqlite3_wal_autocheckpoint(conn.db, kFallbackAutoCheckpointPages);
}

void KeyValueStore::Impl::openInMemory(const std::string& what) {
    persistent = false;
    message = what + "; progress is kept in memory and lost when the game ends";
    conn = GameConnection{};
    sqlite3_open_v2(":memory:", &conn.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (auto e = prepareStatements(conn)) {
        // Only an out-of-memory process gets here; gets then return their defaults.
        message += " (" + e->reason + ")";
        conn = GameConnection{};
    }
}

void KeyValueStore::Impl::report(bool& once, const char* what, int rc) {
    if (once) return;
    once = true;
    std::fprintf(stderr, "quorvel: could not %s the saved progress at %s (%s)\n", what, path.c_str(),
                 conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc));
}

template <class Bind>
void KeyValueStore::Impl::write(const std::string& key, Bind bindValue) {
    if (!conn.upsert) return;
    sqlite3_stmt* s = conn.upsert;
    // SQLITE_STATIC: the key outlives the statement's use, which ends with the reset below.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bindValue(s);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) return report(writeFailureReported, "save to", rc);
    if (checkpointer) checkpointer->committed();
}

template <class Read>
bool KeyValueStore::Impl::lookup(const std::string& key, Read read) {
    if (!conn.select) return false;
    sqlite3_stmt* s = conn.select;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    bool found = false;
    if (rc == SQLITE_ROW) {
        found = read(s);
    } else if (rc != SQLITE_DONE) {
        report(readFailureReported, "read", rc);
    }
    // A statement left un-reset holds a read transaction, which would keep checkpoints from
    // ever finishing and the log from restarting.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return found;
}

KeyValueStore::KeyValueStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->open();
    if (!impl_->message.empty()) std::fprintf(stderr, "%s\n", impl_->message.c_str());
}

KeyValueStore::~KeyValueStore() {
    // The checkpointer's last passive checkpoint runs before the game's connection closes.
    impl_->checkpointer.reset();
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
    bool value = defaultValue;
    impl_->lookup(key, [&](sqlite3_stmt* s) {
        switch (sqlite3_column_type(s, 0)) {
            case SQLITE_INTEGER:
                value = sqlite3_column_int64(s, 0) != 0;
                return true;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(s, 0) != 0.0;
                return true;
            default:
                return false;
        }
    });
    return value;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    int value = defaultValue;
    impl_->lookup(key, [&](sqlite3_stmt* s) {
        switch (sqlite3_column_type(s, 0)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(s, 0);
                value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
                return true;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(s, 0);
                value = d >= static_cast<double>(INT_MAX)   ? INT_MAX
                        : d <= static_cast<double>(INT_MIN) ? INT_MIN
                                                            : static_cast<int>(d);
                return true;
            }
            default:
                return false;
        }
    });
    return value;
}

float KeyValueStore::getFloat(const std::string& key, float defaultValue) const {
    float value = defaultValue;
    impl_->lookup(key, [&](sqlite3_stmt* s) {
        switch (sqlite3_column_type(s, 0)) {
            case SQLITE_INTEGER:
                value = static_cast<float>(sqlite3_column_int64(s, 0));
                return true;
            case SQLITE_FLOAT:
                value = static_cast<float>(sqlite3_column_double(s, 0));
                return true;
            default:
                return false;
        }
    });
    return value;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    impl_->write(key, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value ? 1 : 0); });
}

void KeyValueStore::setInt(const std::string& key, int value) {
    impl_->write(key, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, value); });
}

void KeyValueStore::setFloat(const std::string& key, float value) {
    impl_->write(key, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, static_cast<double>(value)); });
}

void KeyValueStore::flush() {
    if (impl_->checkpointer) impl_->checkpointer->request();
}

const std::string& KeyValueStore::path() const { return impl_->path; }
const std::string& KeyValueStore::recoveryMessage() const { return impl_->message; }
bool KeyValueStore::persistent() const { return impl_->persistent; }

}  // namespace engine
