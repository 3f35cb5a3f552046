// The saved progress: a small typed key-value store in one SQLite file (WAL mode).
//
// Values are numbers. An int written under a key reads back as a bool (0 is false, anything else
// true) and as a float; a float reads back as an int truncated toward zero (clamped to the int
// range) and as a bool (0.0 is false). A key never written, or holding something that is not a
// number, reads as the default passed in.
//
// Durability: every set outside a Batch is committed before it returns, so a process killed right
// after a set keeps the value. The sets of a Batch are committed together when the outermost Batch
// ends, so that neither a kill nor a power cut can leave half of them; a Batch of Sync::Full also
// survives a power cut once durable() is true, a moment later: the disk's sync (milliseconds, up
// to fifteen on a slow disk) is made on a background thread, so that no call on the game's
// thread waits for the disk. A scene shows what such a Batch saved only once durable().
//
// The committing call never runs a checkpoint either (that would stall a frame for milliseconds
// about once per thousand sets); the background thread on its own connection folds the log back
// into the main file every 64 commits or every second, and once more when the store is destroyed
// (see StoreCheckpointer.h). The log starts over from its beginning only once it holds about 2 MB,
// and the thread starts it over itself (that commit syncs the disk), so the -wal file stays under
// about 4 MB, whatever the file's page size, however long the store is open: a set that would
// take the log past that waits for the thread (about a millisecond), which only a tight loop of
// sets ever does.
//
// Reads: a store opened exclusive holds the file's lock for its lifetime, so it is the file's only
// writer among stores, and reads a key from the file once and then from memory (its own sets go
// to both). A store opened without the lock reads the file every time, so it sees what other
// stores and programs commit. (A program that writes the file without the lock is not seen by an
// exclusive store until it is opened again.)
//
// When saving fails (the disk is full, the file was taken away) the values are kept in memory: they
// read back for the rest of the session and every later commit tries to write them again.
// problem() then reports WriteFailed until a commit succeeds.
//
// Threads: one KeyValueStore is used from one thread at a time. Several stores (in this process
// or others) may have the same file open; a store without the lock sees the others' commits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class KeyValueStore {
public:
    struct Options {
        // False: a file that is not a readable store is renamed aside and a fresh store started.
        // True (a path the user named): such a file is refused and left as it is, byte for byte,
        // with its -wal and -shm; state() is then Refused and the store keeps its values in memory.
        bool refuseDamaged = false;
        // Takes the store's lock for the store's lifetime: an flock on the database file itself,
        // whatever path names it (a symlink, a hard link). When another store, in this process or
        // another, holds it and keeps it for about a second, the file is not touched, state() is
        // InUse and the store keeps its values in memory. Reads are then kept in memory.
        bool exclusive = false;
    };

    // How the store is saving.
    enum class State {
        Saving,      // in the file at path()
        MovedAside,  // in a fresh file at path(); the damaged one was renamed (see recoveryMessage())
        ReadOnly,    // the file's values are shown, changes last for this session only
        InMemory,    // no file could be used: values last for this session only
        Refused,     // (refuseDamaged) the file is not a store and was left untouched; in memory
        InUse,       // (exclusive) another process holds the store's lock; in memory
    };
    // What the player may need to be told. WriteFailed wins over the opening state while saves
    // are failing.
    enum class Problem { None, MovedAside, ReadOnly, InMemory, WriteFailed };

    // Opens the store at `path`, creating missing folders and the file. Whether the file is a
    // store is decided without writing to it or its companions (on a private copy). A file that
    // is not a readable store (not a database, damaged pages, a table of another shape) is
    // renamed aside (never deleted) to "<path>.damaged-<unix time>[-n]", with its -wal and -shm
    // companions exactly as they were, and a fresh store is created in its place. A store that
    // can be read but not written opens read-only and shows its latest values (its log
    // included). If no store can be made at `path` (unwritable folder, a directory in the way), the
    // store keeps its values in memory for this session only. recoveryMessage() says what happened, and
    // the same message is printed once on stderr (except when the store is Refused or InUse: the
    // caller, which then ends the program, reports those).
    explicit KeyValueStore(const std::string& path) : KeyValueStore(path, Options{}) {}
    KeyValueStore(const std::string& path, Options options);
    // Commits what a failed save left in memory (if it can), stops the checkpoint thread,
    // checkpoints once more and closes the file.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // $XDG_DATA_HOME/<appId>/progress.db when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/<appId>/progress.db.
    static std::string defaultPath(const std::string& appId);

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;

    // Committed when the call returns, unless a Batch is open. A NaN float cannot be stored as a
    // number: the key then reads as the default. A failed write is reported once on stderr.
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);

    // One stored number as it was set: an int or a float.
    struct Entry {
        std::string key;
        std::variant<std::int64_t, double> value;
    };
    // Every key that holds a number, in key order, including sets not yet committed: for copying
    // the saved progress (a replay starts from the values its recording started from).
    std::vector<Entry> entries() const;

    // Every set is already committed and the checkpointer folds the log back on its own, so this
    // does nothing. (The game flushes after every set; waking the checkpointer each time would
    // sync the disk twenty times a second.)
    void flush();

    // How hard a Batch's commit makes sure of the disk: Full survives a power cut once durable()
    // (one sync of the disk, made on the background thread); Normal survives the process being
    // killed, as single sets do.
    enum class Sync { Full, Normal };

    // False while the last Batch of Sync::Full is committed but not yet on the disk; true in a
    // store that does not save to a file, or saves without a background thread (its Batches then
    // sync before they end). A scene that must not show a result before it is safe asks this
    // once a frame; a player never waits more than the disk's sync.
    bool durable() const;
    // Waits until durable(). For tests and replays, which run frames faster than a disk syncs and
    // must see durable() as a player would: true by the frame after the commit.
    void waitDurable();

    // Groups sets into one transaction. While a Batch is alive this store's gets see its sets, and
    // nothing of them reaches the file or other connections; when the outermost Batch of the store
    // ends they are committed together (with a full sync if any of the nested Batches asked for
    // one). Batches nest; they must end in the reverse order of their creation.
    class Batch {
    public:
        explicit Batch(KeyValueStore& store, Sync sync = Sync::Full);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        KeyValueStore& store_;
    };

    // The path given to the constructor.
    const std::string& path() const;
    State state() const;
    // False unless values reach the file (Saving or MovedAside).
    bool persistent() const;
    Problem problem() const;
    // Returns the current problem the first time it is asked for it (None afterwards, until a
    // different problem arises), so that each is shown to the player once.
    Problem takeUnannouncedProblem();
    // Empty when the file opened cleanly; otherwise what happened to the old file or to saving.
    const std::string& recoveryMessage() const;

    // For tests that stop the process at each step of an operation: called after every set and
    // every commit returns. Empty by default.
    void setAfterWriteHook(std::function<void()> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
