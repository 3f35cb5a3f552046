// Opening the saved-progress file and recovering from what may be found there (engine-internal;
// KeyValueStore is the public face).
//
// Contract:
// - Whether a file is a store is decided without writing to it or to its -wal and -shm: the file
//   and its log are checked on a private copy (SQLite replays the log into the copy, never into
//   the original), and only a file that passed is opened in place and switched to the log mode.
//   A refused file and its companions stay byte for byte; a file moved aside is renamed together
//   with its -wal and -shm, exactly as they were.
// - The single-instance lock belongs to the file, not to the path that names it: an flock on the
//   database file itself, so a symlink, a hard link or a read-only folder cannot walk around it.
//   A store asking for it waits up to about a second (a copy that was just killed still holds it
//   while the kernel tears the process down) before it is InUse.
// - No descriptor this code opens on a database file is closed while the file still has a name:
//   closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
//   included. Each file (device and inode) gets one descriptor per process, shared by every store
//   on it and kept once they close; it is closed only after the file has been deleted.
// - A store that cannot be written shows its latest values, read from the private copy (which
//   replays a -wal that a read-only folder keeps SQLite from indexing in place).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::store {

// A stored value: an integer, a real, or nothing usable (NULL, text, blob, a NaN).
using Value = std::variant<std::monostate, std::int64_t, double>;
using Values = std::map<std::string, Value, std::less<>>;

// The game's connection to an accepted store, in WAL mode with automatic checkpoints off, and
// the statements prepared on it. Closes them when destroyed.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;  // ?1 key -> value
    sqlite3_stmt* upsert = nullptr;  // ?1 key, ?2 value
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    int pageSize = 4096;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& o) noexcept { *this = std::move(o); }
    Connection& operator=(Connection&& o) noexcept;
    ~Connection() { close(); }
    void close();
    explicit operator bool() const { return db != nullptr; }
};

// This process's hold on one store file: the shared descriptor, and the lock when taken. Releasing
// it (destroying it) gives the lock up; the descriptor stays open (see above).
class FileHold {
public:
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    int fd() const { return fd_; }
    bool locked() const { return locked_; }

private:
    friend struct Registry;
    FileHold(std::uint64_t device, std::uint64_t inode, int fd) : device_(device), inode_(inode), fd_(fd) {}
    std::uint64_t device_, inode_;
    int fd_;
    bool locked_ = false;
};

// What opening found. `connection` is set when state is Saving or MovedAside; `values` holds the
// file's values when it is ReadOnly; `hold` is kept for the store's lifetime, after the connection
// has closed.
struct Opened {
    KeyValueStore::State state = KeyValueStore::State::InMemory;
    std::string message;  // empty when the file opened cleanly
    Connection connection;
    Values values;
    std::unique_ptr<FileHold> hold;
};

// Opens the store at `path` as KeyValueStore's constructor documents, creating missing folders.
Opened openStore(const std::string& path, const KeyValueStore::Options& options);

// The value in column `column` of the current row of `statement`.
Value columnValue(sqlite3_stmt* statement, int column);

}  // namespace engine::store
