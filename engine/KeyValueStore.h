// The saved progress: a small typed key-value store in one SQLite file (WAL mode).
//
// Values are numbers. An int written under a key reads back as a bool (0 is false, anything else
// true) and as a float; a float reads back as an int truncated toward zero (clamped to the int
// range) and as a bool (0.0 is false). A key never written, or holding something that is not a
// number, reads as the default passed in.
//
// Durability: every set is committed before it returns, so a process killed right after a set
// keeps the value. The committing call never runs a checkpoint itself (that would stall a frame
// for milliseconds about once per thousand sets); a background thread on its own connection
// checkpoints passively every second or so, and once more when the store is destroyed.
//
// Threads: one KeyValueStore is used from one thread at a time. Several stores (in this process
// or others) may have the same file open; each sees the others' committed values.
#pragma once

#include <memory>
#include <string>

namespace engine {

class KeyValueStore {
public:
    // Opens the store at `path`, creating missing folders and the file. A file that is not a
    // readable store is renamed aside (never deleted) to "<path>.damaged-<unix time>[-n]", with its
    // -wal and -shm companions, and a fresh store is created in its place; recoveryMessage() then
    // says where the old file went, and the same message is printed once on stderr. If no store
    // can be made at `path` (unwritable folder, a directory in the way), the store keeps its
    // values in memory for this session only, and recoveryMessage() says so.
    explicit KeyValueStore(const std::string& path);
    // Stops the checkpoint thread, checkpoints once more and closes the file.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // $XDG_DATA_HOME/quorvel/progress.db when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/quorvel/progress.db.
    static std::string defaultPath();

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;

    // Committed when the call returns. A NaN float cannot be stored as a number: the key then
    // reads as the default. A failed write (disk full, file taken away) is reported once on stderr.
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);

    // Every set is already committed; this only asks the checkpoint thread to copy the log into the
    // main file soon. Returns at once.
    void flush();

    // The path given to the constructor.
    const std::string& path() const;
    // Empty when the file opened cleanly; otherwise what happened to the old file or to saving.
    const std::string& recoveryMessage() const;
    // False when the store fell back to memory (see the constructor).
    bool persistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
