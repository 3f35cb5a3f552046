// The GUI's kit (boards, buttons, hiding, letterbox bars), its screens and their removal, and the
// heads-up display, on the game scene of the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

namespace {

// Compares the positions, sizes, colours, visibility flags and node counts that the GUI leaves on
// the scene with values worked out by hand in interface units. Apart from the pure layout table, a
// test makes its own device, launches to the menu and then reads or drives the scene's own GUI.
// Some tests also set up a second GUI on the same scene. Its nodes join the same layer, so counts
// there are taken as differences from an earlier count. The display tests move the device's clock
// by frames or seconds before they look at pixels or at opacities that change over time.
constexpr float kEps = 1e-3f;
// 1920 x 1080 gives scale rate 0.75: the interface unit is 150 x 0.75.
constexpr float kU = 112.5f;
// Expected positions are built from these, so they hold only while the headless device made
// without arguments is 1920 x 1080.
constexpr float kW = 1920, kH = 1080;

// A mismatch is recorded but does not stop the caller, so one run reports every wrong coordinate.
// The label tells table rows apart.
void expectPoint(engine::Point2 actual, engine::Point2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

void expectSize(engine::Size2 actual, engine::Size2 expected, const std::string& what) {
    EXPECT_NEAR(actual.width, expected.width, kEps) << what;
    EXPECT_NEAR(actual.height, expected.height, kEps) << what;
}

// The board's seven parts lie where the 9-slice layout of its record puts them.
void expectLaidOut(const GUI::Board& board, const std::string& what) {
    // The expected layout comes from the board's own record, so this proves only that the parts
    // agree with the record. Whether the recorded size and centre are right must be checked
    // separately, as the callers do.
    const GUI::BoardLayout l = GUI::getBoardSizePos(board.size, board.pos);
    for (int k = 0; k < GUI::kBoardParts; ++k) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(board.parts[k], nullptr) << what;
        expectPoint(board.parts[k]->getPosition(), l.centres[k], what + " part " + std::to_string(k));
        expectSize(board.parts[k]->getContentSize(), l.sizes[k], what + " part " + std::to_string(k));
    }
}

// A missing part counts as hidden. True needs all the parts visible, while false needs just one
// that is not, so a false result does not prove that the whole board is gone.
bool boardShown(const GUI::Board& board) {
    return std::all_of(std::begin(board.parts), std::end(board.parts),
                       [](engine::Sprite* p) { return p && p->isVisible(); });
}

// Counts direct children only. A title hangs under its title bar, so a titled board adds one node
// for the two of them.
int countChildren(engine::Node* layer) { return static_cast<int>(layer->getChildren().size()); }

}  // namespace

TEST(GUIKit, NineSliceLayoutTable) {
    struct Case {
        engine::Size2 size;
        engine::Point2 centre;
        float corner;
    };
    // The corner is an eighth of the shorter side, whichever side that is. In the last row 75 / 8
    // = 9.375.
    const Case cases[] = {
        {{800, 400}, {0, 0}, 50},    // wide: an eighth of the height
        {{400, 400}, {10, 20}, 50},  // square: an eighth of the width
        {{200, 800}, {-5, 7}, 25},   // tall: an eighth of the width
        {{337.5f, 75}, {1785, 986}, 9.375f},
    };
    for (const Case& c : cases) {
        const GUI::BoardLayout l = GUI::getBoardSizePos(c.size, c.centre);
        const float w = c.size.width, h = c.size.height, x = c.centre.x, y = c.centre.y, k = c.corner;
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        // The centre strip takes the full height and the side strips lose a corner at each end, so
        // the parts tile the board without overlap. For 800 x 400: 700 x 400 + 2 x 50 x 300 + 4 x
        // 50 x 50 = 320000 = 800 x 400.
        expectSize(l.sizes[0], {w - 2 * k, h}, what + " centre strip");
        expectPoint(l.centres[0], {x, y}, what + " centre strip");
        expectSize(l.sizes[1], {k, h - 2 * k}, what + " left strip");
        expectPoint(l.centres[1], {x - w / 2 + k / 2, y}, what + " left strip");
        expectSize(l.sizes[2], {k, h - 2 * k}, what + " right strip");
        expectPoint(l.centres[2], {x + w / 2 - k / 2, y}, what + " right strip");
        // Parts 3 to 6 in order: top left, bottom left, top right, bottom right, with y growing
        // upwards. The picture flips of the parts depend on this order.
        const engine::Point2 corners[] = {{x - w / 2 + k / 2, y + h / 2 - k / 2},
                                          {x - w / 2 + k / 2, y - h / 2 + k / 2},
                                          {x + w / 2 - k / 2, y + h / 2 - k / 2},
                                          {x + w / 2 - k / 2, y - h / 2 + k / 2}};
        for (int i = 0; i < 4; ++i) {
            expectSize(l.sizes[3 + i], {k, k}, what + " corner");
            expectPoint(l.centres[3 + i], corners[i], what + " corner " + std::to_string(3 + i));
        }
    }
    // The worked example: 800 x 400 at the origin.
    const GUI::BoardLayout l = GUI::getBoardSizePos({800, 400}, {0, 0});
    // The corner is 400 / 8 = 50, so the centre strip is 800 - 100 = 700 wide. The left strip's
    // centre is -400 + 25 = -375, and the lowest corner's centre is -200 + 25 = -175.
    expectSize(l.sizes[0], {700, 400}, "centre strip");
    expectPoint(l.centres[1], {-375, 0}, "left strip");
    expectSize(l.sizes[1], {50, 300}, "left strip");
    expectPoint(l.centres[6], {375, -175}, "bottom-right corner");
}

TEST(GUIKit, BoardPartsUseTheirPicturesMirroredAndTinted) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    // The scene is dereferenced from here on, so a failed launch has to end the test instead of
    // only being recorded.
    ASSERT_NE(gs, nullptr);
    // Board 3 (coin total): sky blue parts at opacity 127; text and icon stay opaque.
    const GUI::Board& coins = gs->gui.boards[3];
    expectLaidOut(coins, "coin board");
    struct Part {
        const char* image;
        bool flipX, flipY;
    };
    // One corner picture serves all four corners. It is drawn for the top right, so part 5 is
    // unflipped, the left corners flip in x and the bottom ones in y; part 4, at the bottom left,
    // needs both.
    const Part parts[GUI::kBoardParts] = {
        {"board_body.png", false, false},  {"board_body.png", false, false},
        {"board_body.png", false, false},  {"board_corner.png", true, false},
        {"board_corner.png", true, true},  {"board_corner.png", false, false},
        {"board_corner.png", false, true},
    };
    for (int k = 0; k < GUI::kBoardParts; ++k) {
        engine::Sprite* p = coins.parts[k];
        EXPECT_EQ(p->getImagePath(), parts[k].image) << k;
        EXPECT_EQ(p->isFlippedX(), parts[k].flipX) << k;
        EXPECT_EQ(p->isFlippedY(), parts[k].flipY) << k;
        EXPECT_EQ(p->getColor(), GUI::kSkyBlue) << k;
        EXPECT_EQ(p->getOpacity(), 127) << k;
        EXPECT_EQ(p->getLocalZOrder(), 4) << k;
    }
    ASSERT_NE(coins.content, nullptr);
    EXPECT_EQ(coins.content->getOpacity(), 255);
    EXPECT_EQ(coins.content->getColor(), GUI::kGold);
    EXPECT_TRUE(coins.content->getStyle().bold);
    ASSERT_NE(coins.icon, nullptr);
    EXPECT_EQ(coins.icon->getOpacity(), 255);
}

TEST(GUIKit, SizesShadesAndTextWithIcon) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    expectSize(gui.btnUnit, {kU, kU}, "unit");
    // The width is one unit plus 0.4 units for each byte of text: "BUY" gives 1 + 3 x 0.4 = 2.2
    // and "NOTICE" 1 + 6 x 0.4 = 3.4. The height stays at two thirds of a unit, 75 here.
    const std::pair<const char*, float> widths[] = {{"", 1}, {"BUY", 2.2f}, {"NOTICE", 3.4f}, {"12345", 3}};
    for (const auto& [text, units] : widths)
        expectSize(gui.getBoardSize(text), {units * kU, kU * 2 / 3}, text);

    // The shadow is mostly a darker tone of the face, 255 becoming 191, but black gets a lighter
    // grey so that the two can be told apart. The last two rows show the fallback: a face colour
    // with no shade of its own, such as gold, gets black.
    const std::pair<engine::Rgb, engine::Rgb> shades[] = {
        {GUI::kWhite, {191, 191, 191}}, {GUI::kYellow, {191, 191, 0}}, {GUI::kGreen, {0, 191, 0}},
        {GUI::kBlue, {0, 0, 191}},      {GUI::kRed, {191, 0, 0}},      {GUI::kMagenta, {191, 0, 191}},
        {GUI::kBlack, {64, 64, 64}},    {GUI::kOrange, {191, 63, 0}},  {GUI::kGray, {102, 102, 102}},
        {GUI::kSkyBlue, {0, 63, 191}},  {{10, 20, 30}, GUI::kBlack},   {GUI::kGold, GUI::kBlack},
    };
    for (const auto& [face, shadow] : shades)
        EXPECT_EQ(GUI::getButtonColorBG(face), shadow)
            << int(face.r) << "," << int(face.g) << "," << int(face.b);

    // Text and icon share a board: the text 0.75 icon widths left of centre, the icon 0.75 icon
    // widths in from the right edge; either alone is centred. The icon is 0.75 font sizes high.
    GUI extra;
    // This GUI draws into the running scene but keeps its own boards and its own count, so filling
    // slots 0 to 2 does not touch the menu's records.
    extra.init(gs, gs->tool, nullptr, false);
    const float font = 80;
    const engine::Point2 c{500, 400};
    const engine::Size2 size{600, 100};
    extra.generateBoard({"12", "ITEMS/coin_1.png"}, 0, 3, c, size, false, font, 255, GUI::kWhite,
                        GUI::kWhite);
    extra.generateBoard({"12", ""}, 1, 3, c, size, false, font, 255, GUI::kWhite, GUI::kWhite);
    extra.generateBoard({"", "ITEMS/coin_1.png"}, 2, 3, c, size, false, font, 255, GUI::kWhite, GUI::kWhite);
    const GUI::Board& both = extra.boards[0];
    ASSERT_NE(both.icon, nullptr);
    const engine::Size2 icon = both.icon->getContentSize();
    EXPECT_NEAR(icon.height, 0.75f * font, kEps);
    EXPECT_NEAR(icon.width, 0.75f * font, kEps);  // the coin picture is square
    // With font size 80 the icon is 60 wide, so 0.75 of it is 45. The text goes to 500 - 45 = 455
    // and the icon to 500 + 300 - 45 = 755.
    const float iw = icon.width;
    expectPoint(both.content->getPosition(), {c.x - 0.75f * iw, c.y}, "text beside an icon");
    expectPoint(both.icon->getPosition(), {c.x + size.width / 2 - 0.75f * iw, c.y}, "icon beside a text");
    // A board made without an icon has a null icon, and one made without text has null content.
    // Code that walks over boards must test both before using them.
    EXPECT_EQ(extra.boards[1].icon, nullptr);
    expectPoint(extra.boards[1].content->getPosition(), c, "text alone");
    EXPECT_EQ(extra.boards[2].content, nullptr);
    expectPoint(extra.boards[2].icon->getPosition(), c, "icon alone");
    EXPECT_EQ(extra.boardsCount, 3);
}

TEST(GUIKit, TitledBoardsAndSetBoardString) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI extra;
    extra.init(gs, gs->tool, nullptr, false);
    // Size, centre and font size are ignored by a titled board.
    extra.generateBoard({"HI", ""}, 0, 7, {10, 10}, {20, 20}, true, 300, 255, GUI::kWhite, GUI::kWhite);
    const GUI::Board& titled = extra.boards[0];
    ASSERT_NE(titled.titleBar, nullptr);
    ASSERT_NE(titled.title, nullptr);
    // The bar is 900 x 112.5, which makes the board 900 x 675. Everything below follows from this
    // width and not from the 20 x 20 passed in.
    const engine::Size2 bar = titled.titleBar->getContentSize();
    expectSize(bar, {1200 * 0.75f, 150 * 0.75f}, "title bar");  // its picture times the scale rate
    expectSize(titled.size, {bar.width, 0.75f * bar.width}, "titled board");
    expectPoint(titled.pos, {kW / 2, kH / 2}, "titled board");
    // The bar lies inside the board with their top edges level: 540 + 337.5 = 877.5, so the bar's
    // centre is at 877.5 - 56.25 = 821.25.
    EXPECT_NEAR(titled.titleBar->getPositionY() + bar.height / 2, titled.pos.y + titled.size.height / 2,
                kEps);
    // One above the board's own order of 7, so the bar is drawn over the parts.
    EXPECT_EQ(titled.titleBar->getLocalZOrder(), 8);
    // As a child of the bar, the title moves and disappears with it and has no place of its own in
    // the layer.
    EXPECT_EQ(titled.title->getParent(), titled.titleBar);
    EXPECT_NEAR(titled.title->getSystemFontSize(), bar.height, kEps);
    EXPECT_TRUE(titled.title->getStyle().bold);
    EXPECT_NEAR(titled.content->getSystemFontSize(), kU * 2 / 3, kEps);
    expectLaidOut(titled, "titled board");

    // New text: the board takes (u + unit.width x bytes, unit.height) around the given centre.
    extra.generateBoard({"7", "ITEMS/coin_1.png"}, 1, 3, {300, 300}, {168.75f, 75}, false, 75, 127,
                        GUI::kSkyBlue, GUI::kGold);
    GUI::Board& b = extra.boards[1];
    // The unit is 45 x 75, the same step of 0.4 interface units for each byte that getBoardSize
    // uses. Four digits therefore give 112.5 + 4 x 45 = 292.5.
    const engine::Size2 unit{kU * 2 / 5, kU * 2 / 3};
    extra.setBoardString(1, "1234", unit, {600, 500});
    EXPECT_EQ(b.content->getString(), "1234");
    expectSize(b.size, {kU + 4 * unit.width, unit.height}, "after new text");
    expectPoint(b.pos, {600, 500}, "after new text");
    expectLaidOut(b, "after new text");
    // Read again because this icon was made for font size 75, which makes it 56.25 wide. The
    // text's shift is then 42.1875, to x = 557.8125.
    const float iw = b.icon->getContentSize().width;
    expectPoint(b.content->getPosition(), {600 - 0.75f * iw, 500}, "text beside the icon");
    expectPoint(b.icon->getPosition(), {600 + b.size.width / 2 - 0.75f * iw, 500}, "icon at the right");
    // The same text again: the parts and the record stay, text and icon follow the new centre.
    extra.setBoardString(1, "1234", unit, {700, 450});
    expectPoint(b.pos, {600, 500}, "same text");
    expectPoint(b.parts[0]->getPosition(), {600, 500}, "same text");
    expectPoint(b.content->getPosition(), {700 - 0.75f * iw, 450}, "same text, new centre");
    // A hidden icon leaves the text centred.
    b.icon->setVisible(false);
    // The text is unchanged, yet its place is worked out again from the icon's current visibility.
    // That is why hiding an icon takes effect only with the next call, which puts the text at 600.
    extra.setBoardString(1, "1234", unit, {600, 500});
    expectPoint(b.content->getPosition(), {600, 500}, "hidden icon");
}

TEST(GUIKit, HidingBoardsButtonsAndPrebuiltButtons) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    // Board 6 (the notice board) has every optional node: text, icon, title bar and title.
    GUI::Board& notice = gui.boards[6];
    // The title and its bar are asked about the whole chain of parents, since hiding the bar hides
    // the title without changing the title's own flag. Returning all four flags at once shows in a
    // failure which node differs.
    auto extrasVisible = [&] {
        return std::vector<bool>{notice.content->isVisible(), notice.icon->isVisible(),
                                 notice.titleBar->isVisibleInTree(), notice.title->isVisibleInTree()};
    };
    EXPECT_FALSE(boardShown(notice));
    EXPECT_EQ(extrasVisible(), std::vector<bool>(4, false));
    // The first argument means "hide", so false shows the board. It works on nodes that already
    // exist, which is why the board count below stays the same.
    gui.hideBoard(false, 6);
    EXPECT_TRUE(boardShown(notice));
    EXPECT_EQ(extrasVisible(), std::vector<bool>(4, true));
    EXPECT_EQ(gui.boardsCount, GUI::kBoards);

    // The last argument is the index of the button's background board; the face is the board after
    // it. Button 1 therefore owns boards 7 and 8, and both must follow the call.
    gui.hideButton(false, 1, 7);
    EXPECT_FALSE(gui.btnHidden[1]);
    EXPECT_TRUE(boardShown(gui.boards[7]) && boardShown(gui.boards[8]));
    gui.hideButton(true, 1, 7);
    EXPECT_TRUE(gui.btnHidden[1]);
    EXPECT_FALSE(gui.boards[7].parts[0]->isVisible() || gui.boards[8].content->isVisible());

    // A held pre-built button shown again comes back up.
    gui.press("play", 'b');
    EXPECT_TRUE(gui.preBtns[0].pressed->isVisible());
    // Hiding has to switch off both pictures, because either of them may be the one on show when
    // the call comes.
    gui.hidePrebuildButton(true, 0);
    EXPECT_FALSE(gui.preBtns[0].unpressed->isVisible() || gui.preBtns[0].pressed->isVisible());
    EXPECT_TRUE(gui.preBtnHidden[0]);
    // Showing does not bring back the earlier held state. It picks the raised picture, so a button
    // hidden while held down does not return looking pressed.
    gui.hidePrebuildButton(false, 0);
    EXPECT_TRUE(gui.preBtns[0].unpressed->isVisible());
    EXPECT_FALSE(gui.preBtns[0].pressed->isVisible());
    EXPECT_FALSE(gui.preBtnHidden[0]);
}

TEST(GUIKit, LetterboxBarsCoverWhatLiesOutsideTheBand) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // Scale rate 0.75: the band is 1080 high. A Tool with another visible size stands in for
    // another screen.
    struct Case {
        float height;
        bool bars;
    };
    // The limit is tested on both sides: 1080 fits the band exactly and gets no bars, while 1081
    // already needs them, each half a unit high.
    for (const Case c : {Case{1080, false}, Case{1081, true}, Case{1400, true}}) {
        Tool tool(device->director());
        // Only the visible size is replaced after the Tool is built. The interface unit stays
        // 112.5 at all three heights, as checked below.
        tool.visibleSize = {kW, c.height};
        // Taken before init, because init itself adds the bars. Both bars are drawn in one node,
        // so the count grows by one and not by two.
        const int before = countChildren(gs);
        GUI gui;
        gui.init(gs, tool, nullptr, false);
        expectSize(gui.btnUnit, {kU, kU}, "unit");
        EXPECT_EQ(gui.coinFrames[0][0], nullptr);  // only the game scene's GUI has coin frames
        ASSERT_EQ(countChildren(gs), before + (c.bars ? 1 : 0)) << c.height;
        if (!c.bars) continue;
        engine::Node* bars = nullptr;
        for (const auto& child : gs->getChildren())
            if (child->getLocalZOrder() == 1000) bars = child.get();
        // A cast from null gives null, so the one ASSERT below covers both a layer with no node at
        // order 1000 and a node of another type.
        auto* shape = dynamic_cast<engine::DrawNode*>(bars);
        ASSERT_NE(shape, nullptr);
        expectPoint(shape->getPosition(), {kW / 2, c.height / 2}, "bars");
        // Two black rectangles from the band's edges to the screen's edges.
        const engine::Rect box = shape->localDrawBounds();
        // The node sits at the screen's centre, so its bounds run from minus half to plus half the
        // height. At 1400 that is -700 to 700, with each bar filling the 160 between 540 and 700.
        EXPECT_NEAR(box.minY(), -c.height / 2, kEps);
        EXPECT_NEAR(box.maxY(), c.height / 2, kEps);
        EXPECT_NEAR(box.width, kW, kEps);
        // Takes the bars off the shared scene, so that the next case's search by draw order finds
        // its own node and not this one.
        bars->removeFromParent();
    }
}

TEST(GUIScreens, MainMenuLayout) {
    auto device = gametest::makeDevice(gametest::headless());
    // The totals have to be in the store before launch, because the menu puts them into its board
    // texts while it is being built: 12345 on board 3 and 7500 on board 12.
    device->store().setInt("TOTAL COINS", 12345);
    device->store().setInt("TOTAL SCORE", 7500);
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    const float u = kU, v = kU;
    // A null text means that the board must have no text node at all, not that the text goes
    // unchecked.
    struct Row {
        int board;
        engine::Point2 centre;
        engine::Size2 size;
        int z, opacity;
        engine::Rgb parts;
        bool shown;
        const char* text;
    };
    // Boards 4 and 5, 7 and 8, and 14 and 15 are pairs of background and face. The background has
    // the darker shade, and the face lies 7.5 to the right and up, a tenth of the 75 height. Edge
    // boards keep half a unit free: board 0 is 3.29 units wide, so its centre is 3.29 / 2 + 0.5 =
    // 2.145 units from the corner.
    const Row rows[] = {
        {0, {kW - 2.145f * u, 2.145f * v}, {3.29f * u, 3.29f * v}, 3, 191, GUI::kWhite, true, nullptr},
        {1, {kW / 2, kH / 2}, {8 * u, 4 * v}, 3, 191, GUI::kWhite, true, nullptr},
        // 3 u wide ("12345"), ending half a unit from the right edge and from the top.
        {3,
         {kW - 1.5f * u - u / 2, kH - v / 3 - v / 2},
         {3 * u, 2 * v / 3},
         4,
         127,
         GUI::kSkyBlue,
         true,
         "12345"},
        {11,
         {2.7f * u / 2 + u / 2, kH - v / 3 - v / 2},
         {2.7f * u, v / 3},
         4,
         127,
         GUI::kSkyBlue,
         true,
         "HIGH SCORE:"},
        {12,
         {1.3f * u + u / 2, kH - 7 * v / 6 - v / 2},
         {2.6f * u, 2 * v / 3},
         4,
         127,
         GUI::kSkyBlue,
         true,
         "7500"},
        {6, {kW / 2, kH / 2}, {900, 675}, 5, 255, GUI::kWhite, false, "NOTICE"},
        {7, {0, 0}, {3.4f * u, 2 * v / 3}, 5, 255, {191, 191, 191}, false, nullptr},
        {8,
         {0.1f * 2 * v / 3, 0.1f * 2 * v / 3},
         {3.4f * u, 2 * v / 3},
         5,
         255,
         GUI::kWhite,
         false,
         "NOTICE"},
        {9, {0, 0}, {3.4f * u, 2 * v / 3}, 5, 255, {191, 191, 191}, false, nullptr},
        // BUY: its background's left edge u/2 right of the panel's centre, v/3 above its top edge.
        {4,
         {kW / 2 + 1.1f * u + u / 2, kH / 2 + 2 * v + 2 * v / 3},
         {2.2f * u, 2 * v / 3},
         4,
         255,
         {0, 191, 0},
         false,
         nullptr},
        {5,
         {kW / 2 + 1.6f * u + 10 * 0.75f, kH / 2 + 2 * v + 2 * v / 3 + 10 * 0.75f},
         {2.2f * u, 2 * v / 3},
         4,
         255,
         GUI::kGreen,
         false,
         "BUY"},
        {14, {kW - u, kH - 2 * v}, {u, 2 * v / 3}, 4, 255, {0, 63, 191}, true, nullptr},
        {15, {kW - u + 7.5f, kH - 2 * v + 7.5f}, {u, 2 * v / 3}, 4, 255, GUI::kSkyBlue, true, nullptr},
    };
    for (const Row& r : rows) {
        const GUI::Board& b = gui.boards[r.board];
        const std::string what = "board " + std::to_string(r.board);
        expectPoint(b.pos, r.centre, what);
        expectSize(b.size, r.size, what);
        // Meaningful only after the two checks above, since it measures the parts against the
        // recorded centre and size. Draw order, opacity and colour are then read from part 0 on
        // behalf of the rest.
        expectLaidOut(b, what);
        EXPECT_EQ(b.parts[0]->getLocalZOrder(), r.z) << what;
        EXPECT_EQ(b.parts[0]->getOpacity(), r.opacity) << what;
        EXPECT_EQ(b.parts[0]->getColor(), r.parts) << what;
        EXPECT_EQ(boardShown(b), r.shown) << what;
        if (r.text) {
            ASSERT_NE(b.content, nullptr) << what;
            EXPECT_EQ(b.content->getString(), r.text) << what;
        } else {
            EXPECT_EQ(b.content, nullptr) << what;
        }
    }
    EXPECT_NEAR(gui.boards[11].content->getSystemFontSize(), v / 3, kEps);
    EXPECT_EQ(gui.boards[15].icon->getImagePath(), "GUI/settings_sign.png");
    EXPECT_EQ(gui.boards[6].titleBar->getLocalZOrder(), 6);
    EXPECT_EQ(gui.boardsCount, GUI::kBoards);
    EXPECT_EQ(gui.screen, "main menu");
    // Both ends of a range are included: 0 to 3 is four buttons and 0 to 2 is three pre-built
    // ones.
    EXPECT_EQ((std::pair{gui.btnsTag.first, gui.btnsTag.last}), (std::pair{0, 3}));
    EXPECT_EQ((std::pair{gui.preBtnsTag.first, gui.preBtnsTag.last}), (std::pair{0, 2}));
    // Buttons 0 to 2 wait hidden and only button 3 starts on show, in line with the table, where
    // boards 14 and 15 are the only button pair shown.
    EXPECT_EQ(std::vector<bool>(gui.btnHidden, gui.btnHidden + 4),
              (std::vector<bool>{true, true, true, false}));
    // The darkening layer: a half-black full-screen rectangle, transparent until a notice opens.
    ASSERT_NE(gui.darkenBG, nullptr);
    EXPECT_EQ(gui.darkenBG->getOpacity(), 0);
    EXPECT_EQ(gui.darkenBG->getLocalZOrder(), 5);
    expectPoint(gui.darkenBG->getPosition(), {kW / 2, kH / 2}, "darkening layer");
    EXPECT_NEAR(gui.darkenBG->localDrawBounds().width, kW, kEps);
    // The picture buttons: play on board 0, the arrows 0.82 u in from the panel's sides; the
    // pressed pictures 0.1 u down and left, hidden.
    const engine::Point2 pre[] = {
        gui.boards[0].pos, {kW / 2 - 4 * u + 0.82f * u, kH / 2}, {kW / 2 + 4 * u - 0.82f * u, kH / 2}};
    for (int i = 0; i < 3; ++i) {
        // The panel is 8 units wide, so its sides are at 510 and 1410. Moving in by 0.82 units,
        // 92.25, puts the arrows at 602.25 and 1317.75.
        expectPoint(gui.preBtns[i].unpressed->getPosition(), pre[i], "pre-built " + std::to_string(i));
        expectPoint(gui.preBtns[i].pressed->getPosition(), pre[i] - engine::Point2{0.1f * u, 0.1f * v},
                    "pressed");
        EXPECT_TRUE(gui.preBtns[i].unpressed->isVisible());
        EXPECT_FALSE(gui.preBtns[i].pressed->isVisible());
        EXPECT_EQ(gui.preBtns[i].unpressed->getLocalZOrder(), 4);
    }
    expectSize(gui.preBtns[1].unpressed->getContentSize(), {160 * 0.75f, 260 * 0.75f}, "arrow picture");
    // Everything but the letterbox stays inside the visible area.
    for (const engine::testing::NodeInfo& n : device->nodes()) {
        // A search with rfind from position 0 can match only at the start, so these are prefix
        // tests. They keep world sprites out of the check, as those may well reach past the
        // screen.
        const bool ours = n.type == "label" || n.image.rfind("board_", 0) == 0 ||
                          n.image.rfind("GUI/", 0) == 0 || n.image.rfind("ITEMS/", 0) == 0;
        // Hidden and fully transparent nodes are left out, since they may rest anywhere. For the
        // others the reported position is the centre, hence the half sizes below.
        if (!ours || !n.visible || n.opacity == 0) continue;
        EXPECT_GE(n.x - n.width / 2, -kEps) << n.type << " " << n.image << n.text;
        EXPECT_LE(n.x + n.width / 2, kW + kEps) << n.type << " " << n.image << n.text;
        EXPECT_GE(n.y - n.height / 2, -kEps) << n.type << " " << n.image << n.text;
        EXPECT_LE(n.y + n.height / 2, kH + kEps) << n.type << " " << n.image << n.text;
    }
}

TEST(GUIScreens, RangesNodesAndRemoval) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // The range -1 to -2 is empty: its last index is below its first, so a loop over the inclusive
    // range makes no pass.
    struct Case {
        const char* name;
        GUI::TagRange btns, preBtns;
        int boards;
        int nodes;    // nodes the screen adds to the layer
        int removed;  // nodes its removal takes away
    };
    // paused: darkening, board 0 (7 parts, text, title bar) and 4 buttons of 7 + 7 parts and a text.
    // game over: darkening, titled board 0 (7 parts, title bar), board 1, the home pictures; kept.
    // tutorial: one board of seven parts.
    const Case cases[] = {
        {"paused", {0, 3}, {-1, -2}, 9, 1 + 9 + 4 * 15, 1 + 9 + 4 * 15},
        {"game over", {-1, -2}, {3, 3}, 2, 1 + 8 + 7 + 2, 0},
        {"tutorial", {-1, -2}, {-1, -2}, 1, 7, 7},
        {"home", {-1, -2}, {-1, -2}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GUI gui;
        gui.init(gs, gs->tool, nullptr, false);
        // Counted after init and before generate, so the difference holds only what the screen
        // itself adds. Earlier cases may have left nodes behind, as "game over" does.
        const int before = countChildren(gs);
        gui.generate(c.name);
        EXPECT_EQ(gui.screen, c.name);
        EXPECT_EQ((std::pair{gui.btnsTag.first, gui.btnsTag.last}), (std::pair{c.btns.first, c.btns.last}))
            << c.name;
        EXPECT_EQ((std::pair{gui.preBtnsTag.first, gui.preBtnsTag.last}),
                  (std::pair{c.preBtns.first, c.preBtns.last}))
            << c.name;
        EXPECT_EQ(gui.boardsCount, c.boards) << c.name;
        EXPECT_EQ(countChildren(gs), before + c.nodes) << c.name;
        // Removal always empties the board record, even for "game over", whose 18 nodes stay in
        // the layer. The count therefore tells which slots are in use, not what is still drawn.
        // "home" builds nothing, so there is nothing to take away.
        gui.remove(c.name);
        EXPECT_EQ(gui.boardsCount, 0) << c.name;
        EXPECT_EQ(countChildren(gs), before + c.nodes - c.removed) << c.name;
    }

    // "paused" leaves its notice board and four "NOTICE" buttons hidden and unresponsive.
    GUI paused;
    paused.init(gs, gs->tool, nullptr, false);
    paused.generate("paused");
    // A button stores the indices of its boards, so its text is reached through the face index and
    // not through the button's own number.
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(paused.btnHidden[n]);
        EXPECT_EQ(paused.boards[paused.btns[n].face].content->getString(), "NOTICE");
        EXPECT_FALSE(paused.boards[paused.btns[n].face].parts[0]->isVisible());
    }
    // The title bar is one above its board, so the board is at 2 and the darkening layer at 1 lies
    // beneath both.
    EXPECT_EQ(paused.darkenBG->getLocalZOrder(), 1);
    EXPECT_EQ(paused.boards[0].titleBar->getLocalZOrder(), 3);

    // Play takes the menu down (its 16 boards, pictures, darkening and labels) and builds "game":
    // four boards that a later removal takes exactly.
    GUI& gui = gs->gui;
    auto boardSprites = [&] {
        int n = 0;
        for (const auto& info : device->nodes())
            if (info.image == "board_body.png" || info.image == "board_corner.png") ++n;
        return n;
    };
    // Two GUIs above left boards behind: 2 from "game over" and 9 from "paused", so 11 x 7 = 77
    // sprites. Subtracting them lets the checks below count only the scene's own GUI.
    const int extraSprites = boardSprites() - GUI::kBoards * GUI::kBoardParts;  // the test GUIs' own
    // Goes through the device's input, so this also covers the way from a touch on the play
    // picture to the change of screen.
    device->tap(gui.preBtns[0].unpressed->getPositionX(), gui.preBtns[0].unpressed->getPositionY());
    EXPECT_TRUE(gs->isGameStarted);
    EXPECT_EQ(gui.screen, "game");
    EXPECT_EQ(gui.boardsCount, 4);
    EXPECT_EQ(boardSprites() - extraSprites, 4 * GUI::kBoardParts);
    // Removal clears these pointers along with the nodes, and "game" does not make them again, so
    // they are null for the whole run.
    EXPECT_EQ(gui.darkenBG, nullptr);
    EXPECT_EQ(gui.frLabel, nullptr);
    for (const auto& info : device->nodes()) EXPECT_EQ(info.image.rfind("GUI/arrow", 0), std::string::npos);
    EXPECT_EQ((std::pair{gui.btnsTag.first, gui.btnsTag.last}), (std::pair{0, 0}));
    EXPECT_EQ(gui.preBtnsTag.last, GUI::kNone);
    const float u = kU, v = kU;
    // The text "0" makes a board 1 + 0.4 = 1.4 units wide. Half of that plus the half unit of
    // margin puts the centre at 1920 - 78.75 - 56.25 = 1785.
    expectPoint(gui.boards[0].pos, {kW - 0.7f * u - u / 2, kH - v / 3 - v / 2}, "run coins");
    expectPoint(gui.boards[1].pos, {kW - 0.7f * u - u / 2, kH - 7 * v / 6 - v / 2}, "run score");
    expectPoint(gui.boards[2].pos, {u, kH - v / 3 - v / 2}, "pause button");
    EXPECT_EQ(gui.boards[0].content->getString(), "0");
    EXPECT_EQ(gui.boards[0].icon->getImagePath(), "ITEMS/coin_1.png");
    EXPECT_EQ(gui.boards[1].icon, nullptr);
    EXPECT_EQ(gui.boards[3].icon->getImagePath(), "GUI/pause_sign.png");
    gui.remove("game");
    device->frames(1);
    // The scene's 4 x 7 = 28 sprites are gone while the 77 of the other GUIs remain, so a removal
    // takes only its own nodes.
    EXPECT_EQ(boardSprites() - extraSprites, 0);
    EXPECT_EQ(gui.boardsCount, 0);
}

TEST(GUIHud, HPBarAndPenaltyLights) {
    // A small 16:9 screen keeps the drawing cheap: 320 x 180 has scale rate 0.125 (180 / 1440).
    auto device = gametest::makeDevice([] {
        engine::testing::DeviceOptions o = gametest::headless(320, 180);
        // Needed because this test reads pixels back and does not only inspect nodes.
        o.render = true;
        return o;
    }());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    // The screens are swapped directly, without a tap. The menu goes first, so that "game" fills
    // the board slots from 0 and the pause button is at 2 and 3.
    gui.remove("main menu");
    gui.generate("game");
    // An exact comparison works because 0.125 has an exact float value. It must hold before going
    // on, since every sample point below is scaled by it.
    ASSERT_EQ(device->store().getFloat("SCALE RATE"), 0.125f);
    const float u = 150 * 0.125f;
    const GUI::Board& pause = gui.boards[2];
    // Here u = 18.75, so the frame is 56.25 x 5.625. The fill is narrower by a tenth of the height
    // at each end: 56.25 - 1.125 = 55.125.
    const float W = 3 * u, H = 0.3f * u, w = W - 0.2f * H;
    const engine::Point2 bar{pause.pos.x + pause.size.width / 2 + W / 2 + 0.1f * u, pause.pos.y + H / 2};
    auto isWhite = [&](float x, float y) {
        const engine::Rgba p = device->pixel(static_cast<int>(x), static_cast<int>(y));
        return p.r == 255 && p.g == 255 && p.b == 255;
    };
    auto shapesAtZ5 = [&] {
        int n = 0;
        for (const auto& child : gs->getChildren())
            if (dynamic_cast<engine::DrawNode*>(child.get()) && child->getLocalZOrder() == 5) ++n;
        return n;
    };
    // Other shapes may already be at this order, so the final check compares with this number and
    // not with one.
    const int shapesBefore = shapesAtZ5();
    struct Case {
        int hp, maxHP;
        bool leftFilled, rightFilled;
    };
    // Half health must fill the left sample and not the right one. A value below zero draws the
    // same empty bar as zero, not a fill running backwards.
    for (const Case c : {Case{100, 100, true, true}, Case{50, 100, true, false}, Case{0, 100, false, false},
                         Case{-20, 100, false, false}}) {
        gui.heli_HPBar_update(c.hp, c.maxHP);
        gui.heli_HPBar_update(c.hp, c.maxHP);  // twice in a frame: one drawing stays
        device->frames(1);
        // Makes sure the stored pointer is still a child of the scene, and just once, before it is
        // dereferenced below.
        int bars = 0;
        for (const auto& child : gs->getChildren())
            if (child.get() == gui.hpBarDrawing) ++bars;
        ASSERT_EQ(bars, 1);
        expectPoint(gui.hpBarDrawing->getPosition(), bar, "HP bar");
        EXPECT_EQ(gui.hpBarDrawing->getLocalZOrder(), 5);
        // The frame keeps its full width whatever the health is; only the white fill inside it
        // changes.
        EXPECT_NEAR(gui.hpBarDrawing->localDrawBounds().width, W, kEps);
        // The samples lie two pixels inside the ends of the fill, away from its edge, where the
        // truncated coordinates could hit the border.
        EXPECT_EQ(isWhite(bar.x - w / 2 + 2, bar.y), c.leftFilled) << c.hp;
        EXPECT_EQ(isWhite(bar.x + w / 2 - 2, bar.y), c.rightFilled) << c.hp;
    }
    // Eight updates have run by now. One extra shape means that each update took away the drawing
    // of the one before.
    EXPECT_EQ(shapesAtZ5(), shapesBefore + 1);  // every earlier drawing is gone

    // Lights from left to right show the history: orange 0, grey 1, green 2, each on a blue ring.
    const engine::Rgba colours[] = {{255, 127, 0, 255}, {166, 166, 166, 255}, {92, 145, 33, 255}};
    const engine::Point2 lights{pause.pos.x + pause.size.width / 2 + 1.6f * u, pause.pos.y - 0.25f * u};
    // The values index the colour table. The mixed row 2, 0, 1 is the one that would expose a
    // reversed order, which the uniform rows cannot.
    const int histories[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}};
    for (const auto& h : histories) {
        gui.heli_PinaltyBar_update(h);
        device->frames(1);
        expectPoint(gui.pinaltyBarDrawing->getPosition(), lights, "lights");
        for (int i = 0; i < 3; ++i) {
            // i - 1 gives -1, 0 and 1, so the lights are 0.4 x 18.75 = 7.5 pixels apart with the
            // middle one on the node's position.
            const float x = lights.x + 0.4f * u * static_cast<float>(i - 1);
            const engine::Rgba p = device->pixel(static_cast<int>(x), static_cast<int>(lights.y));
            EXPECT_NEAR(p.r, colours[h[i]].r, 2) << i;
            EXPECT_NEAR(p.g, colours[h[i]].g, 2) << i;
            EXPECT_NEAR(p.b, colours[h[i]].b, 2) << i;
        }
        const engine::Rect box = gui.pinaltyBarDrawing->localDrawBounds();
        // The outer centres are 0.8 units apart and a ring's radius is 0.2 units, which gives 1.2
        // x 18.75 = 22.5. Neighbouring rings just touch.
        EXPECT_NEAR(box.width, 0.8f * u + 0.4f * u, 0.5f);  // two ring radii beyond the outer centres
    }
}

TEST(GUIHud, AlertDropsBlinksAndLeaves) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // Alerts are found by their text among the scene's children, so the list shows how many are
    // alive at the moment of the call.
    auto alerts = [&] {
        std::vector<engine::Label*> out;
        for (const auto& child : gs->getChildren())
            if (auto* l = dynamic_cast<engine::Label*>(child.get()); l && l->getString() == "PUNISHMENT!!!")
                out.push_back(l);
        return out;
    };
    gs->gui.showAlert("PUNISHMENT!!!", {255, 0, 0}, {127, 0, 0, 255});
    ASSERT_EQ(alerts().size(), 1u);
    engine::Label* alert = alerts()[0];
    // 1080 + 45 = 1125. The font size is 90, so half of it lifts the label's centre to where the
    // text starts just above the screen.
    const float top = kH + 60 * 0.75f;
    expectPoint(alert->getPosition(), {kW / 2, top}, "alert start");
    EXPECT_EQ(alert->getLocalZOrder(), 10);
    EXPECT_NEAR(alert->getSystemFontSize(), 120 * 0.75f, kEps);
    EXPECT_EQ(alert->getStyle().outlineWidth, 8);
    EXPECT_EQ(alert->getColor(), (engine::Rgb{255, 0, 0}));
    // The drop takes the first quarter of a second and covers 135, from 1125 to 990. The blink
    // follows: half opacity at 0.5 s and full again at 0.75 s.
    device->advance(0.25);
    EXPECT_NEAR(alert->getPositionY(), top - 180 * 0.75f, kEps);
    device->advance(0.25);
    EXPECT_EQ(alert->getOpacity(), 127);
    device->advance(0.25);
    EXPECT_EQ(alert->getOpacity(), 255);
    gs->gui.showAlert("PUNISHMENT!!!", {255, 0, 0}, {127, 0, 0, 255});  // overlaps the first
    EXPECT_EQ(alerts().size(), 2u);
    // An alert lives 1.5 s. The first is then just past its end and the second halfway through;
    // the extra frame keeps the check off the exact boundary. The label pointer taken above must
    // not be used after this.
    device->advance(0.75 + gametest::kFrame);
    EXPECT_EQ(alerts().size(), 1u);
    device->advance(0.75);
    EXPECT_TRUE(alerts().empty());
}

TEST(GUIHud, CoinAnimationTakesTheSetsInTurn) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    for (auto& set : gui.coinFrames) {
        EXPECT_EQ(set[0]->getImagePath(), "ITEMS/coin_1.png");
        EXPECT_EQ(set[7]->getImagePath(), "ITEMS/coin_8.png");
        // The later picture is a child of the first, so placing the first one is enough to move it
        // too.
        EXPECT_EQ(set[7]->getParent(), set[0]);
        EXPECT_EQ(set[0]->getLocalZOrder(), 5);
    }
    const engine::Point2 at[] = {{100, 100}, {200, 200}, {300, 300}, {400, 400}};
    // There are three sets, so the fourth coin takes set 0 again and moves it from (100, 100) to
    // (400, 400). The index names the set to be used next, which is why it ends at 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gui.coinAnimIndex, i % 3);
        gui.coinCollectAnimation(at[i]);
        expectPoint(gui.coinFrames[i % 3][0]->getPosition(), at[i], "coin set " + std::to_string(i % 3));
    }
    EXPECT_EQ(gui.coinAnimIndex, 1);
    device->frames(1);
    // Set 0 has been started twice by now. The second start must begin again at the first picture,
    // with the second one still transparent.
    EXPECT_EQ(gui.coinFrames[0][0]->getOpacity(), 255);  // frame 1 shows first
    EXPECT_EQ(gui.coinFrames[0][1]->getOpacity(), 0);
    // After this time the run is over in all three sets. They stay in the scene, fully
    // transparent, ready for the next coin.
    device->advance(0.8);
    for (auto& set : gui.coinFrames)
        for (engine::Sprite* frame : set) EXPECT_EQ(frame->getOpacity(), 0);
}
