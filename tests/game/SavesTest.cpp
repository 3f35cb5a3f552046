// What the player's progress goes through: operations that save several values killed at every
// step, totals at their limits, and the store's troubles told on the main menu.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/testing/SyncWatch.h"
#include "scenes/GameOverScene.h"
#include "tests/support/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::testing::Device;

class SavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-saves-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/progress.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<Device> device() {
        engine::testing::DeviceOptions options = gametest::headless();
        options.render = std::getenv("QUORVEL_SHOT") != nullptr;  // to look at a notice
        options.storePath = path_;
        return gametest::makeDevice(options);
    }

    // The committed values of `keys`, read from the file by a plain read-only connection (which
    // never syncs the disk).
    std::vector<int> committedNow(const std::vector<std::string>& keys) {
        sqlite3* db = nullptr;
        std::vector<int> values;
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            for (const auto& k : keys) {
                sqlite3_stmt* s = nullptr;
                sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &s, nullptr);
                sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
                values.push_back(sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1);
                sqlite3_finalize(s);
            }
        sqlite3_close(db);
        return values;
    }

    // The stored values of `keys`, read from the file by a fresh store.
    std::vector<int> storedNow(const std::vector<std::string>& keys) {
        engine::KeyValueStore store(path_);
        std::vector<int> values;
        for (const auto& k : keys) values.push_back(store.getInt(k, -1));
        return values;
    }

    // Plays `setup` then `operation` in a child process that is killed right after the n-th write of
    // the operation returns, for n = 1, 2, ... until the operation ends without an n-th write. After
    // each kill the file must hold `keys` as they were before the operation or as they are after it.
    void killAtEveryWrite(const std::function<void(Device&)>& setup,
                          const std::function<void(Device&)>& operation, const std::vector<std::string>& keys,
                          const std::vector<int>& before, const std::vector<int>& after) {
        int kills = 0;
        for (int n = 1; n < 100; ++n) {
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_ + suffix);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto d = device();
                setup(*d);
                int writes = 0;
                d->store().setAfterWriteHook([&] {
                    if (++writes == n) raise(SIGKILL);
                });
                operation(*d);
                _exit(storedNow(keys) == after ? 0 : 3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0) << "the operation did not save what it should";
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            ++kills;
            const std::vector<int> now = storedNow(keys);
            EXPECT_TRUE(now == before || now == after)
                << "killed after write " << n << ": " << ::testing::PrintToString(now);
        }
        EXPECT_GE(kills, 2);
    }

    std::string dir_;
    std::string path_;
};

engine::Point2 face(const GUI& gui, int button) {
    return gui.boards[gui.btns[button].face].parts[0]->getPosition();
}

void tapAndSettle(Device& device, engine::Point2 p) {
    device.tap(p.x, p.y);
    device.advance(0.2);
}

}  // namespace

TEST_F(SavesTest, APurchaseKilledAtAnyWriteIsWholeOrNotAtAll) {
    killAtEveryWrite(
        [](Device& d) {
            d.store().setInt("TOTAL COINS", 1500);
            GameScene* gs = gametest::launchToMenu(d);
            tapAndSettle(d, gs->gui.preBtns[2].unpressed->getPosition());  // model 2
            tapAndSettle(d, face(gs->gui, 0));                             // "BUY"
        },
        [](Device& d) { tapAndSettle(d, face(gametest::gameScene(d)->gui, 1)); },  // "BUY" in the notice
        {"TOTAL COINS", "IS HELICOPTER 2 PURCHASED"}, {1500, -1}, {500, 1});
}

// A purchase and a banked game over must survive a power cut once the player sees them: on a
// slow disk the game goes on while the sync is under way, and shows the result only after it.
TEST_F(SavesTest, APurchaseAndBankedTotalsShowOnlyOnceTheyAreOnTheDisk) {
    engine::testing::SyncWatch watch;  // the device's store opens through it
    engine::testing::DeviceOptions options = gametest::headless();
    options.storePath = path_;
    options.waitForDisk = false;
    auto d = gametest::makeDevice(options);
    engine::KeyValueStore& store = d->store();
    store.setInt("IS TUTORIAL NEEDED 1", 0);
    store.setInt("IS TUTORIAL NEEDED 2", 0);
    store.setInt("TOTAL COINS", 1500);
    GameScene* gs = gametest::launchToMenu(*d);
    watch.clear();
    tapAndSettle(*d, gs->gui.preBtns[2].unpressed->getPosition());  // model 2
    tapAndSettle(*d, face(gs->gui, 0));                             // "BUY"
    ASSERT_EQ(gs->gui.getNoticeDesignation(), "payment");

    watch.holdSyncs();
    tapAndSettle(*d, face(gs->gui, 1));  // "BUY" in the notice
    d->advance(0.3);
    EXPECT_EQ(committedNow({"TOTAL COINS", "IS HELICOPTER 2 PURCHASED"}), (std::vector<int>{500, 1}))
        << "committed at once";
    EXPECT_EQ(gs->gui.getNoticeDesignation(), "") << "told before it is safe";
    watch.release();
    store.waitDurable();
    d->frames(2);
    EXPECT_EQ(gs->gui.getNoticeDesignation(), "heli purchased");
    tapAndSettle(*d, face(gs->gui, 0));  // "OK"

    tapAndSettle(*d, gs->gui.preBtns[0].unpressed->getPosition());  // "play"
    store.setInt("CURRENT COINS", 7);
    store.setInt("CURRENT SCORE", 900);
    watch.holdSyncs();
    gs->goToGameOverScene(0);
    d->advance(9.0);
    EXPECT_EQ(committedNow({"TOTAL COINS", "TOTAL SCORE"}), (std::vector<int>{507, 900}))
        << "banked on leaving";
    EXPECT_NE(d->findNode<GameOverScene>(), nullptr) << "the menu showed the totals before they were safe";
    watch.release();
    store.waitDurable();
    d->advance(0.5);
    EXPECT_EQ(d->findNode<GameOverScene>(), nullptr);
    ASSERT_NE(gametest::gameScene(*d), nullptr);
    EXPECT_EQ(gametest::gameScene(*d)->gui.boards[3].content->getString(), "507");
    EXPECT_EQ(watch.countOn(std::this_thread::get_id()), 0) << "the game waited for the disk";
}

TEST_F(SavesTest, ABankedGameOverKilledAtAnyWriteIsWholeOrNotAtAll) {
    killAtEveryWrite(
        [](Device& d) {
            engine::KeyValueStore& store = d.store();
            store.setInt("IS TUTORIAL NEEDED 1", 0);
            store.setInt("IS TUTORIAL NEEDED 2", 1);
            store.setInt("TOTAL COINS", 100);
            store.setInt("TOTAL SCORE", 400);
            GameScene* gs = gametest::launchToMenu(d);
            tapAndSettle(d, gs->gui.preBtns[0].unpressed->getPosition());  // "play"
            store.setInt("CURRENT COINS", 7);
            store.setInt("CURRENT SCORE", 900);
            gs->goToGameOverScene(0);
        },
        [](Device& d) { d.advance(8.0); },  // the game-over scene leaves by itself
        {"TOTAL COINS", "TOTAL SCORE", "IS TUTORIAL NEEDED 2"}, {100, 400, 1}, {107, 900, 0});
}

TEST_F(SavesTest, TamperedTotalsReadAsTheNearestValidValueAndBankingSaturates) {
    struct Case {
        const char* what;
        std::function<void(engine::KeyValueStore&)> tamper;
        const char *coinsShown, *bestShown;
        int coinsAfterRun;  // after banking a run of 7 coins
    };
    const Case cases[] = {
        {"negative",
         [](engine::KeyValueStore& s) {
             s.setInt("TOTAL COINS", -50);
             s.setInt("TOTAL SCORE", -10);
         },
         "0", "0", 7},
        {"near the maximum",
         [](engine::KeyValueStore& s) {
             s.setInt("TOTAL COINS", INT_MAX - 3);
             s.setInt("TOTAL SCORE", INT_MAX);
         },
         "2147483644", "2147483647", INT_MAX},
        {"beyond any int",
         [](engine::KeyValueStore& s) {
             s.setFloat("TOTAL COINS", 1e30f);
             s.setFloat("TOTAL SCORE", -1e30f);
         },
         "2147483647", "0", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_ + suffix);
        auto d = device();
        engine::KeyValueStore& store = d->store();
        store.setInt("IS TUTORIAL NEEDED 1", 0);
        store.setInt("IS TUTORIAL NEEDED 2", 0);
        c.tamper(store);
        GameScene* gs = gametest::launchToMenu(*d);
        ASSERT_NE(gs, nullptr);
        GUI& gui = gs->gui;
        EXPECT_EQ(gui.boards[3].content->getString(), c.coinsShown);
        EXPECT_EQ(gui.boards[12].content->getString(), c.bestShown);
        // Models 2 and 3 need no score, whatever the stored best says: their price is offered.
        for (int model : {1, 2}) {
            tapAndSettle(*d, gui.preBtns[2].unpressed->getPosition());
            EXPECT_TRUE(gui.boards[2].parts[0]->isVisible()) << "model " << model + 1;
            EXPECT_FALSE(gui.boards[13].parts[0]->isVisible()) << "model " << model + 1;
        }
        tapAndSettle(*d, gui.preBtns[1].unpressed->getPosition());
        tapAndSettle(*d, gui.preBtns[1].unpressed->getPosition());
        tapAndSettle(*d, gui.preBtns[0].unpressed->getPosition());  // "play"
        store.setInt("CURRENT COINS", 7);
        store.setInt("CURRENT SCORE", 100);
        gs->goToGameOverScene(0);
        d->advance(8.0);
        EXPECT_EQ(store.getInt("TOTAL COINS"), c.coinsAfterRun);
        EXPECT_GE(store.getInt("TOTAL SCORE"), 100);
    }
}

TEST_F(SavesTest, AStoreProblemIsToldOnceOnTheMainMenuAndTheGameStaysPlayable) {
    std::ofstream(path_) << "not a store";
    {
        auto d = device();
        GameScene* gs = gametest::launchToMenu(*d);
        ASSERT_NE(gs, nullptr);
        GUI& gui = gs->gui;
        EXPECT_EQ(gui.getNoticeDesignation(), "saving");
        EXPECT_EQ(gui.boards[6].title->getString(), "NOTICE!");
        EXPECT_NE(gui.boards[6].content->getString().find("DAMAGED"), std::string::npos);
        if (const char* shot = std::getenv("QUORVEL_SHOT")) d->screenshot(shot);
        EXPECT_TRUE(gui.boards[6].parts[0]->isVisible());
        tapAndSettle(*d, face(gui, 1));  // "OK"
        EXPECT_EQ(gui.getNoticeDesignation(), "");
        tapAndSettle(*d, gui.preBtns[0].unpressed->getPosition());  // "play"
        EXPECT_TRUE(gs->isGameStarted);
        // Told once: the next main menu is quiet.
        gs->goToGameOverScene(0);
        d->advance(8.0);
        ASSERT_NE(gametest::gameScene(*d), nullptr);
        EXPECT_EQ(gametest::gameScene(*d)->gui.getNoticeDesignation(), "");
    }
    // A store that cannot be made at all says that nothing is saved this session.
    std::ofstream(dir_ + "/file") << "a file where a folder should be";
    engine::testing::DeviceOptions options = gametest::headless();
    options.storePath = dir_ + "/file/progress.db";
    auto d = gametest::makeDevice(options);
    GameScene* gs = gametest::launchToMenu(*d);
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->gui.getNoticeDesignation(), "saving");
    EXPECT_EQ(gs->gui.boards[6].content->getString(), "NO SAVING THIS SESSION!");
    d->backKey();  // the back key closes it like the other notices
    d->advance(0.2);
    EXPECT_EQ(gs->gui.getNoticeDesignation(), "");
    EXPECT_EQ(d->log().count("the saved progress at " + options.storePath), 1) << d->log().text();
}

TEST_F(SavesTest, ARunWhoseSavesFailKeepsCountingAndBanksAtTheNextCommit) {
    auto d = device();
    engine::KeyValueStore& store = d->store();
    store.setInt("IS TUTORIAL NEEDED 1", 0);
    store.setInt("IS TUTORIAL NEEDED 2", 0);
    store.setInt("TOTAL COINS", 100);
    GameScene* gs = gametest::launchToMenu(*d);
    tapAndSettle(*d, gs->gui.preBtns[0].unpressed->getPosition());  // "play"
    d->advance(1.0);
    const int scoreBefore = store.getInt("CURRENT SCORE");

    // The disk fills up: no file may grow any more.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    full.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &full);
    d->advance(1.0);
    EXPECT_GE(store.getInt("CURRENT SCORE"), scoreBefore + 9) << "the run keeps counting";
    gs->coinCollect({100, 100});
    gs->coinCollect({100, 100});
    const int score = store.getInt("CURRENT SCORE");
    gs->goToGameOverScene(0);
    d->advance(8.5);
    GameScene* menu = gametest::gameScene(*d);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->gui.getNoticeDesignation(), "saving");
    EXPECT_NE(menu->gui.boards[6].content->getString().find("SAVING FAILED"), std::string::npos);
    EXPECT_EQ(menu->gui.boards[3].content->getString(), "102") << "the banked coins are shown";
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(d->log().count("could not save"), 1) << "told once: " << d->log().text();

    // Space again: the next commit saves what the failed ones kept.
    tapAndSettle(*d, face(menu->gui, 1));                             // "OK"
    tapAndSettle(*d, menu->gui.preBtns[2].unpressed->getPosition());  // writes the selected model
    EXPECT_EQ(storedNow({"TOTAL COINS", "TOTAL SCORE"}), (std::vector<int>{102, score}));
}
