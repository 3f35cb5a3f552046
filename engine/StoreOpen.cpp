#include "engine/StoreOpen.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace engine::store {

namespace fs = std::filesystem;
using State = KeyValueStore::State;

namespace {

// Another process committing to the same file holds the write lock for microseconds, and the
// store's own checkpoint thread for a millisecond or two when it starts the log over; waiting
// longer than this would mean something is badly wrong, and a frozen game is worse than a
// reported failed save.
constexpr int kBusyTimeoutMs = 250;
// SQLite's own busy wait sleeps a whole millisecond at its first try; the lock is usually free
// again well before that.
constexpr int kBusyRetryMicros = 50;

int waitBriefly(void*, int tries) {
    if (tries * kBusyRetryMicros >= kBusyTimeoutMs * 1000) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(kBusyRetryMicros));
    return 1;
}
// A copy of the game that was just killed keeps its lock until the kernel has torn it down,
// which on a busy machine takes a good part of a second.
constexpr auto kLockWait = std::chrono::milliseconds(1000);
constexpr auto kLockRetry = std::chrono::milliseconds(10);
// A saved progress file holds a few dozen keys; one far larger belongs to someone else, and
// copying it to check it would stall the launch.
constexpr std::uintmax_t kLargestStoreBytes = 64u << 20;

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

// Why a connection could not be set up. `damaged` means the file itself is not a readable store
// (and so may be moved aside); otherwise the file may be fine and must be left where it is.
struct OpenError {
    bool damaged = false;
    std::string reason;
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

// The file must hold nothing but our table, and the table must have our two columns.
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

std::optional<OpenError> prepare(sqlite3* db, const char* sql, sqlite3_stmt** stmt) {
    if (int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr); rc != SQLITE_OK) {
        OpenError e = errorFrom(db, rc);
        // The table exists by now, so a failure here means it is not ours (a view of that name):
        // the file is a database but not a store we can read.
        e.damaged = e.damaged || (rc & 0xff) == SQLITE_ERROR;
        return e;
    }
    return std::nullopt;
}

// Sets up the game's connection to the file at `path`: checks it, switches it to the log and
// prepares the statements. Used on the private copy first, so a file that fails is never changed.
std::variant<Connection, OpenError> connect(const std::string& path) {
    Connection c;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return errorFrom(c.db, rc);
    sqlite3_extended_result_codes(c.db, 1);
    // SQLite quietly opens a file it may not write as read-only; saving would then fail on
    // every set, so the caller shows it read-only on purpose instead.
    if (sqlite3_db_readonly(c.db, "main") == 1) return OpenError{false, "the file is read-only"};
    sqlite3_busy_handler(c.db, waitBriefly, nullptr);

    // The first statement that reads the file; it fails with "file is not a database" on garbage.
    auto check = queryText(c.db, "PRAGMA quick_check(1)");
    if (auto* e = std::get_if<OpenError>(&check)) return *e;
    if (const auto& verdict = std::get<std::string>(check); verdict != "ok")
        return OpenError{true, "the file is damaged: " + verdict};
    if (auto e = checkSchema(c.db)) return *e;

    auto mode = queryText(c.db, "PRAGMA journal_mode = WAL");
    if (auto* e = std::get_if<OpenError>(&mode)) return *e;
    // An SQLite built without the log (the browser's) keeps its rollback journal, by design.
    const bool withoutLog = sqlite3_compileoption_used("OMIT_WAL") != 0;
    if (std::get<std::string>(mode) != "wal" && !withoutLog)
        return OpenError{false, "the folder does not allow a log file"};
    // That build's file lives in the page's memory, and its durable copy is taken between commits,
    // never during one: a journal on that file system guards against nothing a journal in memory
    // does not (a failed commit still rolls back), and costs every commit a file made, written,
    // synced and deleted through the page's file system.
    if (withoutLog) {
        auto memory = queryText(c.db, "PRAGMA journal_mode = MEMORY");
        if (auto* e = std::get_if<OpenError>(&memory)) return *e;
    }
    // The log file keeps its size when the log starts over (at most about 4 MB, see
    // StoreCheckpointer.h): truncating it would cost the commit that starts the log over another
    // millisecond or two, and the blocks found again cost the next commits nothing.
    for (const char* sql : {"PRAGMA synchronous = NORMAL"}) {
        if (rc = sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return errorFrom(c.db, rc);
    }
    sqlite3_wal_autocheckpoint(c.db, 0);
    if (rc = sqlite3_exec(c.db, kCreateTable, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return errorFrom(c.db, rc);
    const std::pair<const char*, sqlite3_stmt**> statements[] = {{kSelect, &c.select},
                                                                 {kUpsert, &c.upsert},
                                                                 {"BEGIN IMMEDIATE", &c.begin},
                                                                 {"COMMIT", &c.commit},
                                                                 {"ROLLBACK", &c.rollback}};
    for (auto [sql, stmt] : statements)
        if (auto e = prepare(c.db, sql, stmt)) return *e;
    if (auto size = queryText(c.db, "PRAGMA page_size"); auto* text = std::get_if<std::string>(&size))
        c.pageSize = std::max(512, std::atoi(text->c_str()));
    return c;
}

std::optional<Values> readAll(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, kSelectAll, -1, &s, nullptr) != SQLITE_OK) return std::nullopt;
    Values rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const char* key = static_cast<const char*>(sqlite3_column_blob(s, 0));
        rows[std::string(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)))] =
            columnValue(s, 1);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

std::string asideName(const std::string& path) {
    const std::string base = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string candidate = base;
    std::error_code ec;
    for (int n = 1; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

bool copyBytes(int from, const std::string& to) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    char buffer[65536];
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (::write(out, buffer, static_cast<size_t>(got)) != got) {
            ok = false;
            break;
        }
        at += got;
    }
    return ::close(out) == 0 && ok;
}

}  // namespace

// ---- one descriptor per file and process ----

struct Registry {
    struct Entry {
        int fd = -1;
        int users = 0;
        bool locked = false;  // by a store of this process
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    std::mutex mutex;
    pid_t owner = 0;
    std::map<Key, Entry> files;

    static Registry& get() {
        static Registry registry;
        return registry;
    }

    // Must hold `mutex`. A forked child's descriptors share their open file descriptions, and so
    // their flock locks, with the parent's: the child starts with descriptors of its own (and
    // leaves the inherited ones open, as their closing could drop its new connections' locks).
    void adopt() {
        if (owner == getpid()) return;
        owner = getpid();
        files.clear();
    }

    // Must hold `mutex`. A descriptor of a file that no longer has a name can be closed: no other
    // process can open the file any more, so no lock on it protects anything.
    void sweep() {
        for (auto it = files.begin(); it != files.end();) {
            struct stat st {};
            if (it->second.users == 0 && fstat(it->second.fd, &st) == 0 && st.st_nlink == 0) {
                ::close(it->second.fd);
                it = files.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The hold on the regular file at `path` (created empty when missing), or null with `error`.
    std::unique_ptr<FileHold> hold(const std::string& path, std::string& error) {
        std::lock_guard lock(mutex);
        adopt();
        sweep();
        for (int attempt = 0; attempt < 8; ++attempt) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) {
                if (!S_ISREG(st.st_mode)) {
                    error = "it is not a regular file";
                    return nullptr;
                }
                const Key key{st.st_dev, st.st_ino};
                if (auto it = files.find(key); it != files.end()) return use(key, it->second);
            } else if (errno != ENOENT) {
                error = std::strerror(errno);
                return nullptr;
            }
            // O_NONBLOCK: a FIFO put in the store's place must not hang the launch.
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT)
                fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
            if (fd < 0) {
                if (errno == EEXIST) continue;  // made by someone else meanwhile
                error = std::strerror(errno);
                return nullptr;
            }
            struct stat opened {};
            if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                ::close(fd);  // not a database file: no SQLite lock can be on it
                error = "it is not a regular file";
                return nullptr;
            }
            const Key key{opened.st_dev, opened.st_ino};
            // Renamed into place meanwhile, and already held: this second descriptor stays open,
            // as closing it would drop SQLite's locks on the file.
            if (auto it = files.find(key); it != files.end()) return use(key, it->second);
            Entry& e = files[key];
            e.fd = fd;
            return use(key, e);
        }
        error = "the file keeps changing";
        return nullptr;
    }

    std::unique_ptr<FileHold> use(const Key& key, Entry& e) {
        ++e.users;
        return std::unique_ptr<FileHold>(new FileHold(key.first, key.second, e.fd));
    }

    enum class Lock { Taken, Busy, Unsupported };
    Lock tryLock(FileHold& h) {
        std::lock_guard lock(mutex);
        Entry& e = files[{h.device_, h.inode_}];
        if (e.locked) return Lock::Busy;
        if (flock(h.fd_, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
        e.locked = h.locked_ = true;
        return Lock::Taken;
    }

    void release(FileHold& h) {
        std::lock_guard lock(mutex);
        if (owner != getpid()) return;  // a forked child dropping a hold it inherited
        auto it = files.find({h.device_, h.inode_});
        if (it == files.end()) return;
        if (h.locked_) {
            flock(h.fd_, LOCK_UN);
            it->second.locked = false;
        }
        --it->second.users;
    }
};

FileHold::~FileHold() { Registry::get().release(*this); }

namespace {

// Takes the lock on the file at `path`, waiting for a copy that is going away. Null with
// `busy` set when another store holds it; a hold without the lock where the file system has no
// locks at all (nothing could keep two copies apart there).
std::unique_ptr<FileHold> lockedHold(const std::string& path, bool& busy, std::string& error) {
    Registry& registry = Registry::get();
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        std::unique_ptr<FileHold> h = registry.hold(path, error);
        if (!h) return nullptr;
        switch (registry.tryLock(*h)) {
            case Registry::Lock::Unsupported:
                return h;
            case Registry::Lock::Taken: {
                // The copy that held it may have moved its file aside and started a fresh one
                // under the same name: the lock must be on the file the path names now.
                struct stat now {};
                struct stat held {};
                if (::stat(path.c_str(), &now) == 0 && fstat(h->fd(), &held) == 0 &&
                    now.st_dev == held.st_dev && now.st_ino == held.st_ino)
                    return h;
                break;
            }
            case Registry::Lock::Busy:
                break;
        }
        h.reset();
        if (std::chrono::steady_clock::now() >= deadline) {
            busy = true;
            return nullptr;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

// What is at the path, found without writing to it or to its companions.
struct Inspection {
    enum Kind {
        Fresh,      // an empty file without a log: a new store
        Store,      // passed every check on a private copy
        Unchecked,  // no private copy could be made; SQLite checks it in place
        NotAStore,  // not a readable store (reason)
    } kind = Unchecked;
    std::string reason;
    std::optional<Values> values;  // the store's latest values, from the copy
};

std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/store-check-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// The sizes and change times of the file and its log: a copy taken while another connection
// commits or checkpoints may mix two states, and must not be mistaken for damage.
struct Stamp {
    std::int64_t size = -1, changed = 0, logSize = -1, logChanged = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::string& path, const FileHold& hold) {
    Stamp s;
    struct stat st {};
    if (fstat(hold.fd(), &st) == 0)
        s.size = st.st_size, s.changed = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    if (::stat((path + "-wal").c_str(), &st) == 0)
        s.logSize = st.st_size, s.logChanged = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

Inspection inspectOnce(const std::string& path, const FileHold& hold) {
    struct stat st {};
    if (fstat(hold.fd(), &st) != 0) return {};
    std::error_code ec;
    const std::string log = path + "-wal";
    const auto logSize = fs::is_regular_file(log, ec) ? fs::file_size(log, ec) : 0;
    if (st.st_size == 0) {
        if (logSize > 0) return {Inspection::NotAStore, "the file is empty but its -wal log is not", {}};
        return {Inspection::Fresh, {}, {}};
    }
    if (static_cast<std::uintmax_t>(st.st_size) + logSize > kLargestStoreBytes)
        return {Inspection::NotAStore, "the file is far larger than saved progress", {}};
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
    char header[sizeof kMagic] = {};
    if (::pread(hold.fd(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        !std::equal(header, header + sizeof header, kMagic))
        return {Inspection::NotAStore, "file is not a database", {}};

    const std::string folder = temporaryFolder();
    if (folder.empty()) return {};
    Inspection found;
    const std::string copy = folder + "/progress.db";
    bool copied = copyBytes(hold.fd(), copy);
    // The log is read through a descriptor of its own: SQLite locks the database file and the
    // -shm, never the -wal, so closing this one drops nothing. The -shm is not needed: SQLite
    // rebuilds the index from the log.
    if (copied && logSize > 0) {
        const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        copied = fd >= 0 && copyBytes(fd, copy + "-wal");
        if (fd >= 0) ::close(fd);
    }
    if (copied) {
        auto c = connect(copy);
        if (auto* e = std::get_if<OpenError>(&c)) {
            found = e->damaged ? Inspection{Inspection::NotAStore, e->reason, {}} : Inspection{};
        } else {
            found.kind = Inspection::Store;
            found.values = readAll(std::get<Connection>(c).db);
        }
    }
    fs::remove_all(folder, ec);
    return found;
}

Inspection inspect(const std::string& path, const FileHold& hold) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Stamp before = stampOf(path, hold);
        Inspection found = inspectOnce(path, hold);
        if (found.kind != Inspection::NotAStore || stampOf(path, hold) == before) return found;
    }
    // Someone keeps writing it: SQLite itself is at work there, and checks it in place.
    return {};
}

}  // namespace

// ---- the connection ----

Connection& Connection::operator=(Connection&& o) noexcept {
    std::swap(db, o.db);
    std::swap(select, o.select);
    std::swap(upsert, o.upsert);
    std::swap(begin, o.begin);
    std::swap(commit, o.commit);
    std::swap(rollback, o.rollback);
    std::swap(pageSize, o.pageSize);
    return *this;
}

void Connection::close() {
    for (sqlite3_stmt** s : {&select, &upsert, &begin, &commit, &rollback}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close(db);
    db = nullptr;
}

Value columnValue(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(s, column)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, column);
        default:
            return std::monostate{};
    }
}

// ---- opening ----

Opened openStore(const std::string& path, const KeyValueStore::Options& options) {
    Opened out;
    std::error_code ec;
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty())
        fs::create_directories(parent, ec);
    const std::string start = "the saved progress at " + path;
    const std::string lost = "; progress is kept in memory and lost when the game ends";
    auto inMemory = [&](const std::string& what) {
        out = Opened{};
        out.state = State::InMemory;
        out.message = start + " " + what + lost;
        return std::move(out);
    };

    std::string error;
    bool busy = false;
    out.hold = options.exclusive ? lockedHold(path, busy, error) : Registry::get().hold(path, error);
    if (busy) {
        out.state = State::InUse;
        out.message = start + " is in use by another copy of the program";
        return out;
    }
    if (!out.hold) return inMemory("could not be opened (" + error + ")");

    Inspection found = inspect(path, *out.hold);
    if (found.kind != Inspection::NotAStore) {
        auto c = connect(path);
        if (auto* conn = std::get_if<Connection>(&c)) {
            out.connection = std::move(*conn);
            out.state = State::Saving;
            return out;
        }
        const OpenError e = std::get<OpenError>(c);
        if (!e.damaged) {
            if (found.kind == Inspection::Fresh || found.values) {
                out.state = State::ReadOnly;
                out.values = std::move(found.values).value_or(Values{});
                out.message = start + " cannot be written (" + e.reason +
                              "); its values are shown, and changes are kept in memory until the game ends";
                return out;
            }
            return inMemory("could not be opened (" + e.reason +
                            "), and its latest progress could not be read");
        }
        // Damage that only SQLite's own look in place could find.
        found = {Inspection::NotAStore, e.reason, {}};
    }

    if (options.refuseDamaged) {
        out.hold.reset();
        out.state = State::Refused;
        out.message = start + " is not a saved progress file (" + found.reason + "); it was left untouched";
        return out;
    }
    const std::string aside = asideName(path);
    if (fs::rename(path, aside, ec); ec)
        return inMemory("could not be read (" + found.reason + "), and it could not be moved aside (" +
                        ec.message() + ")");
    // The companions go with it under matching names, so the set can still be opened as one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::symlink_status(path + suffix, ignored).type() != fs::file_type::not_found)
            fs::rename(path + suffix, aside + suffix, ignored);
    }
    const std::string moved = start + " could not be read (" + found.reason + "); it was moved to " + aside;
    out.hold.reset();
    out.hold = options.exclusive ? lockedHold(path, busy, error) : Registry::get().hold(path, error);
    if (busy) {
        out.state = State::InUse;
        out.message = start + " is in use by another copy of the program";
        return out;
    }
    auto fresh = out.hold ? connect(path) : std::variant<Connection, OpenError>(OpenError{false, error});
    if (auto* e = std::get_if<OpenError>(&fresh)) {
        out = Opened{};
        out.state = State::InMemory;
        out.message = moved + ", but a fresh store could not be started (" + e->reason + ")" + lost;
        return out;
    }
    out.connection = std::move(std::get<Connection>(fresh));
    out.state = State::MovedAside;
    out.message = moved + " and a fresh store was started";
    return out;
}

}  // namespace engine::store
