// Values, batches and the read cache. Opening and recovery are in StoreOpen.cpp, the checkpoint
// thread in StoreCheckpointer.cpp.
#include "engine/KeyValueStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "engine/Log.h"
#include "engine/StoreCheckpointer.h"
#include "engine/StoreOpen.h"

namespace engine {

namespace fs = std::filesystem;
using store::Value;

namespace {
// Used only when the checkpoint thread has no connection of its own: then the log must not grow
// without bound, so the game's connection checkpoints after this many pages as SQLite would.
constexpr int kFallbackAutoCheckpointPages = 64;
}  // namespace

struct KeyValueStore::Impl {
    std::string path;
    State state = State::Saving;
    std::string message;
    store::Connection conn;
    std::unique_ptr<store::FileHold> hold;  // after conn: released once SQLite is done with the file
    std::unique_ptr<store::Checkpointer> checkpointer;
    int logFrames = 0;             // in the log after the last commit, as SQLite reports it
    std::uint64_t syncTicket = 0;  // of the last commit that must survive a power cut

    // Values set this session that the file does not hold: everything when the store is not
    // persistent, else what a failed commit left over (written again at the next commit).
    store::Values unsaved;
    // The sets of the open Batch, committed when it ends.
    store::Values batched;
    int batchDepth = 0;
    bool batchFullSync = false;
    bool writeFailing = false;
    bool readFailureReported = false;
    bool writeFailureReported = false;
    unsigned announced = 0;  // bit per Problem already handed to the game
    std::function<void()> afterWrite;

    // A store holding the file's lock is its only writer, so what it read and wrote stays true
    // for its lifetime; a store without the lock reads the file every time. The game reads some
    // keys many times a frame, and each read of the file is a transaction with two lock calls
    // into the kernel.
    bool keepsReads = false;
    std::map<std::string, std::optional<Value>, std::less<>> known;

    ~Impl() {
        checkpointer.reset();  // its last passive checkpoint runs before the game's connection closes
        conn.close();
    }
    void report(bool& once, const char* what, int rc);
    void write(const std::string& key, Value value);
    bool upsert(const std::string& key, const Value& value);
    bool step(sqlite3_stmt* s);
    // Writes everything in `unsaved` in one transaction; true when it is all on file.
    bool commitUnsaved(bool fullSync);
    void endBatch();
    std::optional<Value> lookup(const std::string& key);
    void hook() {
        if (afterWrite) afterWrite();
    }
};

void KeyValueStore::Impl::report(bool& once, const char* what, int rc) {
    if (once) return;
    once = true;
    logFormatted(
        "could not %s the saved progress at %s (%s); the values are kept in memory and saving is "
        "tried again at every change",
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
    if (auto* i = std::get_if<std::int64_t>(&value)) {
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
    // The commit itself is all or nothing either way; the sync that makes it survive a power cut
    // is the checkpoint thread's, so that this thread never waits for the disk.
    const bool syncHere = fullSync && !checkpointer;
    // (Executed afresh: a prepared PRAGMA synchronous can keep the level it was prepared under.)
    if (syncHere) sqlite3_exec(conn.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    bool ok = step(conn.begin);
    for (auto it = unsaved.begin(); ok && it != unsaved.end(); ++it) ok = upsert(it->first, it->second);
    ok = ok && step(conn.commit);
    if (!ok && sqlite3_get_autocommit(conn.db) == 0) step(conn.rollback);
    if (syncHere) sqlite3_exec(conn.db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (!ok) {
        report(writeFailureReported, "save to", SQLITE_ERROR);
        writeFailing = true;
        return false;
    }
    if (keepsReads)
        for (auto& [key, value] : unsaved) known[key] = value;
    unsaved.clear();
    writeFailing = false;
    if (checkpointer) {
        if (fullSync) syncTicket = checkpointer->syncSoon();
        checkpointer->committed(logFrames);
    }
    return true;
}

void KeyValueStore::Impl::write(const std::string& key, Value value) {
    if (batchDepth > 0) {
        batched[key] = value;
    } else if (!conn.upsert) {
        unsaved[key] = value;
    } else if (unsaved.empty()) {
        // The common case: one value, committed on its own.
        if (upsert(key, value)) {
            writeFailing = false;
            if (keepsReads) known[key] = value;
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
    if (keepsReads)
        if (auto it = known.find(key); it != known.end()) return it->second;
    sqlite3_stmt* s = conn.select;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    std::optional<Value> found;
    if (rc == SQLITE_ROW) {
        found = store::columnValue(s, 0);
    } else if (rc != SQLITE_DONE) {
        report(readFailureReported, "read", rc);
    }
    // A statement left un-reset holds a read transaction, which would keep checkpoints from ever
    // finishing and the log from restarting.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (keepsReads && (rc == SQLITE_ROW || rc == SQLITE_DONE)) known.emplace(key, found);
    return found;
}

KeyValueStore::KeyValueStore(const std::string& path, Options options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.path = path;
    store::Opened opened = store::openStore(path, options);
    s.state = opened.state;
    s.message = std::move(opened.message);
    s.conn = std::move(opened.connection);
    s.hold = std::move(opened.hold);
    s.unsaved = std::move(opened.values);
    s.keepsReads = s.conn && s.hold && s.hold->locked();
    if (s.conn) {
        s.checkpointer = store::Checkpointer::start(path, s.conn.pageSize);
        if (s.checkpointer) {
            // The log may start over at the first commit (it was all copied when the file was
            // last closed); that sync is the opening's, not the first set's.
            // (Only the game's store, which holds the lock: a store beside it never writes unasked.)
            if (s.keepsReads && (s.state == State::Saving || s.state == State::MovedAside))
                store::rewriteUnchanged(s.conn.db);
            sqlite3_wal_hook(
                s.conn.db,
                [](void* self, sqlite3*, const char*, int logFrames) {
                    static_cast<Impl*>(self)->logFrames = logFrames;
                    return SQLITE_OK;
                },
                &s);
        } else {
            sqlite3_wal_autocheckpoint(s.conn.db, kFallbackAutoCheckpointPages);
        }
    }
    const bool callerReports = s.state == State::Refused || s.state == State::InUse;
    if (!s.message.empty() && !callerReports) log(s.message);
}

KeyValueStore::~KeyValueStore() {
    if (impl_->conn.upsert && !impl_->unsaved.empty()) impl_->commitUnsaved(true);
}

std::string KeyValueStore::defaultPath(const std::string& appId) {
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
    return (base / appId / "progress.db").string();
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    const std::optional<Value> v = impl_->lookup(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return *i != 0;
    if (auto* d = std::get_if<double>(&*v)) return *d != 0.0;
    return defaultValue;
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) const {
    const std::optional<Value> v = impl_->lookup(key);
    if (!v) return defaultValue;
    if (auto* i = std::get_if<std::int64_t>(&*v))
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
    if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<float>(*i);
    if (auto* d = std::get_if<double>(&*v)) return std::isnan(*d) ? defaultValue : static_cast<float>(*d);
    return defaultValue;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    impl_->write(key, std::int64_t{value ? 1 : 0});
}

void KeyValueStore::setInt(const std::string& key, int value) { impl_->write(key, std::int64_t{value}); }

void KeyValueStore::setFloat(const std::string& key, float value) {
    // The file cannot hold a NaN as a number; kept in memory it must read the same way.
    if (std::isnan(value)) return impl_->write(key, std::monostate{});
    impl_->write(key, static_cast<double>(value));
}

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
    store::Values all;
    if (impl_->conn.db) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(impl_->conn.db, "SELECT key, value FROM kv", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const char* key = static_cast<const char*>(sqlite3_column_blob(s, 0));
                all[std::string(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)))] =
                    store::columnValue(s, 1);
            }
        sqlite3_finalize(s);
    }
    for (const auto* layer : {&impl_->unsaved, &impl_->batched})
        for (const auto& [key, value] : *layer) all[key] = value;
    std::vector<Entry> out;
    for (const auto& [key, value] : all) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) out.push_back({key, *i});
        if (const auto* d = std::get_if<double>(&value)) out.push_back({key, *d});
    }
    return out;
}

void KeyValueStore::flush() {}

bool KeyValueStore::durable() const {
    return !impl_->checkpointer || impl_->checkpointer->synced(impl_->syncTicket);
}

void KeyValueStore::waitDurable() {
    if (impl_->checkpointer) impl_->checkpointer->waitSynced(impl_->syncTicket);
}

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
