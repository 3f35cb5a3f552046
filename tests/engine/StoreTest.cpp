/*
 * These tests drive KeyValueStore against real SQLite files in a temporary folder. A typical test
 * fills a store inside a scope so that it closes, perhaps spoils the file, then opens the path
 * again and checks values, state, message and the files left behind. A second store, a plain
 * SQLite connection or a forked child stands in for another program where the outcome must be seen
 * from outside the store. LogRecorder and SyncWatch are created before the store whose printing or
 * syncing they observe. Tests that change the environment, the file size limit or folder
 * permissions put them back, because the whole process or the cleanup depends on them.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/Application.h"
#include "engine/DesktopShell.h"
#include "engine/KeyValueStore.h"
#include "engine/testing/LogRecorder.h"
#include "engine/testing/SyncWatch.h"
#include "tests/engine/StoreFixture.h"
#include "tests/engine/TestApp.h"

namespace fs = std::filesystem;
using engine::KeyValueStore;
using namespace store_test;

namespace {

// The inner scope destroys the first store, so the values read afterwards come from the file and
// not from that object's memory. 0.625 has an exact binary form, which lets the float be compared
// with plain equality.
TEST_F(StoreTest, ValuesSurviveReopening) {
    {
        KeyValueStore store(path_);
        EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
        EXPECT_TRUE(store.persistent());
        store.setBool("sound", true);
        store.setInt("best", 1234);
        store.setFloat("volume", 0.625f);
        store.setInt("best", 1500);  // the later write wins
        store.flush();
    }
    KeyValueStore store(path_);
    EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
    EXPECT_EQ(store.path(), path_);
    EXPECT_TRUE(store.getBool("sound"));
    EXPECT_EQ(store.getInt("best"), 1500);
    EXPECT_EQ(store.getFloat("volume"), 0.625f);
}

// One unrelated key is written first, so the lookups miss in a store that does hold data. Without
// a second argument a miss gives false, 0 or 0.0; with one it gives that argument.
TEST_F(StoreTest, KeysNeverWrittenReadAsTheDefault) {
    KeyValueStore store(path_);
    store.setInt("other", 5);
    EXPECT_FALSE(store.getBool("missing"));
    EXPECT_EQ(store.getInt("missing"), 0);
    EXPECT_EQ(store.getFloat("missing"), 0.0f);
    EXPECT_TRUE(store.getBool("missing", true));
    EXPECT_EQ(store.getInt("missing", -7), -7);
    EXPECT_EQ(store.getFloat("missing", 2.5f), 2.5f);
    // A NaN has no numeric form in the file, so it reads as absent rather than as some number.
    store.setFloat("nan", std::nanf(""));
    EXPECT_EQ(store.getFloat("nan", 4.0f), 4.0f);
}

TEST_F(StoreTest, IntsReadAsBoolsAndFloats) {
    KeyValueStore store(path_);
    // Any nonzero int must read as true, negatives included. The largest int also checks the float
    // path: 2147483647 has no exact float, so both sides of that comparison are the rounded
    // 2147483648.0f.
    const struct {
        int value;
        bool asBool;
    } cases[] = {{0, false}, {1, true}, {7, true}, {-3, true}, {2147483647, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        store.setInt("k", c.value);
        // The default passed in is the opposite of the expected answer, so a lookup that wrongly
        // missed would fail. For the value 0 the default is true and the stored value must still
        // give false.
        EXPECT_EQ(store.getBool("k", !c.asBool), c.asBool);
        EXPECT_EQ(store.getInt("k", 99), c.value);
        EXPECT_EQ(store.getFloat("k", 99.0f), static_cast<float>(c.value));
    }
    store.setBool("b", true);
    EXPECT_EQ(store.getInt("b"), 1);
    store.setBool("b", false);
    // The default of 5 tells a stored false, which reads as 0, from a key that is absent.
    EXPECT_EQ(store.getInt("b", 5), 0);
}

TEST_F(StoreTest, FloatsRoundTripExactlyAndReadAsTruncatedInts) {
    // Ints are cut toward zero, so 2.75 gives 2 and -2.75 gives -2, and values out of range stop
    // at the nearest limit, so 1e30 gives 2147483647. The bool follows the float itself and not
    // its int form: 0.1 reads as int 0 but as true. The lowest int is spelled -2147483647 - 1
    // because 2147483648 does not fit an int literal.
    const struct {
        float value;
        int asInt;
        bool asBool;
    } cases[] = {{0.1f, 0, true},           {2.75f, 2, true},
                 {-2.75f, -2, true},        {0.0f, 0, false},
                 {3.14159274f, 3, true},    {1e-30f, 0, true},
                 {1e30f, 2147483647, true}, {-1e30f, -2147483647 - 1, true}};
    {
        KeyValueStore store(path_);
        for (size_t i = 0; i < std::size(cases); ++i) store.setFloat("f" + std::to_string(i), cases[i].value);
    }
    KeyValueStore store(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        const std::string key = "f" + std::to_string(i);
        EXPECT_EQ(store.getFloat(key, 99.0f), cases[i].value);
        EXPECT_EQ(store.getInt(key, 99), cases[i].asInt);
        EXPECT_EQ(store.getBool(key, !cases[i].asBool), cases[i].asBool);
    }
    // A key changes type with the last write.
    store.setFloat("f0", 8.5f);
    // The int replaces the float under the same key; had the two types been kept apart, getFloat
    // would still find 8.5.
    store.setInt("f0", 3);
    EXPECT_EQ(store.getFloat("f0"), 3.0f);
}

TEST_F(StoreTest, KeysAreDataNeverSql) {
    // Quotes, SQL fragments, wildcards, an empty key, UTF-8 and embedded zero bytes must all work
    // as plain names. The explicit length 7 keeps the zero byte and what follows it; without it
    // those two keys would both shrink to "nul", which is also in the list. The UTF-8 literal is
    // split before "de" because d and e are hex digits and would be taken into the escape.
    const std::vector<std::string> keys = {"it's",
                                           "\"quoted\"",
                                           "x'); DROP TABLE kv; --",
                                           "\" OR 1=1 --",
                                           "%_*?[]",
                                           "",
                                           "with space",
                                           "\xc3\xbcnic\xc3\xb6"
                                           "de",
                                           std::string("nul\0one", 7),
                                           std::string("nul\0two", 7),
                                           "nul"};
    {
        KeyValueStore store(path_);
        // Each key gets its own number, so two keys treated as one show up as a wrong value: the
        // two keys with a zero byte hold 108 and 109, and plain "nul" holds 110.
        for (size_t i = 0; i < keys.size(); ++i) store.setInt(keys[i], static_cast<int>(i) + 100);
    }
    KeyValueStore store(path_);
    EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store.getInt(keys[i]), static_cast<int>(i) + 100) << i;
    // "it" is the start of the stored key "it's", so a key cut off at its quote would be found
    // here.
    EXPECT_EQ(store.getInt("it", -1), -1);
}

// Two stores share one file, and the reader checks after every single set. A set that returned
// before its commit would leave the reader one value behind. The last two lines check the opposite
// direction.
TEST_F(StoreTest, SetsAreCommittedBeforeTheyReturn) {
    KeyValueStore writer(path_);
    KeyValueStore reader(path_);
    for (int i = 1; i <= 300; ++i) {
        writer.setInt("score", i);
        ASSERT_EQ(reader.getInt("score"), i);
    }
    reader.setFloat("from reader", 1.5f);
    EXPECT_EQ(writer.getFloat("from reader"), 1.5f);
}

// The game reads some keys many times a frame; each read still sees every commit made since the
// last one, whoever made it: another store or another program, also across the log starting over
// after a checkpoint.
TEST_F(StoreTest, RepeatedReadsSeeEveryCommitMadeMeanwhile) {
    KeyValueStore reader(path_);
    KeyValueStore writer(path_);
    // The row must exist before the rounds begin, because the SQL setter uses UPDATE, which
    // changes nothing when no row matches.
    writer.setInt("score", 0);
    const std::function<void(int)> setters[] = {
        [&](int value) {
            // Many commits, so that the log is folded back and restarted along the way.
            for (int i = 40; i >= 0; --i) writer.setInt("score", value - i);
        },
        [&](int value) {
            // The connection is opened and closed within the call, so this commit reaches the file
            // without passing through any KeyValueStore. The reader can learn of it only from the
            // file.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
            // The store's checkpoint thread holds the write lock for a moment when it starts the
            // log over; a program sharing the file waits for it, as for any other writer.
            sqlite3_busy_timeout(db, 2000);
            const std::string sql = "UPDATE kv SET value = " + std::to_string(value) + " WHERE key = 'score'";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        },
    };
    for (int round = 1; round <= 30; ++round) {
        const int value = round * 100;
        // Odd rounds use the SQL update and even rounds the writer store. Round 1 updates the
        // score to 100 in one commit; round 2 makes 41 commits, from 160 up to 200, and the reader
        // must see the last.
        setters[round % 2](value);
        // The first read follows a foreign commit, while the next two have no commit in between,
        // so both a fresh and a repeated lookup are covered.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(reader.getInt("score", -1), value) << "round " << round;
        ASSERT_EQ(reader.getInt("never set", -1), -1);
    }
}

// SIGKILL runs no destructors and cannot be caught, so whatever the parent finds was put in the
// file by the sets themselves. The empty recovery message shows that files left by a killed
// process are not taken for damage.
TEST_F(StoreTest, AKilledProcessKeepsEverySetValue) {
    constexpr int kSets = 3000;  // enough for the checkpoint thread to be working when the kill lands
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must never return from this block, or it would go on running the tests as a second
    // copy of the program.
    if (child == 0) {
        KeyValueStore store(path_);
        store.setBool("started", true);
        for (int i = 1; i <= kSets; ++i) store.setInt("score", i);
        store.setFloat("last", 0.75f);
        raise(SIGKILL);
        // Reached only if the signal did not end the process; the parent then sees a normal exit,
        // and its WIFSIGNALED check fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    KeyValueStore store(path_);
    EXPECT_TRUE(store.recoveryMessage().empty()) << store.recoveryMessage();
    EXPECT_TRUE(store.getBool("started"));
    EXPECT_EQ(store.getInt("score"), kSets);
    EXPECT_EQ(store.getFloat("last"), 0.75f);
}

TEST_F(StoreTest, AFileThatIsNotAStoreIsMovedAsideIntact) {
    std::string randomBytes(3000, '\0');
    unsigned x = 12345;
    // A generator with a fixed seed gives the same bytes on every run. Its unsigned arithmetic
    // wraps by definition, and the shift picks bits 16 to 23 of each state.
    for (char& c : randomBytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    const std::string cases[] = {"my high score is 9000\n", randomBytes};
    for (const std::string& garbage : cases) {
        writeBytes(path_, garbage);
        writeBytes(path_ + "-wal", "stray log");
        std::string printed;
        {
            // Recording starts before the store is built because the message is printed by the
            // constructor.
            engine::testing::LogRecorder log;
            KeyValueStore store(path_);
            printed = log.text();

            const auto aside = asideFiles();
            ASSERT_EQ(aside.size(), 2u);  // the file and its -wal companion
            // The list is sorted, and a name sorts before the same name with "-wal" added, so the
            // main file comes first.
            const std::string moved = aside[0];
            EXPECT_EQ(aside[1], moved + "-wal");
            EXPECT_EQ(readBytes(moved), garbage);
            EXPECT_EQ(readBytes(moved + "-wal"), "stray log");

            const std::string& message = store.recoveryMessage();
            EXPECT_NE(message.find("saved progress at " + path_ + " could not be read"), std::string::npos)
                << message;
            EXPECT_NE(message.find("moved to " + moved + " and a fresh store was started"), std::string::npos)
                << message;
            // The user should meet the message once; a second print of the same text would make
            // this 2.
            EXPECT_EQ(occurrences(printed, message), 1) << printed;
            EXPECT_TRUE(store.persistent());

            store.setInt("fresh", 3);
            EXPECT_EQ(store.getInt("fresh"), 3);
            // The copies go away so that the next round again finds exactly two files set aside.
            fs::remove(moved);
            fs::remove(moved + "-wal");
        }
        {
            KeyValueStore reopened(path_);
            EXPECT_TRUE(reopened.recoveryMessage().empty()) << reopened.recoveryMessage();
            EXPECT_EQ(reopened.getInt("fresh"), 3);
        }
        // The fresh store is removed with its companions, so nothing but the next garbage and its
        // stray log lies at the path.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_ + suffix);
    }
}

TEST_F(StoreTest, AStoreWithDamagedPagesIsMovedAside) {
    {
        KeyValueStore store(path_);
        // Enough rows to spread the table over several pages; the damage below begins at byte 4096
        // and needs data after that point.
        for (int i = 0; i < 2000; ++i) store.setInt("key number " + std::to_string(i), i);
    }
    std::string bytes = readBytes(path_);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // The 100-byte header stays valid, so only reading the table shows the damage.
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    writeBytes(path_, bytes);

    engine::testing::LogRecorder log;
    KeyValueStore store(path_);
    const auto aside = asideFiles();
    // The store was closed before the damage, so the file had no log beside it and is moved alone.
    // The byte comparison that follows proves that opening it changed nothing first.
    ASSERT_EQ(aside.size(), 1u) << store.recoveryMessage();
    EXPECT_EQ(readBytes(aside[0]), bytes);
    EXPECT_NE(store.recoveryMessage().find("moved to " + aside[0]), std::string::npos)
        << store.recoveryMessage();
    // The key existed in the damaged file, so the default here shows that the replacement store
    // starts empty and takes over no rows.
    EXPECT_EQ(store.getInt("key number 5", -1), -1);
    store.setInt("key number 5", 5);
    EXPECT_EQ(store.getInt("key number 5"), 5);
}

TEST_F(StoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    engine::testing::LogRecorder log;
    // Each pass ends by destroying its store, and the next one overwrites the file at the same
    // path. The three openings follow each other quickly, so the names given to the copies must
    // differ even then.
    for (const char* garbage : {"first garbage", "second garbage", "third garbage"}) {
        writeBytes(path_, garbage);
        KeyValueStore store(path_);
        EXPECT_TRUE(store.persistent());
    }
    std::vector<std::string> contents;
    for (const auto& f : asideFiles()) contents.push_back(readBytes(f));
    // The order of the copies' names need not follow the order of the damage, so the contents are
    // sorted before comparing. The exact list also rules out additional files set aside.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage", "third garbage"}));
}

TEST_F(StoreTest, AnUnusablePlaceFallsBackToMemory) {
    writeBytes(dir_ + "/not-a-folder", "a file where a folder should be");
    // A file where a folder should be; a place no program may create files or folders in. The
    // message gives the reason.
    const struct {
        // Each path fails for a reason the system reports as an errno value, and the message must
        // hold that reason's text: ENOTDIR where a plain file stands in for a folder, ENOENT for
        // the places under /proc.
        std::string path;
        int reason;
    } cases[] = {{dir_ + "/not-a-folder/progress.db", ENOTDIR},
                 {"/proc/self/progress.db", ENOENT},
                 {"/proc/self/no-folder/progress.db", ENOENT}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        engine::testing::LogRecorder log;
        KeyValueStore store(path);
        const std::string printed = log.text();
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(store.state(), KeyValueStore::State::InMemory);
        // The problem is waiting to be announced although no set has been made yet, so a caller
        // can warn the player right after opening.
        EXPECT_EQ(store.takeUnannouncedProblem(), KeyValueStore::Problem::InMemory);
        EXPECT_NE(store.recoveryMessage().find(path), std::string::npos) << store.recoveryMessage();
        EXPECT_NE(store.recoveryMessage().find("kept in memory"), std::string::npos)
            << store.recoveryMessage();
        EXPECT_NE(store.recoveryMessage().find(std::strerror(reason)), std::string::npos)
            << store.recoveryMessage();
        EXPECT_EQ(occurrences(printed, store.recoveryMessage()), 1);
        EXPECT_EQ(readBytes(dir_ + "/not-a-folder"), "a file where a folder should be");

        // Without a file the store must still work for the session: sets are read back and a
        // missing key gives its default.
        store.setInt("level", 4);
        store.setFloat("volume", 0.5f);
        EXPECT_EQ(store.getInt("level"), 4);
        EXPECT_EQ(store.getFloat("volume"), 0.5f);
        EXPECT_EQ(store.getInt("missing", 9), 9);
    }
}

TEST_F(StoreTest, CreatesMissingFolders) {
    const std::string path = dir_ + "/a/b/c/progress.db";
    {
        KeyValueStore store(path);
        EXPECT_TRUE(store.persistent()) << store.recoveryMessage();
        store.setInt("x", 1);
    }
    // The temporary store closes at the end of the statement, and it finds the value only if the
    // file was made in the nested folder.
    EXPECT_EQ(KeyValueStore(path).getInt("x"), 1);
}

// The environment belongs to the whole process, so this fixture saves the two variables before a
// test and restores them afterwards, failed test or not.
class StoreDefaultPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // TearDown can unset it again.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    static void set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StoreDefaultPathTest, FollowsTheXdgBaseDirectories) {
    // XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty or relative, it gives
    // way to .local/share under HOME, so "relative/dir" leads to the same file as no value at all.
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/home/pilot", "/data/xdg/quorvel/progress.db"},
        {nullptr, "/home/pilot", "/home/pilot/.local/share/quorvel/progress.db"},
        {"", "/home/pilot", "/home/pilot/.local/share/quorvel/progress.db"},
        {"relative/dir", "/home/pilot", "/home/pilot/.local/share/quorvel/progress.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(KeyValueStore::defaultPath("quorvel"), c.expected);
    }
}

}  // namespace

// The writer holds the batch while a second store on the same file shows what has been committed.
// Coins stay at 1500 for the reader until the outer batch ends, then all three sets appear
// together.
TEST_F(StoreTest, BatchedSetsAreCommittedTogetherWhenTheBatchEnds) {
    KeyValueStore writer(path_);
    KeyValueStore reader(path_);
    writer.setInt("coins", 1500);
    {
        KeyValueStore::Batch purchase(writer);
        writer.setInt("coins", 500);
        {
            // A nested batch joins the outer one. If its end committed, the reader would see the
            // helicopter before the purchase as a whole was done.
            KeyValueStore::Batch inner(writer, KeyValueStore::Sync::Normal);
            writer.setInt("heli 2", 1);
        }
        EXPECT_EQ(reader.getInt("heli 2", -1), -1) << "an inner batch commits nothing";
        // A NaN reads as absent, so the getters must give the default both while the set is
        // pending in the batch and after it is committed.
        writer.setFloat("nan", std::nanf(""));
        // The batch's own store sees its sets at once; nobody else does.
        EXPECT_EQ(writer.getInt("coins"), 500);
        EXPECT_EQ(writer.getInt("heli 2"), 1);
        EXPECT_EQ(writer.getFloat("nan", 2.0f), 2.0f);
        EXPECT_EQ(reader.getInt("coins"), 1500);
        EXPECT_EQ(reader.getInt("heli 2", -1), -1);
    }
    EXPECT_EQ(reader.getInt("coins"), 500);
    EXPECT_EQ(reader.getInt("heli 2"), 1);
    EXPECT_EQ(reader.getFloat("nan", 3.0f), 3.0f);
}

// A purchase's batch is committed whole before it ends (a kill keeps it), and its sync for a power
// cut is made on the checkpoint thread while the game goes on; durable() says when it is done.
TEST_F(StoreTest, ABatchForAPowerCutIsSyncedOffTheGamesThreadAndSaysWhenItIsSafe) {
    engine::testing::SyncWatch watch;
    {
        KeyValueStore game(path_, {.exclusive = true});
        KeyValueStore other(path_);
        game.setInt("coins", 1500);
        EXPECT_TRUE(game.durable()) << "single sets ask for no sync";
        {
            // The first syncing batch is waited out and the record cleared, so the syncs counted
            // later belong to the purchase and not to the store's opening.
            KeyValueStore::Batch first(game);
            game.setInt("heli 3", 0);
        }
        game.waitDurable();
        watch.clear();
        // Holding the syncs makes the state between commit and sync last until release(), so
        // durable() can be seen to be false without depending on timing.
        watch.holdSyncs();  // a slow disk
        {
            KeyValueStore::Batch purchase(game);
            game.setInt("coins", 500);
            game.setInt("heli 2", 1);
        }
        EXPECT_EQ(watch.countOn(std::this_thread::get_id()), 0) << "the batch waited for the disk";
        EXPECT_FALSE(game.durable());
        EXPECT_EQ(other.getInt("coins"), 500) << "committed whole before the sync";
        EXPECT_EQ(other.getInt("heli 2"), 1);
        {
            // This batch asks for no sync of its own, and its end must not be mistaken for the
            // completion of the purchase's pending one.
            KeyValueStore::Batch notForAPowerCut(game, KeyValueStore::Sync::Normal);
            game.setInt("score", 3);
        }
        EXPECT_FALSE(game.durable()) << "the purchase is still not on the disk";
        // The release has to come before waitDurable(), which would otherwise wait for a sync that
        // is being held back.
        watch.release();
        game.waitDurable();
        EXPECT_TRUE(game.durable());
        const auto syncs = watch.syncs();
        // The sync has to reach the log, since that is where the purchase's commit was written.
        EXPECT_TRUE(
            std::any_of(syncs.begin(), syncs.end(), [&](const auto& s) { return s.file == path_ + "-wal"; }));
        EXPECT_EQ(watch.countOn(std::this_thread::get_id()), 0);
    }
    // A store that does not save to a file has nothing to wait for.
    KeyValueStore memory("/dev/null/progress.db");
    {
        KeyValueStore::Batch purchase(memory);
        memory.setInt("coins", 1);
    }
    EXPECT_TRUE(memory.durable());
}

// Sets that cannot be saved stay readable in their own store, while the second store shows that
// the file still holds the last good commit. Once writing works again, one more set must carry the
// kept values along.
TEST_F(StoreTest, WhenSavingFailsValuesAreKeptAndSavedAtTheNextCommit) {
    KeyValueStore store(path_);
    KeyValueStore other(path_);
    store.setInt("coins", 100);
    EXPECT_EQ(store.problem(), KeyValueStore::Problem::None);

    // A full disk, as far as this process can tell: no file may grow past 1 KB.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error the store can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // without special rights.
    tiny.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    engine::testing::LogRecorder log;
    // Thirty failing saves in a row, and the batch after them, must together print one warning and
    // not one each.
    for (int i = 1; i <= 30; ++i) store.setInt("score", i);
    {
        KeyValueStore::Batch banking(store);
        store.setInt("coins", 107);
        store.setInt("best", 900);
    }
    const std::string printed = log.text();
    EXPECT_EQ(store.getInt("score"), 30);
    EXPECT_EQ(store.getInt("coins"), 107);
    EXPECT_EQ(store.getInt("best"), 900);
    EXPECT_EQ(store.problem(), KeyValueStore::Problem::WriteFailed);
    EXPECT_EQ(store.takeUnannouncedProblem(), KeyValueStore::Problem::WriteFailed);
    // problem() goes on reporting the failure, while takeUnannouncedProblem() hands it out once,
    // so a player is not told of the same trouble again and again.
    EXPECT_EQ(store.takeUnannouncedProblem(), KeyValueStore::Problem::None);
    EXPECT_EQ(occurrences(printed, "could not save to the saved progress"), 1) << printed;
    EXPECT_EQ(other.getInt("coins"), 100) << "nothing half-written reaches the file";
    EXPECT_EQ(other.getInt("best", -1), -1);

    // The limit and the signal handler hold for the whole process, so both are put back before the
    // saving that should succeed.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    store.setInt("lessons", 0);  // the next commit takes everything with it
    EXPECT_EQ(store.problem(), KeyValueStore::Problem::None);
    // Only "lessons" was set after the limit was lifted; the other three values come from saves
    // that had failed.
    for (auto [key, value] : {std::pair{"score", 30}, {"coins", 107}, {"best", 900}, {"lessons", 0}})
        EXPECT_EQ(other.getInt(key, -1), value) << key;
}

// The troubles a saved-progress file meets in the wild. Each opens to a usable store, and nothing
// the user had is deleted: a file that cannot be used is moved aside whole, or left as it is.
TEST_F(StoreTest, DamagedStoresOpenToAClearStateAndLoseNothing) {
    using State = KeyValueStore::State;
    const auto writeStore = [&](const std::function<void(KeyValueStore&)>& fill) {
        KeyValueStore store(path_);
        fill(store);
    };
    // Plain SQLite builds contents that the store's own setters do not produce, such as foreign
    // tables, text or blob values and a view.
    const auto sql = [&](const std::string& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const auto withCoins = [&] { writeStore([](KeyValueStore& s) { s.setInt("coins", 1234); }); };
    std::string noise(5000, '\0');
    unsigned x = 99;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);

    // Each case builds one kind of trouble in an empty folder and names the state it must open to,
    // along with what "coins" then reads as.
    struct Case {
        const char* what;
        std::function<void()> make;
        State state;
        int coins;  // what "coins" reads as afterwards (-1: the default)
    };
    const Case cases[] = {
        {"zero length", [&] { writeBytes(path_, ""); }, State::Saving, -1},
        {"random bytes", [&] { writeBytes(path_, noise); }, State::MovedAside, -1},
        {"truncated",
         [&] {
             // 500 rows make the file long enough that cutting it in half loses part of the
             // database and not just unused space.
             writeStore([](KeyValueStore& s) {
                 for (int i = 0; i < 500; ++i) s.setInt("filler " + std::to_string(i), i);
             });
             std::string bytes = readBytes(path_);
             writeBytes(path_, bytes.substr(0, bytes.size() / 2));
         },
         State::MovedAside, -1},
        {"another program's database",
         [&] {
             sql("CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', "
                 "'555');");
         },
         State::MovedAside, -1},
        {"a table of another shape",
         [&] { sql("CREATE TABLE kv (k INTEGER, v BLOB, extra); INSERT INTO kv VALUES (1, x'00', 2);"); },
         State::MovedAside, -1},
        {"values of the wrong types",
         [&] {
             // Values that are not numbers do not condemn the file. The good row still reads 1234,
             // and "best", which holds text, reads as absent and gives its default.
             withCoins();
             sql("INSERT INTO kv VALUES ('best', 'lots'), ('heli', x'0102'), ('music', NULL)");
         },
         State::Saving, 1234},
        {"absurd values",
         [&] {
             // The table has the store's own shape, so the file is accepted and only its numbers
             // are out of range: 9e300 reads as INT_MAX, while -5 is an ordinary int and stays as
             // it is.
             sql("CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                 "INSERT INTO kv VALUES ('coins', 9e300), ('best', -5), ('big', 99999999999)");
         },
         State::Saving, INT_MAX},
        {"a stray log beside an empty file",
         [&] {
             writeBytes(path_, "");
             writeBytes(path_ + "-wal", noise);
         },
         State::MovedAside, -1},
        {"a damaged log",
         [&] {
             // The coins are already in the main file when the noise is written over the log.
             // SQLite checks a log's header and ignores one that is not valid, so the value
             // survives and nothing is moved.
             withCoins();
             sql("PRAGMA journal_mode = WAL");
             writeBytes(path_ + "-wal", noise);
         },
         State::Saving, 1234},
        {"damaged pages with a log beside them",
         [&] {
             std::string filler = "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
             for (int i = 0; i < 300; ++i)
                 filler +=
                     "INSERT INTO kv VALUES ('filler " + std::to_string(i) + "', " + std::to_string(i) + ");";
             // The coins are committed only in the log, and the main file's later pages are then
             // overwritten. The file, its log and its index must be set aside together, because
             // the log may hold the newest progress.
             makeStoreWithLog(path_, filler, "INSERT INTO kv VALUES ('coins', 1234)", true);
             std::string bytes = readBytes(path_);
             for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
             writeBytes(path_, bytes);
         },
         State::MovedAside, -1},
        {"a view named kv", [&] { sql("CREATE VIEW kv (key, value) AS SELECT 'coins', 1234"); },
         State::MovedAside, -1},
        {"a directory in the way",
         [&] {
             // A folder cannot be opened as a store, and the file inside it belongs to the user,
             // so it is neither moved nor emptied and the values stay in memory.
             fs::create_directory(path_);
             writeBytes(path_ + "/keep", "mine");
         },
         State::InMemory, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the folder keeps copies set aside by an earlier case out of this one's list.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        c.make();
        // Taken before any store opens the file, so the comparison also catches a change made by
        // the attempt to read it.
        const auto before = snapshot();
        engine::testing::LogRecorder log;
        {
            KeyValueStore store(path_);
            EXPECT_EQ(store.state(), c.state) << store.recoveryMessage();
            // An empty message and the Saving state must go together: any other outcome has to be
            // explained, and a good opening must not raise an alarm.
            EXPECT_EQ(store.state() == State::Saving, store.recoveryMessage().empty())
                << store.recoveryMessage();
            EXPECT_EQ(store.getInt("coins", -1), c.coins);
            // Only the absurd values case expects INT_MAX coins, and it is also the one with a
            // readable "best" of -5; elsewhere the default comes back.
            EXPECT_EQ(store.getInt("best", -1), c.coins == INT_MAX ? -5 : -1);
            store.setInt("after", 7);
            EXPECT_EQ(store.getInt("after"), 7);
        }
        if (c.state == State::MovedAside) {
            // The file and each companion it had, moved exactly as they were.
            const auto aside = asideFiles();
            ASSERT_FALSE(aside.empty());
            for (const auto& [name, print] : before) {
                // The part of the name after "progress.db" is carried over, so "progress.db-wal"
                // is looked for as the first copy's name with "-wal" added.
                const std::string moved = aside[0] + name.substr(std::string("progress.db").size());
                EXPECT_EQ(fingerprint(moved), print) << name;
            }
            // Equal counts mean that nothing beyond the original files was set aside.
            EXPECT_EQ(aside.size(), before.size());
        }
        if (c.state == State::MovedAside) {
            EXPECT_EQ(KeyValueStore(path_).getInt("after"), 7) << "the fresh store keeps what was saved";
        }
        if (c.state == State::InMemory) {
            EXPECT_EQ(readBytes(path_ + "/keep"), "mine");
        }
        if (c.state != State::MovedAside) continue;
        // A path the user named: the same file is refused, and it and its companions stay byte
        // for byte.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        // The first half moved the file away, so the same trouble is built again for the opening
        // that refuses it.
        c.make();
        const auto named = snapshot();
        KeyValueStore refused(path_, {.refuseDamaged = true});
        EXPECT_EQ(refused.state(), State::Refused) << refused.recoveryMessage();
        EXPECT_EQ(snapshot(), named);
    }
}

TEST_F(StoreTest, AStoreThatCannotBeWrittenShowsItsValuesAndKeepsChangesForTheSession) {
    {
        KeyValueStore store(path_);
        store.setInt("coins", 1234);
        store.setFloat("volume", 0.5f);
    }
    // With no companions left after closing, the values lie wholly in the main file, and comparing
    // its bytes covers the saved progress.
    for (const char* suffix : {"-wal", "-shm"}) ASSERT_FALSE(fs::exists(path_ + suffix));
    const std::string bytes = readBytes(path_);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // A read-only file in a folder the user may write to, then a read-only folder as well.
    for (fs::perms folder : {fs::perms::all, readable}) {
        SCOPED_TRACE(folder == readable ? "read-only folder" : "read-only file");
        fs::permissions(dir_, folder);
        // Root may write in spite of the permission bits, so the check runs as an ordinary user in
        // a child. A failed expectation there would not reach this process, so each check returns
        // its own number: 1 to 5 name the one that failed and 0 means they passed.
        const int status = asOrdinaryUser([&] {
            engine::testing::LogRecorder log;
            KeyValueStore store(path_);
            const std::string printed = log.text();
            if (store.state() != KeyValueStore::State::ReadOnly) return 1;
            if (store.getInt("coins") != 1234 || store.getFloat("volume") != 0.5f) return 2;
            // The change is visible for the session although it cannot be saved; the byte
            // comparison after the child ends shows that the file did not take it.
            store.setInt("coins", 1300);
            if (store.getInt("coins") != 1300) return 3;
            if (store.takeUnannouncedProblem() != KeyValueStore::Problem::ReadOnly) return 4;
            if (printed.find("cannot be written") == std::string::npos) return 5;
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readBytes(path_), bytes);
    }
    // TearDown has to delete the folder's entries, which an ordinary user can do only with write
    // permission on the folder.
    fs::permissions(dir_, fs::perms::owner_all);
}

// With refuseDamaged, neither a text file nor another program's valid database may be moved,
// replaced or given companions. The snapshot is compared while the refused store is still open, so
// files it made only for its lifetime would show too.
TEST_F(StoreTest, ANamedFileThatIsNotAStoreIsRefusedAndLeftUntouched) {
    const std::function<void()> makers[] = {
        [&] { writeBytes(path_, "# README\nnot a store\n"); },
        [&] {
            sqlite3* db = nullptr;
            sqlite3_open(path_.c_str(), &db);
            sqlite3_exec(db, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        },
    };
    for (const auto& make : makers) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        make();
        const auto before = snapshot();
        engine::testing::LogRecorder log;
        KeyValueStore store(path_, {.refuseDamaged = true});
        EXPECT_EQ(store.state(), KeyValueStore::State::Refused);
        EXPECT_NE(store.recoveryMessage().find("left untouched"), std::string::npos)
            << store.recoveryMessage();
        EXPECT_EQ(snapshot(), before);
    }
    // A good store at a named path opens as usual.
    fs::remove(path_);
    // A path with no file is not damage, so the same option still allows a new store to be started
    // there.
    KeyValueStore fresh(path_, {.refuseDamaged = true});
    EXPECT_EQ(fresh.state(), KeyValueStore::State::Saving);
}

TEST_F(StoreTest, TheDesktopGameRefusesANamedFileThatIsNotAStoreAndASecondCopy) {
    const auto run = [&](int& status) {
        // The arguments live in strings because argv needs writable characters, which string
        // literals do not offer.
        std::string prog = "quorvel", flag = "--store", path = path_;
        char* argv[] = {prog.data(), flag.data(), path.data()};
        ::testing::internal::CaptureStderr();
        // The factory returns no application, as both runs are expected to end at the store check
        // with an exit status and a message.
        status = engine::runDesktop(3, argv, enginetest::kAppInfo,
                                    [] { return std::unique_ptr<engine::Application>(); });
        return ::testing::internal::GetCapturedStderr();
    };
    writeBytes(path_, "# Quorvel\nA typo for the store.\n");
    const auto before = snapshot();
    int status = 0;
    std::string printed = run(status);
    // A refused file gives 2 and a store already in use gives 1, so a calling script can tell the
    // two apart.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(snapshot(), before);
    EXPECT_NE(printed.find(path_ + " is not a saved progress file"), std::string::npos) << printed;
    EXPECT_EQ(occurrences(printed, "left untouched"), 1) << printed;

    fs::remove(path_);
    // This store holds the path exclusively within the test process and stands for the first copy
    // of the game while runDesktop tries to be the second.
    KeyValueStore running(path_, {.exclusive = true});
    running.setInt("CURRENT SCORE", 40);
    printed = run(status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("Quorvel is already running with the store " + path_), std::string::npos)
        << printed;
    // The second start must leave the first copy's progress as it was.
    EXPECT_EQ(running.getInt("CURRENT SCORE"), 40);
}
