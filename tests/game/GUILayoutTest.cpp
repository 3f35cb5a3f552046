// The interface at every screen shape: whatever the player must read or touch lies inside the
// play band (the part a taller screen leaves unbarred), no two of those overlap, and every text's
// rendered glyphs sit inside their board with a margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Rect;

struct Shape {
    int w, h;
};
// 16:9 monitors; today's phones held sideways (19.5:9 to 21:9, at high pixel ratios) and 21:9
// and 2.5K monitors, whose play area the scale rate's cap shrinks to the height; 16:10 and 4:3
// screens taller than the play area; small 5:3 and 16:9 phones.
constexpr Shape kShapes[] = {{1280, 720},  {1920, 1080}, {2340, 1080}, {2400, 1080}, {2532, 1170},
                             {2560, 1080}, {2778, 1284}, {2796, 1290}, {3200, 1440}, {1280, 800},
                             {2048, 1536}, {1024, 768},  {800, 600},   {800, 480},   {640, 360}};

std::string name(Shape s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

float scaleRate(Shape s) { return GameApp::scaleRateFor(static_cast<float>(s.w), static_cast<float>(s.h)); }

// The centred band 1440 x scale rate high (the whole screen when that is not taller).
Rect band(Shape s) {
    const float h = std::min(static_cast<float>(s.h), 1440 * scaleRate(s));
    return {0, (static_cast<float>(s.h) - h) / 2, static_cast<float>(s.w), h};
}

Rect around(engine::Point2 centre, engine::Size2 size) {
    return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

Rect unite(Rect a, Rect b) {
    const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

Rect inset(Rect r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy}; }

bool inside(Rect inner, Rect outer) {
    constexpr float kSlack = 0.5f;  // edges snap to whole pixels
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

bool overlap(Rect a, Rect b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string str(Rect r) {
    return "[" + std::to_string(static_cast<int>(r.minX())) + ".." +
           std::to_string(static_cast<int>(r.maxX())) + " x " + std::to_string(static_cast<int>(r.minY())) +
           ".." + std::to_string(static_cast<int>(r.maxY())) + "]";
}

bool shown(const engine::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool boardShown(const GUI::Board& b) { return b.parts[0] && shown(b.parts[0]); }

// Where a board is drawn: its record's size around its centre strip (a pressed face moves).
Rect boardRect(const GUI::Board& b) { return around(b.parts[0]->getPosition(), b.size); }

Rect buttonRect(const GUI& gui, int n) {
    return unite(boardRect(gui.boards[gui.btns[n].bg]), boardRect(gui.boards[gui.btns[n].face]));
}

Rect spriteRect(const engine::Node* n) { return around(n->getPosition(), n->getContentSize()); }

Rect drawingRect(const engine::DrawNode* d) {
    const Rect local = d->localDrawBounds();
    return {local.x + d->getPosition().x, local.y + d->getPosition().y, local.width, local.height};
}

Rect ink(const engine::Label* label) { return engine::testing::Device::inkBox(label); }

// The glyphs keep this far inside the edges of what they are written on.
float margin(Rect board) { return std::max(1.0f, 0.05f * board.height); }

void expectInkInside(const engine::Label* label, Rect board, const std::string& what) {
    if (!label || !shown(label) || label->getString().empty()) return;
    const Rect box = ink(label);
    EXPECT_GT(box.width, 0) << what;
    const float m = margin(board);
    EXPECT_TRUE(inside(box, inset(board, m, m)))
        << what << " \"" << label->getString() << "\" ink " << str(box) << " board " << str(board);
}

// The title bar's stitched field: the stitching runs 24/150 of its height below its top edge and
// 24/1200 of its width in from its sides; the bottom edge is open.
void expectTitleInside(const GUI::Board& b, const std::string& what) {
    if (!b.titleBar || !shown(b.title)) return;
    const Rect bar = spriteRect(b.titleBar);
    const float stitchX = bar.width * 24 / 1200, stitchY = bar.height * 24 / 150;
    const Rect field{bar.x + stitchX, bar.y, bar.width - 2 * stitchX, bar.height - stitchY};
    const float m = margin(bar);
    const Rect box = ink(b.title);
    EXPECT_TRUE(inside(box, inset(field, m, m)))
        << what << " title \"" << b.title->getString() << "\" ink " << str(box) << " bar " << str(bar);
}

// Every shown board's and button's text sits inside its board; titles inside their stitching.
void expectTextsOnTheirBoards(const GUI& gui, const std::string& what) {
    for (int b = 0; b < GUI::kBoards; ++b) {
        const GUI::Board& board = gui.boards[b];
        if (!boardShown(board)) continue;
        expectTitleInside(board, what + " board " + std::to_string(b));
        // A notice's message lies on the board's field under its title bar.
        Rect field = boardRect(board);
        if (board.titleBar) field.height = spriteRect(board.titleBar).minY() - field.y;
        expectInkInside(board.content, field, what + " board " + std::to_string(b));
    }
}

struct Item {
    std::string what;
    Rect box;
};

void expectInBandAndApart(const std::vector<Item>& items, Rect band, const std::string& what) {
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(inside(items[i].box, band))
            << what << ": " << items[i].what << " " << str(items[i].box) << " outside the band " << str(band);
        for (size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(overlap(items[i].box, items[j].box))
                << what << ": " << items[i].what << " " << str(items[i].box) << " overlaps " << items[j].what
                << " " << str(items[j].box);
    }
}

// The main menu's boards and buttons that are shown, each with what lies on it.
std::vector<Item> menuItems(const GUI& gui) {
    std::vector<Item> items;
    auto board = [&](int b, const char* what) {
        if (boardShown(gui.boards[b])) items.push_back({what, boardRect(gui.boards[b])});
    };
    board(0, "play frame");
    board(1, "shop panel");
    board(2, "price board");
    board(3, "coin total");
    board(11, "high-score caption");
    board(12, "high-score value");
    board(13, "unlock board");
    if (!gui.btnHidden[0]) items.push_back({"BUY", buttonRect(gui, 0)});
    items.push_back({"settings", buttonRect(gui, 3)});
    return items;
}

Rect noticeRect(const GUI& gui, int b) {
    return unite(boardRect(gui.boards[b]), spriteRect(gui.boards[b].titleBar));
}

engine::Point2 faceCentre(const GUI& gui, int n) {
    return gui.boards[gui.btns[n].face].parts[0]->getPosition();
}

struct Menu {
    std::unique_ptr<engine::testing::Device> device;
    GameScene* gs = nullptr;
    // Wide numbers by default: the coin total and the best score as long as they get in play.
    explicit Menu(Shape s, int coins = 12345, int best = 4321)
        : device(gametest::makeDevice(gametest::headless(s.w, s.h))) {
        gametest::skipLessons(*device);
        device->store().setInt("TOTAL COINS", coins);
        device->store().setInt("TOTAL SCORE", best);
        gs = gametest::launchToMenu(*device);
    }
    void tapAt(engine::Point2 p) {
        device->tap(p.x, p.y);
        device->advance(0.2);
    }
};

}  // namespace

TEST(GUILayout, MenuBoardsKeepApartAtTheLargestTotals) {
    // Totals stop at the int maximum: ten digits on the coin total and the high-score value.
    constexpr int kMax = std::numeric_limits<int>::max();
    for (const Shape s : kShapes) {
        SCOPED_TRACE(name(s));
        Menu menu(s, kMax, kMax);
        ASSERT_NE(menu.gs, nullptr);
        GUI& gui = menu.gs->gui;
        expectInBandAndApart(menuItems(gui), band(s), "largest totals");
        expectTextsOnTheirBoards(gui, "largest totals");
    }
}

TEST(GUILayout, MenuShopAndNoticesLieInTheBandApartWithTheirTextsOnTheirBoards) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(name(s));
        Menu menu(s);
        ASSERT_NE(menu.gs, nullptr);
        GUI& gui = menu.gs->gui;
        // Models 1 (owned), 2 and 3 (for sale), 4 and 5 (locked below 5000 and 7500).
        for (int model = 1; model <= 5; ++model) {
            const std::string what = "model " + std::to_string(model);
            std::vector<Item> items = menuItems(gui);
            expectInBandAndApart(items, band(s), what);
            for (int i : {0, 1, 2}) {
                if (gui.preBtnHidden[i] || !shown(gui.preBtns[i].unpressed)) continue;
                EXPECT_TRUE(inside(spriteRect(gui.preBtns[i].unpressed), band(s)))
                    << what << " picture " << i;
            }
            expectTextsOnTheirBoards(gui, what);
            expectInkInside(gui.frLabel, boardRect(gui.boards[1]), what + " FR");
            expectInkInside(gui.hpLabel, boardRect(gui.boards[1]), what + " HP");
            EXPECT_FALSE(overlap(ink(gui.frLabel), ink(gui.hpLabel))) << what;
            EXPECT_EQ(boardShown(gui.boards[13]), model >= 4) << what;
            menu.tapAt(gui.preBtns[2].unpressed->getPosition());
        }

        // The longest of the saving notice's messages.
        gui.savingMessage = "READ-ONLY SAVE NOT UPDATED!";
        for (const char* notice : {"exit", "payment", "settings", "not enough", "heli purchased", "saving"}) {
            gui.showNoticeBoard(true, notice);
            menu.device->advance(0.2);
            const Rect board = noticeRect(gui, 6);
            std::vector<Item> items{{std::string(notice) + " notice", board},
                                    {"play frame", boardRect(gui.boards[0])}};
            expectInBandAndApart(items, band(s), notice);
            expectTextsOnTheirBoards(gui, notice);
            // The buttons lie on the notice, under its title, apart from each other and the message.
            std::vector<Item> onNotice;
            for (int n : {1, 2})
                if (!gui.btnHidden[n])
                    onNotice.push_back({"button " + std::to_string(n), buttonRect(gui, n)});
            const engine::Label* message = gui.boards[6].content;
            if (message && shown(message)) onNotice.push_back({"message", ink(message)});
            Rect field = boardRect(gui.boards[6]);
            field.height = spriteRect(gui.boards[6].titleBar).minY() - field.y;
            expectInBandAndApart(onNotice, field, std::string(notice) + " field");
            gui.showNoticeBoard(false, notice);
            menu.device->advance(0.2);
        }
    }
}

TEST(GUILayout, HeadsUpDisplayAndPauseNoticesLieInTheBandApart) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(name(s));
        Menu menu(s);
        ASSERT_NE(menu.gs, nullptr);
        GUI& gui = menu.gs->gui;
        menu.tapAt(gui.preBtns[0].unpressed->getPosition());
        ASSERT_EQ(gui.screen, "game");
        menu.gs->coinCollect(
            {static_cast<float>(s.w) / 2, static_cast<float>(s.h) / 2});  // a coin on the counter
        menu.device->advance(0.3);
        gui.showAlert("WEAPON SWAPPED", GUI::kYellow, {255, 127, 0, 255});
        menu.device->advance(0.5);  // the alert at rest, between its blinks
        engine::Label* alert = nullptr;
        for (engine::Label* l : menu.device->findNodes<engine::Label>())
            if (l->getString() == "WEAPON SWAPPED") alert = l;
        ASSERT_NE(alert, nullptr);
        const std::vector<Item> hud{{"coins", boardRect(gui.boards[0])},
                                    {"score", boardRect(gui.boards[1])},
                                    {"pause", buttonRect(gui, 0)},
                                    {"HP bar", drawingRect(gui.hpBarDrawing)},
                                    {"penalty lights", drawingRect(gui.pinaltyBarDrawing)},
                                    {"alert", ink(alert)}};
        expectInBandAndApart(hud, band(s), "heads-up display");
        expectTextsOnTheirBoards(gui, "heads-up display");

        menu.tapAt(faceCentre(gui, 0));
        menu.device->advance(0.3);
        auto* pause = menu.device->findNode<PauseScene>();
        ASSERT_NE(pause, nullptr);
        for (const char* notice : {"paused", "quit"}) {
            if (std::string(notice) == "quit") {
                pause->gui.showNoticeBoard(false, "paused");
                pause->gui.showNoticeBoard(true, "quit");
            }
            std::vector<Item> items;
            for (int n = 0; n < 4; ++n)
                if (!pause->gui.btnHidden[n])
                    items.push_back({"button " + std::to_string(n), buttonRect(pause->gui, n)});
            const Rect board = noticeRect(pause->gui, 0);
            for (const Item& i : items) EXPECT_TRUE(inside(i.box, board)) << notice << " " << i.what;
            items.push_back({"notice", board});
            expectInBandAndApart({items.back()}, band(s), notice);
            items.pop_back();
            expectInBandAndApart(items, board, notice);
            expectTextsOnTheirBoards(pause->gui, notice);
        }
    }
}

TEST(GUILayout, GameOverNoticeHomeButtonAndCelebrationKeepApart) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(name(s));
        Menu menu(s);
        ASSERT_NE(menu.gs, nullptr);
        menu.tapAt(menu.gs->gui.preBtns[0].unpressed->getPosition());
        menu.device->store().setInt("CURRENT COINS", 95);
        menu.device->store().setInt("CURRENT SCORE", 12345);  // a new best: the celebration runs
        menu.gs->goToGameOverScene(0);
        auto* go = menu.device->findNode<GameOverScene>();
        ASSERT_NE(go, nullptr);
        GUI& gui = go->gui;
        // Through the whole sequence the rising label crosses no other text, and every result lies
        // on the notice under its title.
        bool celebrated = false;
        float lowest = 1e9f, highest = -1e9f;
        for (double t = 0; t < 7.5; t += 0.05) {
            menu.device->advance(0.05);
            if (menu.device->findNode<GameOverScene>() != go) break;
            const GUI::Board& notice = gui.boards[0];
            Rect field = boardRect(notice);
            field.height = spriteRect(notice.titleBar).minY() - field.y;
            for (engine::Label* l : {gui.coinsCaption, gui.coinsValue, gui.highScoreCaption,
                                     gui.highScoreValue, gui.scoreCaption, gui.scoreValue})
                expectInkInside(l, field, "result");
            expectTitleInside(notice, "game over");
            engine::Label* rising = gui.newHighScoreLabel;
            if (!rising || rising->getOpacity() == 0) continue;
            celebrated = true;
            const Rect r = ink(rising);
            lowest = std::min(lowest, r.minY());
            highest = std::max(highest, r.minY());
            EXPECT_TRUE(inside(r, band(s))) << "celebration " << str(r) << " at " << t;
            for (engine::Label* other : menu.device->findNodes<engine::Label>()) {
                if (other == rising || !shown(other) || other->getOpacity() == 0 ||
                    other->getString().empty())
                    continue;
                EXPECT_FALSE(overlap(r, ink(other)))
                    << "celebration " << str(r) << " over \"" << other->getString() << "\" at " << t;
            }
            if (t > 5) break;
        }
        EXPECT_TRUE(celebrated);
        // It rises through the space above the notice: at least a tenth of the screen's height.
        EXPECT_GT(highest - lowest, 0.1f * static_cast<float>(s.h)) << "the celebration rises";
        ASSERT_FALSE(gui.preBtnHidden[3]) << "the home button shows";
        const std::vector<Item> items{{"notice", noticeRect(gui, 0)},
                                      {"home frame", boardRect(gui.boards[1])},
                                      {"countdown", ink(gui.mainMenuCountdown)}};
        expectInBandAndApart(items, band(s), "game over");
        EXPECT_TRUE(inside(spriteRect(gui.preBtns[3].unpressed), boardRect(gui.boards[1])));
    }
}

TEST(GUILayout, LessonsPromptsLieInTheBand) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(name(s));
        auto device = gametest::makeDevice(gametest::headless(s.w, s.h));
        GameScene* gs = gametest::launchToMenu(*device);
        ASSERT_NE(gs, nullptr);
        const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        for (int lesson = 1; lesson <= 4; ++lesson) {
            device->advance(0.6);
            auto* t = device->findNode<TutorialScene>();
            ASSERT_NE(t, nullptr) << lesson;
            device->advance(lesson <= 2 ? 1.1 : lesson == 3 ? 3.1 : 4.1);  // "OK!" shows
            std::vector<Item> items{{"prompt", ink(t->promptLabel)}, {"OK!", ink(t->okLabel)}};
            if (lesson <= 2) items.push_back({"finger", spriteRect(t->finger)});
            expectInBandAndApart(items, band(s), "lesson " + std::to_string(lesson));
            device->tap(10, static_cast<float>(s.h) / 2);
        }
    }
}
