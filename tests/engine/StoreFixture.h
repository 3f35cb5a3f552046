// What the store's tests share: a fresh folder per test, file helpers and a way to run a check as
// an ordinary user.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace store_test {

namespace fs = std::filesystem;

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's size and a hash of its bytes, short enough to print when two differ.
inline std::string fingerprint(const std::string& path) {
    const std::string bytes = readBytes(path);
    char text[64];
    std::snprintf(text, sizeof text, "%zu bytes, hash %016zx", bytes.size(), std::hash<std::string>{}(bytes));
    return text;
}

inline int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

inline void runSql(sqlite3* db, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

inline  // A store whose newest commits are only in its -wal: `checkpointed` is run and folded into the
        // main file, `logged` is committed after it and left in the log. The file and its log (and its
        // -shm when `withIndex`) are copied to `path` while the connection that wrote them is still open,
        // as a killed game leaves them.
    void
    makeStoreWithLog(const std::string& path, const std::string& checkpointed, const std::string& logged,
                     bool withIndex) {
    const std::string source = path + ".source";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
    runSql(db, "PRAGMA journal_mode = WAL");
    runSql(db, checkpointed);
    runSql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_wal_autocheckpoint(db, 0);
    runSql(db, logged);
    for (const std::string suffix : {"", "-wal", "-shm"})
        if (suffix != "-shm" || withIndex) fs::copy_file(source + suffix, path + suffix);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(source + suffix);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/progress.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Files in the folder whose names start with "progress.db.damaged-".
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("progress.db.damaged-", 0) == 0) found.push_back(e.path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Every file in the folder (not its subfolders) and its fingerprint.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file()) files[e.path().filename().string()] = fingerprint(e.path().string());
        return files;
    }

    // Runs `check` in a child process that cannot write files it may only read (as an ordinary
    // user, even when the tests run as root); returns its exit status.
    static int asOrdinaryUser(const std::function<int()>& check) {
        const pid_t child = fork();
        if (child == 0) {
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
            _exit(check());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

    // Lets the folder be read by anyone and written by nobody but root.
    void makeFolderReadOnly() const {
        using fs::perms;
        fs::permissions(dir_, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                  perms::others_read | perms::others_exec);
    }

    std::string dir_;
    std::string path_;
};

// Runs `body` in a child process, which then waits until release() (or the object's end) and
// runs `afterRelease`; the constructor returns once `body` has returned (its result is the child's
// readiness: false ends the child at once).
class InAnotherProcess {
public:
    explicit InAnotherProcess(const std::function<bool()>& body,
                              const std::function<void()>& afterRelease = {}) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char ok = body() ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1 || !ok) _exit(1);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            if (afterRelease) afterRelease();
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 0;
        ready_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~InAnotherProcess() {
        if (pid_ <= 0) return;
        ::close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool ready() const { return ready_; }
    void release() {
        ::close(release_);
        release_ = -1;
    }
    // Kills it without waiting for it to go.
    void kill() {
        ::kill(pid_, SIGKILL);
        release();
    }
    // Waits for it to end; returns its wait status.
    int reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
};

}  // namespace store_test
