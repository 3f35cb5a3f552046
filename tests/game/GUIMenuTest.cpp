// The GUI as the player meets it on the main menu and the overlay screens: which button a touch
// names, how presses look and sound, the notices, the settings toggles and the shop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Point2;
using engine::testing::Device;

// Absolute tolerance in layout points. Near 1920 neighbouring floats lie about 0.00012 apart, so
// this forgives several rounding steps while still catching any real shift.
constexpr float kEps = 1e-3f;
constexpr float kU = 112.5f;  // 150 x 0.75 on 1920 x 1080
// The button height: 112.5 x 2 / 3 = 75. The press offset, the row height and the column spacing
// checked below are all multiples of it.
constexpr float kBh = kU * 2 / 3;
constexpr float kW = 1920, kH = 1080;
// A notice changes 0.1 s after the release that asks for it.
constexpr double kNoticeChange = 0.2;

// These must equal the recorded paths character for character, since plays are counted by
// comparing the path.
constexpr const char* kSelectOn = "SOUNDS/select_on.mp3";
constexpr const char* kSelectOff = "SOUNDS/select_off.mp3";
constexpr const char* kSelectHeli = "SOUNDS/select_heli.mp3";
constexpr const char* kNoticeSound = "SOUNDS/notice.mp3";
constexpr const char* kPurchasedSound = "SOUNDS/purchased.mp3";
constexpr const char* kMusic = "SOUNDS/zombies_horde.mp3";
constexpr const char* kRotor = "SOUNDS/fan.mp3";

// Button n holds indices into boards, and parts[0] is the centre strip of the board found there.
// The position is read live: it is 7.5 lower on both axes while the button is held, and it changes
// when a notice lays its buttons out, so take it after the notice has opened. The same n names
// different buttons on different screens, for example 0 is BUY on the menu and pause in the game.
Point2 faceCentre(const GUI& gui, int n) { return gui.boards[gui.btns[n].face].parts[0]->getPosition(); }
Point2 bgCentre(const GUI& gui, int n) { return gui.boards[gui.btns[n].bg].parts[0]->getPosition(); }
// Picture buttons live in preBtns with an index range of their own. The unpressed picture gives
// the position even while it is hidden, which lets a test touch the place of a hidden button.
Point2 prebuilt(const GUI& gui, int i) { return gui.preBtns[i].unpressed->getPosition(); }

// Waits 0.2 s after the tap, longer than the 0.1 s delay of a notice change, so the caller sees
// the settled state. A test that looks at the moment in between has to call device.tap itself.
void tapAt(Device& device, Point2 p) {
    device.tap(p.x, p.y);
    device.advance(kNoticeChange);
}

// Counts Play events for all paths since the device was made. The count never goes back, so
// callers take it before an action and compare the difference.
int plays(const Device& device) {
    int n = 0;
    for (const auto& e : device.audio())
        if (e.kind == engine::testing::AudioEvent::Play) ++n;
    return n;
}

// Same running total, restricted to one path.
int plays(Device& device, const std::string& path) { return device.recordingAudio().countPlays(path); }

// The centre part speaks for the whole board. The null check makes a board without parts count as
// not shown.
bool shown(const GUI::Board& b) { return b.parts[0] && b.parts[0]->isVisible(); }

// The label is printed with a failure, which is what identifies the row in the table-driven tests.
void expectPoint(Point2 actual, Point2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// Positions of the seven parts, the text and the icon of a board.
std::vector<Point2> facePositions(const GUI::Board& b) {
    // The order is fixed: parts first, then text, then icon. Text and icon are added only when
    // they exist, whether visible or not, so two snapshots of one board match index by index.
    std::vector<Point2> out;
    for (engine::Sprite* p : b.parts) out.push_back(p->getPosition());
    if (b.content) out.push_back(b.content->getPosition());
    if (b.icon) out.push_back(b.icon->getPosition());
    return out;
}

// Takes the vector by value, so the caller's resting positions stay intact. The same d goes to x
// and y: a negative d moves left and down together.
std::vector<Point2> shifted(std::vector<Point2> points, float d) {
    for (Point2& p : points) p += Point2{d, d};
    return points;
}

void expectPoints(const std::vector<Point2>& actual, const std::vector<Point2>& expected,
                  const std::string& what) {
    // The sizes must agree before the loop indexes both vectors. A fatal failure here leaves only
    // this helper, and the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        expectPoint(actual[i], expected[i], what + " #" + std::to_string(i));
}

// A second GUI on the game scene's layer, standing in for an overlay scene's own GUI.
struct OverlayGUI {
    GUI gui;
    OverlayGUI(GameScene* gs, const std::string& screen) {
        // The order matters: init ties the GUI to the scene and its tool before generate builds
        // the boards and buttons for the named screen. The menu's own GUI, gs->gui, stays in place
        // beside it.
        gui.init(gs, gs->tool, nullptr, false);
        gui.generate(screen);
    }
};

}  // namespace

// Follows one real touch on SETTINGS through its two phases. Positions are recorded at rest, then
// compared one frame after the touch begins and one frame after it ends.
TEST(GUIPress, FaceSlidesDownWhileHeldAndBackWithItsClick) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    const GUI::Board& face = gui.boards[gui.btns[3].face];
    // A copy taken before the touch, as the board's sprites themselves move during the press.
    const std::vector<Point2> up = facePositions(face);
    const std::vector<Point2> bg = facePositions(gui.boards[gui.btns[3].bg]);
    // The board is 75 high, so a press moves it by 7.5.
    const float d = 0.1f * face.size.height;
    EXPECT_NEAR(d, 7.5f, kEps);  // the offset at which the face was built above its background
    const int clicks = plays(*device, kSelectOn);

    const Point2 p = faceCentre(gui, 3);
    device->touchBegin(0, p.x, p.y);
    device->frames(1);
    expectPoints(facePositions(face), shifted(up, -d), "held");
    expectPoints(facePositions(gui.boards[gui.btns[3].bg]), bg, "background stays");
    // At rest the face sits at the background's centre plus (7.5, 7.5). The press subtracts
    // exactly that, so both centres coincide.
    expectPoint(face.parts[0]->getPosition(), bgCentre(gui, 3), "a held face covers its background");
    EXPECT_TRUE(gui.btnDown[3]);
    // Holding is silent; the click belongs to the release.
    EXPECT_EQ(plays(*device, kSelectOn), clicks);
    device->touchEnd(0, p.x, p.y);
    device->frames(1);
    expectPoints(facePositions(face), up, "released");
    EXPECT_FALSE(gui.btnDown[3]);
    EXPECT_EQ(plays(*device, kSelectOn), clicks + 1);
    // One frame after the release the notice is already named, without waiting for the 0.1 s that
    // a change from an open notice takes.
    EXPECT_EQ(gui.getNoticeDesignation(), "settings");
}

// Calls press directly with each name, without going through touch detection. That isolates the
// look and the sound of a button from what tapping it would set off.
TEST(GUIPress, EveryNameMovesItsButtonAndMakesItsClick) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // Model 2 on display: the BUY button is live.
    gs->helicopter.swap(1);
    gs->gui.syncHeliPrice();
    OverlayGUI paused(gs, "paused");
    OverlayGUI game(gs, "game");
    OverlayGUI over(gs, "game over");
    // The home button starts hidden on this screen, and a hidden picture button shows neither
    // picture, so it is revealed for its row in the table.
    over.gui.hidePrebuildButton(false, 3);
    struct Case {
        GUI* gui;
        const char* notice;  // opened first, "" for none
        const char* name;
        bool prebuilt;
        // An index into preBtns when prebuilt is true, otherwise into btns.
        int index;
        const char* sound;  // nullptr: no click at all
    };
    GUI* menu = &gs->gui;
    // The sound follows the name and not the button: button 1 clicks with select_off as "exit yes"
    // but with select_on as "payment buy". The four music and sound toggles have no click, so
    // their rows hold nullptr.
    const Case cases[] = {
        {menu, "", "play", true, 0, kSelectOn},
        {menu, "", "arrow left", true, 1, kSelectHeli},
        {menu, "", "arrow right", true, 2, kSelectHeli},
        {menu, "", "buy", false, 0, kSelectOn},
        {menu, "", "settings", false, 3, kSelectOn},
        {menu, "exit", "exit yes", false, 1, kSelectOff},
        {menu, "exit", "exit no", false, 2, kSelectOn},
        {menu, "payment", "payment buy", false, 1, kSelectOn},
        {menu, "payment", "payment cancel", false, 2, kSelectOff},
        {menu, "settings", "settings music", false, 1, nullptr},
        {menu, "settings", "settings sound", false, 2, nullptr},
        {menu, "not enough", "not enough ok", false, 1, kSelectOff},
        {menu, "heli purchased", "heli purchased ok", false, 1, kSelectOn},
        {&game.gui, "", "pause", false, 0, kSelectOn},
        {&paused.gui, "paused", "paused resume", false, 0, kSelectOn},
        {&paused.gui, "paused", "paused quit", false, 1, kSelectOff},
        {&paused.gui, "paused", "paused music", false, 2, nullptr},
        {&paused.gui, "paused", "paused sound", false, 3, nullptr},
        {&paused.gui, "quit", "quit yes", false, 0, kSelectOff},
        {&paused.gui, "quit", "quit no", false, 1, kSelectOn},
        {&over.gui, "", "home", true, 3, kSelectOff},
    };
    for (const Case& c : cases) {
        GUI& gui = *c.gui;
        // Opens the notice only when the string is not empty. The notice has to be open first
        // because the notice buttons are shared, and the name alone does not lay them out.
        if (c.notice[0]) gui.showNoticeBoard(true, c.notice);
        // Counted after the notice is open, as opening one such as "exit" plays a sound of its own
        // that would spoil the difference.
        const int before = plays(*device);
        const int sounds = c.sound ? plays(*device, c.sound) : 0;
        if (c.prebuilt) {
            // A picture button does not slide: 'b' swaps the unpressed picture for the pressed one
            // and 'e' swaps it back, so exactly one of the two is visible.
            gui.press(c.name, 'b');
            EXPECT_TRUE(gui.preBtns[c.index].pressed->isVisible()) << c.name;
            EXPECT_FALSE(gui.preBtns[c.index].unpressed->isVisible()) << c.name;
            gui.press(c.name, 'e');
            EXPECT_FALSE(gui.preBtns[c.index].pressed->isVisible()) << c.name;
            EXPECT_TRUE(gui.preBtns[c.index].unpressed->isVisible()) << c.name;
        } else {
            const GUI::Board& face = gui.boards[gui.btns[c.index].face];
            // Recorded anew for each row, because every notice places its buttons differently.
            const std::vector<Point2> up = facePositions(face);
            gui.press(c.name, 'b');
            expectPoints(facePositions(face), shifted(up, -0.1f * face.size.height), c.name);
            gui.press(c.name, 'e');
            expectPoints(facePositions(face), up, c.name);
        }
        // The total shows that nothing else was played, and the count for the expected path below
        // shows that the one sound was the right one.
        EXPECT_EQ(plays(*device), before + (c.sound ? 1 : 0)) << c.name;
        if (c.sound) {
            EXPECT_EQ(plays(*device, c.sound), sounds + 1) << c.name;
        }
        // Closes the notice again so that the next row starts from the bare screen.
        if (c.notice[0]) gui.showNoticeBoard(false, c.notice);
    }
    // A hidden picture button keeps its pictures but still clicks on release.
    over.gui.hidePrebuildButton(true, 3);
    const int clicks = plays(*device, kSelectOff);
    // Neither phase may bring a picture back: the press must not show the pressed one, nor the
    // release the unpressed one.
    over.gui.press("home", 'b');
    over.gui.press("home", 'e');
    EXPECT_FALSE(over.gui.preBtns[3].unpressed->isVisible() || over.gui.preBtns[3].pressed->isVisible());
    EXPECT_EQ(plays(*device, kSelectOff), clicks + 1);
}

// Uses real touches for sliding on and off a button, then calls buttonDetection and press directly
// for cases a finger can't easily produce.
TEST(GUIPress, ATouchCountsOnlyIfItBeganAndEndedOnTheSamePart) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    const GUI::Board& face = gui.boards[gui.btns[3].face];
    const std::vector<Point2> up = facePositions(face);
    // The off point (960, 30) lies low on the middle of the screen, where no button answers.
    const Point2 on = faceCentre(gui, 3), off{kW / 2, 30};

    // Slides off before lifting: pressed, then let up silently, and nothing opens.
    int sounds = plays(*device);
    device->touchBegin(0, on.x, on.y);
    device->frames(1);
    // The press shows as soon as the touch begins, before it is known where it will end.
    EXPECT_TRUE(gui.btnDown[3]);
    device->touchEnd(0, off.x, off.y);
    // Waits out the notice delay, so an empty designation means that nothing opened and not that
    // it is still to come.
    device->advance(kNoticeChange);
    expectPoints(facePositions(face), up, "slid off");
    EXPECT_FALSE(gui.btnDown[3]);
    EXPECT_EQ(plays(*device), sounds);
    EXPECT_EQ(gui.getNoticeDesignation(), "");
    // Slides on from outside: nothing either.
    device->touchBegin(0, off.x, off.y);
    // The frame between begin and end lets the begin be handled by itself before the finger lifts
    // on the button.
    device->frames(1);
    device->touchEnd(0, on.x, on.y);
    device->advance(kNoticeChange);
    EXPECT_EQ(plays(*device), sounds);
    EXPECT_EQ(gui.getNoticeDesignation(), "");

    // Each part is tested on its own: left strip to centre strip of the same face is no press.
    const Point2 left = face.parts[1]->getPosition(), centre = face.parts[0]->getPosition();
    // The second argument is the current point and the third is where the touch began. For 'b' the
    // start plays no part: (0, 0) lies on no button, yet the name is found.
    EXPECT_EQ(gui.buttonDetection('b', left, {0, 0}), "settings");
    EXPECT_EQ(gui.buttonDetection('e', left, left), "settings");
    // Both points are on the same button, but on different strips, so the release gives no name.
    EXPECT_EQ(gui.buttonDetection('e', left, centre), "");
    // Only 'b' and 'e' are phases.
    EXPECT_EQ(gui.buttonDetection('x', centre, centre), "");
    // With a name given, an unknown phase leaves the button where it is.
    gui.press("settings", 'x');
    expectPoints(facePositions(face), up, "unknown phase");
    // Puts the button down first, so that the nameless call after it has something to bring up.
    gui.press("settings", 'b');
    gui.press("", 'x');  // no name: every live button comes up
    expectPoints(facePositions(face), up, "released by no name");
    // The second argument true asks for a release. The button is already up, and without the check
    // on its state it would climb another 7.5 above its resting place.
    gui.press_btn(3, true);  // not down: stays
    expectPoints(facePositions(face), up, "released twice");
    // The hidden BUY button (model 1 is owned) neither answers nor moves.
    ASSERT_TRUE(gui.btnHidden[0]);
    const GUI::Board& buy = gui.boards[gui.btns[0].face];
    // Even while hidden the board keeps its positions, so a wrong press would show up as a shift.
    const std::vector<Point2> buyUp = facePositions(buy);
    EXPECT_EQ(gui.buttonDetection('b', faceCentre(gui, 0), {0, 0}), "");
    gui.press("buy", 'b');
    expectPoints(facePositions(buy), buyUp, "hidden button");
    // The tutorial backdrop has no live buttons.
    OverlayGUI tutorial(gs, "tutorial");
    // The middle of the screen is touched, where a notice or button would most likely be.
    EXPECT_EQ(tutorial.gui.buttonDetection('b', {kW / 2, kH / 2}, {0, 0}), "");
    // No expectation follows: the nameless release only has to cope with a screen that has no live
    // buttons to bring up.
    tutorial.gui.press("", 'e');
}

// Detection alone, with no press and no sound: for each screen and notice, a touch on a button's
// place must give exactly the listed name, or an empty one if the button is not live.
TEST(GUIDetection, NamesPerScreenAndOpenNotice) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // The index counts from zero, so 1 is model 2. syncHeliPrice then brings the price and the BUY
    // button in line with the model on display.
    gs->helicopter.swap(1);
    gs->gui.syncHeliPrice();  // model 2: BUY is live
    OverlayGUI paused(gs, "paused");
    OverlayGUI game(gs, "game");
    OverlayGUI over(gs, "game over");
    OverlayGUI home(gs, "home");
    GUI& menu = gs->gui;
    // Chooses how the touch point is found: a picture button's place, a face's centre, or a bare
    // spot. The index is ignored for Nowhere.
    enum Target { Pre, Btn, Nowhere };
    struct Case {
        GUI* gui;
        const char* notice;
        Target target;
        int index;
        const char* name;
    };
    // The same button answers to a new name under each notice: button 1 is "exit yes", "payment
    // buy", "settings music" or an OK. An open notice also silences what lies beneath it, so BUY,
    // SETTINGS, play and the left arrow give empty names under "exit".
    const Case cases[] = {
        {&menu, "", Pre, 0, "play"},
        {&menu, "", Pre, 1, "arrow left"},
        {&menu, "", Pre, 2, "arrow right"},
        {&menu, "", Btn, 0, "buy"},
        {&menu, "", Btn, 3, "settings"},
        {&menu, "", Btn, 1, ""},  // notice buttons are hidden until a notice opens
        {&menu, "", Nowhere, 0, ""},
        {&menu, "exit", Btn, 1, "exit yes"},
        {&menu, "exit", Btn, 2, "exit no"},
        {&menu, "exit", Btn, 0, ""},
        {&menu, "exit", Btn, 3, ""},
        {&menu, "exit", Pre, 0, ""},
        {&menu, "exit", Pre, 1, ""},
        {&menu, "payment", Btn, 1, "payment buy"},
        {&menu, "payment", Btn, 2, "payment cancel"},
        {&menu, "settings", Btn, 1, "settings music"},
        {&menu, "settings", Btn, 2, "settings sound"},
        {&menu, "not enough", Btn, 1, "not enough ok"},
        {&menu, "heli purchased", Btn, 1, "heli purchased ok"},
        {&game.gui, "", Btn, 0, "pause"},
        {&game.gui, "", Nowhere, 0, ""},
        {&paused.gui, "", Btn, 0, ""},
        {&paused.gui, "paused", Btn, 0, "paused resume"},
        {&paused.gui, "paused", Btn, 1, "paused quit"},
        {&paused.gui, "paused", Btn, 2, "paused music"},
        {&paused.gui, "paused", Btn, 3, "paused sound"},
        {&paused.gui, "quit", Btn, 0, "quit yes"},
        {&paused.gui, "quit", Btn, 1, "quit no"},
        {&over.gui, "", Pre, 3, ""},  // hidden until the countdown shows it
        {&home.gui, "", Nowhere, 0, ""},
    };
    for (const Case& c : cases) {
        GUI& gui = *c.gui;
        if (c.notice[0]) gui.showNoticeBoard(true, c.notice);
        // The default point sits in the corner of the screen, clear of the buttons, and serves the
        // Nowhere rows.
        Point2 p{5, 5};
        // Looked up after the notice has opened, since opening it is what places its buttons.
        if (c.target == Pre) p = prebuilt(gui, c.index);
        if (c.target == Btn) p = faceCentre(gui, c.index);
        const std::string what = gui.screen + " / " + c.notice + " / " + std::to_string(c.index);
        EXPECT_EQ(gui.buttonDetection('b', p, {0, 0}), c.name) << what;
        // The release passes the same point as start and end, so only the state of the button can
        // decide the answer.
        EXPECT_EQ(gui.buttonDetection('e', p, p), c.name) << what;
        if (c.notice[0]) gui.showNoticeBoard(false, c.notice);
    }
    // The home button still answers under the game-over heading.
    over.gui.hidePrebuildButton(false, 3);
    over.gui.showNoticeBoard(true, "game over");
    EXPECT_EQ(over.gui.buttonDetection('e', prebuilt(over.gui, 3), prebuilt(over.gui, 3)), "home");
}

// Opens each of the five menu notices directly by name and checks text, colour, layout and sound
// against the table, then closes it and checks that the menu is restored. Nothing is bought on the
// way, so "payment" can be shown even though the model is owned.
TEST(GUINotices, MainMenuNoticesShowTheirTextsAndButtons) {
    auto device = gametest::makeDevice(gametest::headless());
    // Both values must be stored before launch, as the menu picks the model to display while it is
    // being set up.
    device->store().setInt("CURRENT SELECTED", 1);
    device->store().setInt("IS HELICOPTER 2 PURCHASED", 1);  // keeps model 2 on display
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    ASSERT_EQ(gui.getCurrentSelected(), 1);
    struct Button {
        const char* text;
        engine::Rgb colour;
    };
    struct Case {
        const char* name;
        const char* title;
        // Also decides which checks run: a null message skips text, colour and box size.
        const char* message;  // nullptr: the message is hidden
        engine::Rgb messageColour;
        std::vector<Button> buttons;
        // True puts the buttons side by side at the bottom of the board; false stacks them in a
        // column below the title, as in "settings".
        bool row;
        bool icon;
        // The sound made by opening the notice itself; nullptr means it opens silently.
        const char* sound;
    };
    const Case cases[] = {
        {"exit",
         "EXIT?",
         "ARE YOU SURE?",
         GUI::kRed,
         {{"YES", GUI::kRed}, {"NO", GUI::kGreen}},
         true,
         false,
         kNoticeSound},
        {"payment",
         "BUY heli?",
         "COST  1000",
         GUI::kGold,
         {{"BUY", GUI::kGreen}, {"CANCEL", GUI::kRed}},
         true,
         true,
         nullptr},
        {"settings",
         "SETTINGS",
         nullptr,
         {},
         {{"MUSIC: ON", GUI::kMagenta}, {"SOUND: ON", GUI::kOrange}},
         false,
         false,
         nullptr},
        {"not enough",
         "NOTICE!",
         "NOT ENOUGH COINS!",
         GUI::kSkyBlue,
         {{"OK", GUI::kBlue}},
         true,
         false,
         kNoticeSound},
        {"heli purchased",
         "NOTICE!",
         "HELICOPTER HAS PURCHASED!",
         {63, 255, 63},
         {{"OK", GUI::kGreen}},
         true,
         false,
         kPurchasedSound},
    };
    // On the menu all notices share this one board, so leftovers from the previous row would be
    // seen in the next.
    const GUI::Board& board = gui.boards[6];
    for (const Case& c : cases) {
        // Taken before opening, because here the sound of opening is what is being measured.
        const int before = plays(*device);
        gui.showNoticeBoard(true, c.name);
        // Gives the darkening time to reach full strength before its opacity is read.
        device->advance(0.1);
        EXPECT_EQ(gui.getNoticeDesignation(), c.name);
        EXPECT_EQ(gui.darkenBG->getOpacity(), 255) << c.name;
        // The right arrow stands for the menu's picture buttons: it is live before and after the
        // notice and hidden during it.
        EXPECT_TRUE(gui.preBtnHidden[2]) << c.name;
        EXPECT_TRUE(shown(board) && board.titleBar->isVisible()) << c.name;
        EXPECT_EQ(board.title->getString(), c.title);
        const float w = board.titleBar->getContentSize().width;
        // The board takes its width from the title bar and is three quarters as high as it is
        // wide.
        EXPECT_NEAR(board.size.width, w, kEps);
        EXPECT_NEAR(board.size.height, 0.75f * w, kEps);
        expectPoint(board.pos, {kW / 2, kH / 2}, c.name);
        EXPECT_EQ(board.content->isVisible(), c.message != nullptr) << c.name;
        EXPECT_EQ(board.icon->isVisible(), c.icon) << c.name;
        if (c.message) {
            EXPECT_EQ(board.content->getString(), c.message);
            EXPECT_EQ(board.content->getColor(), c.messageColour) << c.name;
            EXPECT_NEAR(board.content->getDimensions().width, 0.75f * w, kEps);
            EXPECT_NEAR(board.content->getDimensions().height, 0.25f * w, kEps);
            EXPECT_EQ(board.content->getHorizontalAlignment(), engine::TextHAlign::Center);
        }
        if (c.icon) {
            // The coin sits at the right end of the message, the message left of centre.
            const float iw = board.icon->getContentSize().width;
            const float textWidth = gui.getBoardSize(c.message).width;
            expectPoint(board.content->getPosition(), {kW / 2 - 0.75f * iw, kH / 2},
                        "message beside the coin");
            expectPoint(board.icon->getPosition(), {kW / 2 + textWidth / 2 - 0.75f * iw, kH / 2}, "coin");
        }
        const float X = board.pos.x, Y = board.pos.y, W = board.size.width, H = board.size.height;
        const int n = static_cast<int>(c.buttons.size());
        for (int i = 0; i < n; ++i) {
            // Notice buttons start at 1, because 0 is BUY, which belongs to the menu.
            const int button = 1 + i;
            const std::string what = std::string(c.name) + " button " + std::to_string(i);
            const GUI::Board& face = gui.boards[gui.btns[button].face];
            const GUI::Board& bg = gui.boards[gui.btns[button].bg];
            EXPECT_FALSE(gui.btnHidden[button]) << what;
            EXPECT_TRUE(shown(face) && shown(bg) && face.content->isVisible()) << what;
            EXPECT_EQ(face.content->getString(), c.buttons[i].text) << what;
            EXPECT_EQ(face.parts[4]->getColor(), c.buttons[i].colour) << what;
            EXPECT_EQ(bg.parts[4]->getColor(), GUI::getButtonColorBG(c.buttons[i].colour)) << what;
            // Each button is as wide as its own text needs, so the two buttons of a pair can
            // differ in width and their insets with them.
            const engine::Size2 size = gui.getBoardSize(c.buttons[i].text);
            EXPECT_NEAR(bg.size.width, size.width, kEps) << what;
            EXPECT_NEAR(face.size.width, size.width, kEps) << what;
            Point2 expected;
            // A lone button is centred, 1.25 x 75 = 93.75 above the board's lower edge.
            if (c.row && n == 1) {
                expected = {X, Y - H / 2 + 1.25f * kBh};
            } else if (c.row) {
                // Half the button's width plus 56.25, so the outer edge of the button stays 56.25
                // inside the board whatever its text. Button 0 is measured from the left edge and
                // button 1 from the right.
                const float inset = size.width / 2 + 0.75f * kBh;
                expected = {i == 0 ? X - W / 2 + inset : X + W / 2 - inset, Y - H / 2 + 1.25f * kBh};
            } else {
                // Measured down from the board's top edge: 112.5 x 3 = 337.5 for the first button
                // and 112.5 x 4.5 = 506.25 for the second.
                expected = {X, Y + H / 2 - 1.5f * kBh * (3 + 1.5f * static_cast<float>(i))};
            }
            expectPoint(bgCentre(gui, button), expected, what);
            // The face rests 7.5 right of and above its background, and its text shares the face's
            // centre.
            expectPoint(faceCentre(gui, button), expected + Point2{0.1f * kBh, 0.1f * kBh}, what);
            expectPoint(face.content->getPosition(), faceCentre(gui, button), what + " text");
        }
        // With a single OK the second button must stay hidden, also when the notice before it used
        // both.
        if (n == 1) {
            EXPECT_TRUE(gui.btnHidden[2]) << c.name;
        }
        EXPECT_EQ(plays(*device), before + (c.sound ? 1 : 0)) << c.name;
        if (c.sound) {
            EXPECT_EQ(device->audio().back().path, c.sound);
        }

        // Closing has to undo all that opening did, or the next row would start from a mixed
        // state.
        gui.showNoticeBoard(false, c.name);
        device->advance(0.1);
        EXPECT_EQ(gui.getNoticeDesignation(), "");
        EXPECT_EQ(gui.darkenBG->getOpacity(), 0) << c.name;
        EXPECT_FALSE(gui.preBtnHidden[2]) << c.name;
        EXPECT_FALSE(shown(board) || board.titleBar->isVisible() || board.content->isVisible()) << c.name;
        // Both notice buttons are checked, whichever of them this notice used.
        for (int button : {1, 2}) {
            EXPECT_TRUE(gui.btnHidden[button]) << c.name;
            EXPECT_FALSE(shown(gui.boards[gui.btns[button].face])) << c.name;
        }
    }
}

// Covers the notices outside the menu, where the board is number 0 and the buttons start at 0.
// "paused" and "quit" share that board and its first two buttons, so their order here also shows
// that one leaves nothing behind for the other.
TEST(GUINotices, PauseAndGameOverNotices) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    // Stored before the notice opens, since the button's text and colour come from the store at
    // that moment. This gives one toggle in each state: music on, sound off.
    device->store().setInt("SOUND ON", 0);
    OverlayGUI overlay(gs, "paused");
    GUI& gui = overlay.gui;
    const GUI::Board& board = gui.boards[0];

    gui.showNoticeBoard(true, "paused");
    EXPECT_EQ(board.title->getString(), "PAUSED");
    // "paused" has no message, so the board's text is hidden; "quit" has to bring it back.
    EXPECT_FALSE(board.content->isVisible());
    const char* texts[] = {"RESUME", "QUIT", "MUSIC: ON", "SOUND: OFF"};
    const engine::Rgb colours[] = {GUI::kSkyBlue, GUI::kSkyBlue, GUI::kMagenta, GUI::kGray};
    for (int n = 0; n < 4; ++n) {
        const GUI::Board& face = gui.boards[gui.btns[n].face];
        EXPECT_EQ(face.content->getString(), texts[n]);
        EXPECT_EQ(face.parts[0]->getColor(), colours[n]);
        EXPECT_FALSE(gui.btnHidden[n]);
        // A column under the title bar, 1.1 x 1.5 button heights apart.
        expectPoint(
            bgCentre(gui, n),
            {kW / 2, board.pos.y + board.size.height / 2 - 1.5f * kBh * (2 + 1.1f * static_cast<float>(n))},
            texts[n]);
    }
    gui.showNoticeBoard(false, "paused");
    EXPECT_FALSE(shown(board));
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(gui.btnHidden[n] && !shown(gui.boards[gui.btns[n].face])) << n;

    gui.showNoticeBoard(true, "quit");
    EXPECT_EQ(board.title->getString(), "QUIT?");
    EXPECT_TRUE(board.content->isVisible());
    EXPECT_EQ(board.content->getString(), "YOUR PROGRESS WILL BE LOST!");
    EXPECT_EQ(board.content->getColor(), GUI::kRed);
    EXPECT_EQ(gui.boards[gui.btns[0].face].content->getString(), "YES");
    EXPECT_EQ(gui.boards[gui.btns[1].face].content->getString(), "NO");
    // Compared as a whole, so a failure prints all four flags. "quit" uses two buttons, and the
    // two toggles of "paused" must stay hidden.
    EXPECT_EQ(std::vector<bool>(gui.btnHidden, gui.btnHidden + 4),
              (std::vector<bool>{false, false, true, true}));
    // Only the sides are checked: YES left of the middle, NO right of it.
    EXPECT_LT(bgCentre(gui, 0).x, kW / 2);
    EXPECT_GT(bgCentre(gui, 1).x, kW / 2);
    gui.showNoticeBoard(false, "quit");
    EXPECT_EQ(std::vector<bool>(gui.btnHidden, gui.btnHidden + 4), (std::vector<bool>(4, true)));

    // A notice of another screen only darkens.
    gui.showNoticeBoard(true, "exit");
    device->advance(0.1);
    // The name is still recorded although this screen has no such notice to draw.
    EXPECT_EQ(gui.getNoticeDesignation(), "exit");
    EXPECT_EQ(gui.darkenBG->getOpacity(), 255);
    EXPECT_FALSE(shown(board));
    gui.showNoticeBoard(false, "exit");

    OverlayGUI over(gs, "game over");
    over.gui.showNoticeBoard(true, "game over");
    EXPECT_TRUE(shown(over.gui.boards[0]));
    EXPECT_TRUE(over.gui.boards[0].titleBar->isVisible());
    EXPECT_EQ(over.gui.boards[0].title->getString(), "GAME OVER");
    EXPECT_EQ(over.gui.getNoticeDesignation(), "game over");
}

// Taps each toggle off and on again, and compares four things that must stay in step: the stored
// flag, the running loop, the button's text and its colour.
TEST(GUINotices, SettingsTogglesShowAndFlipTheStoredState) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    tapAt(*device, faceCentre(gui, 3));
    ASSERT_EQ(gui.getNoticeDesignation(), "settings");
    struct Case {
        int button;
        const char* key;
        // The looping sound this switch controls: the music for one, the rotor for the other.
        const char* loop;
        const char* onText;
        engine::Rgb onColour;
        const char* offText;
    };
    const Case cases[] = {
        {1, "MUSIC ON", kMusic, "MUSIC: ON", GUI::kMagenta, "MUSIC: OFF"},
        {2, "SOUND ON", kRotor, "SOUND: ON", GUI::kOrange, "SOUND: OFF"},
    };
    // Both lambdas read the board at the time of the call, so the same expression serves before
    // and after a tap.
    auto text = [&](int n) { return gui.boards[gui.btns[n].face].content->getString(); };
    auto colour = [&](int n) { return gui.boards[gui.btns[n].face].parts[0]->getColor(); };
    for (const Case& c : cases) {
        // A fresh device starts with both switches on, which the first tap relies on to turn them
        // off.
        EXPECT_TRUE(device->store().getBool(c.key));
        EXPECT_TRUE(device->recordingAudio().isPlaying(c.loop)) << c.loop;
        EXPECT_EQ(text(c.button), c.onText);
        EXPECT_EQ(colour(c.button), c.onColour);
        // The wait inside tapAt matters here: a toggle closes the notice and opens it again with
        // the new text, and the designation is empty in between.
        tapAt(*device, faceCentre(gui, c.button));
        EXPECT_FALSE(device->store().getBool(c.key));
        EXPECT_FALSE(device->recordingAudio().isPlaying(c.loop)) << c.loop;
        EXPECT_EQ(gui.getNoticeDesignation(), "settings");
        EXPECT_EQ(text(c.button), c.offText);
        EXPECT_EQ(colour(c.button), GUI::kGray);
        tapAt(*device, faceCentre(gui, c.button));
        EXPECT_TRUE(device->store().getBool(c.key));
        EXPECT_TRUE(device->recordingAudio().isPlaying(c.loop)) << c.loop;
        EXPECT_EQ(text(c.button), c.onText);
    }
    // A stored "off" is what a fresh notice shows.
    device->store().setInt("MUSIC ON", 0);
    gui.showNoticeBoard(false, "settings");
    gui.showNoticeBoard(true, "settings");
    EXPECT_EQ(text(1), "MUSIC: OFF");
    // The other switch was left on by the loop and must not be affected.
    EXPECT_EQ(text(2), "SOUND: ON");
}

// One long session in which every step starts from the state the previous one left, so the order
// of the steps can't be changed.
TEST(GUINotices, BackKeyOpensAndClosesExitAndYesEndsTheApp) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    GUI& gui = gs->gui;
    auto back = [&] {
        device->backKey();
        // Opening and closing through the back key is given the same wait as a tap.
        device->advance(kNoticeChange);
    };
    back();
    EXPECT_EQ(gui.getNoticeDesignation(), "exit");
    EXPECT_EQ(gui.boards[6].title->getString(), "EXIT?");
    back();
    EXPECT_EQ(gui.getNoticeDesignation(), "");
    // Once closed, YES and NO must be hidden again, or a touch on their place could still end the
    // app.
    EXPECT_TRUE(gui.btnHidden[1] && gui.btnHidden[2]);
    // The back key closes another open notice first.
    tapAt(*device, faceCentre(gui, 3));
    EXPECT_EQ(gui.getNoticeDesignation(), "settings");
    back();
    EXPECT_EQ(gui.getNoticeDesignation(), "");
    // Only with no notice left open does the back key bring up "exit".
    back();
    EXPECT_EQ(gui.getNoticeDesignation(), "exit");
    tapAt(*device, faceCentre(gui, 2));  // "NO"
    EXPECT_EQ(gui.getNoticeDesignation(), "");
    // NO closes the notice and the app keeps running.
    EXPECT_FALSE(device->ended());
    // Under the notice the play button does not start a run.
    back();
    // The tap lands on the play button's place while "exit" covers it. The notice stays open,
    // which the tap on YES below depends on.
    tapAt(*device, prebuilt(gui, 0));
    EXPECT_FALSE(gs->isGameStarted);
    tapAt(*device, faceCentre(gui, 1));  // "YES"
    EXPECT_TRUE(device->ended());
}

// Twelve runs, four cases at three delays, each on a fresh device. The back key falls between the
// release of a notice button and the change it asked for, when no notice is named. It may click,
// but must neither open "exit" nor cancel the change.
TEST(GUINotices, TheBackKeyDuringANoticeChangeOnlyClicks) {
    struct Case {
        const char* what;
        int coins;
        int openedBy;  // the button that opens the first notice: 0 "BUY", 3 "SETTINGS"
        int pressed;   // the notice button whose release asks for the change
        const char* next;
    };
    // Model 2 costs 1000, so 5000 coins pay for it and 10 do not. The two toggles need no coins
    // and lead back to "settings".
    const Case cases[] = {
        {"paid", 5000, 0, 1, "heli purchased"},
        {"too few coins", 10, 0, 1, "not enough"},
        {"music toggled", 0, 3, 1, "settings"},
        {"sound toggled on", 0, 3, 2, "settings"},
    };
    // Frames between the release and the back key; the change comes 0.1 s after the release.
    for (int delay : {0, 1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", back key after " + std::to_string(delay) + " frames");
            auto device = gametest::makeDevice(gametest::headless());
            device->store().setInt("TOTAL COINS", c.coins);
            GameScene* gs = gametest::launchToMenu(*device);
            GUI& gui = gs->gui;
            // Set before the notice opens, so that the tap turns the sound on and the back key's
            // click is recorded.
            if (c.pressed == 2) device->store().setInt("SOUND ON", 0);  // so that the key can be heard
            tapAt(*device, prebuilt(gui, 2));                           // the second model, not owned yet
            tapAt(*device, faceCentre(gui, c.openedBy));
            // Taken while the notice is open and its buttons are in place.
            const Point2 p = faceCentre(gui, c.pressed);
            // A plain tap, as the wait in tapAt would carry the run past the change.
            device->tap(p.x, p.y);
            device->frames(delay);
            const int clicks = plays(*device, kSelectOff);
            device->backKey();
            device->frames(1);
            EXPECT_EQ(plays(*device, kSelectOff), clicks + 1) << "the back key still clicks";
            // An empty name would normally let the back key open "exit"; here it has to stay empty
            // until the change comes.
            EXPECT_EQ(gui.getNoticeDesignation(), "") << "nothing opens over the change";
            device->advance(kNoticeChange);
            EXPECT_EQ(gui.getNoticeDesignation(), c.next);
            // "heli purchased" and "not enough" have only an OK, while "settings" has two buttons.
            const bool single = std::string(c.next) != "settings";
            EXPECT_EQ(gui.btnHidden[2], single) << "only the new notice's buttons show";
            // Boards 9 and 10 go with the second notice button, so they show for "settings" only.
            EXPECT_EQ(shown(gui.boards[9]) || shown(gui.boards[10]), !single);
            // Closed with the back key, it leaves nothing behind on the menu.
            device->backKey();
            device->advance(kNoticeChange);
            EXPECT_EQ(gui.getNoticeDesignation(), "");
            // Boards 6 to 10 are the notice board and those of its two buttons; one left visible
            // would lie over the menu.
            for (int b = 6; b <= 10; ++b) EXPECT_FALSE(shown(gui.boards[b])) << "board " << b;
            EXPECT_TRUE(gui.btnHidden[1] && gui.btnHidden[2]);
        }
    }
}

// Steps through the shop to the last model and back, checking every part of the display at each
// stop. Going both ways shows that boards are hidden again as well as shown.
TEST(GUIShop, BrowsingTheFiveModels) {
    // A model is in one of three states: owned, for sale with a price, or locked with an unlock
    // text. At most one of the two strings is set.
    struct Model {
        const char* price;   // nullptr: no price board
        const char* unlock;  // nullptr: no unlock board
        bool owned;
    };
    struct Case {
        int totalScore;
        Model models[GUI::kHelis];
    };
    // The scores sit at the limits. 4999 is one short of the 5000 for model 4, and 7500 is exactly
    // enough for model 5, so reaching the limit counts.
    const Case cases[] = {
        {4999,
         {{nullptr, nullptr, true},
          {"1000", nullptr, false},
          {"2000", nullptr, false},
          {nullptr, "REACH 5000 HIGH SCORE", false},
          {nullptr, "REACH 7500 HIGH SCORE", false}}},
        {7500,
         {{nullptr, nullptr, true},
          {"1000", nullptr, false},
          {"2000", nullptr, false},
          {"3000", nullptr, false},
          {"4000", nullptr, false}}},
    };
    for (const Case& c : cases) {
        auto device = gametest::makeDevice(gametest::headless());
        device->store().setInt("TOTAL SCORE", c.totalScore);
        GameScene* gs = gametest::launchToMenu(*device);
        ASSERT_NE(gs, nullptr);
        GUI& gui = gs->gui;
        const GUI::Board& panel = gui.boards[1];
        // Checks the whole shop for model index k, counted from zero, while the label in failures
        // counts from one.
        auto check = [&](int k) {
            const Model& m = c.models[k];
            const std::string what = std::to_string(c.totalScore) + " model " + std::to_string(k + 1);
            EXPECT_EQ(gui.getCurrentSelected(), k) << what;
            // Compared with the helicopter itself, so the labels and the model on display must
            // have changed together.
            EXPECT_EQ(gui.frLabel->getString(), "FR: " + std::to_string(gs->helicopter.getFR())) << what;
            EXPECT_EQ(gui.hpLabel->getString(), "HP: " + std::to_string(gs->helicopter.getHP())) << what;
            EXPECT_EQ(gui.get_heli_isPurchased(), m.owned) << what;
            // The play button and its board 0 appear only for an owned model, so a run can't be
            // started with another.
            EXPECT_EQ(gui.preBtns[0].unpressed->isVisible(), m.owned) << what;
            EXPECT_EQ(shown(gui.boards[0]), m.owned) << what;
            const bool buyable = m.price != nullptr;
            // Boards 4 and 5 belong to the BUY button and come and go with the price.
            EXPECT_EQ(shown(gui.boards[4]) && shown(gui.boards[5]), buyable) << what;
            EXPECT_EQ(gui.btnHidden[0], !buyable) << what;
            const GUI::Board& price = gui.boards[2];
            EXPECT_EQ(shown(price), buyable) << what;
            if (buyable) {
                EXPECT_EQ(price.content->getString(), m.price) << what;
                EXPECT_TRUE(price.icon->isVisible()) << what;
                // It ends half a unit left of the panel's centre line, a button height above it.
                EXPECT_NEAR(price.pos.x + price.size.width / 2, panel.pos.x - kU / 2, kEps) << what;
                EXPECT_NEAR(price.pos.y, panel.pos.y + panel.size.height / 2 + kBh, kEps) << what;
            }
            const GUI::Board& unlock = gui.boards[13];
            EXPECT_EQ(shown(unlock), m.unlock != nullptr) << what;
            if (m.unlock) {
                EXPECT_EQ(unlock.content->getString(), m.unlock);
                EXPECT_EQ(unlock.content->getColor(), GUI::kRed);
                EXPECT_TRUE(unlock.content->isVisible());
                // The unlock board is three quarters of a button high: 56.25.
                const float h = kBh * 3 / 4;
                // One unit, 112.5, is taken off the usual width for the text and the rest scaled
                // by 3/4. A usual width of 712.5 would give 450.
                EXPECT_NEAR(unlock.size.width, (gui.getBoardSize(m.unlock).width - kU) * 3 / 4, kEps);
                EXPECT_NEAR(unlock.size.height, h, kEps);
                // A quarter of its height lower than the price board: 75 - 14.0625 = 60.9375 above
                // the panel's top edge.
                expectPoint(unlock.pos, {panel.pos.x, panel.pos.y + panel.size.height / 2 + kBh - h / 4},
                            what);
                expectPoint(unlock.content->getPosition(), unlock.pos, what);
                // A locked model's BUY place does not answer.
                EXPECT_EQ(gui.buttonDetection('b', faceCentre(gui, 0), {0, 0}), "") << what;
            }
        };
        check(0);
        // Read once, since the arrows stay in place while the models change.
        const Point2 right = prebuilt(gui, 2), left = prebuilt(gui, 1);
        // Each tap moves on by exactly one model and makes one helicopter click.
        for (int k = 1; k < GUI::kHelis; ++k) {
            const int clicks = plays(*device, kSelectHeli);
            tapAt(*device, right);
            EXPECT_EQ(plays(*device, kSelectHeli), clicks + 1);
            check(k);
        }
        tapAt(*device, right);  // past the last model: nothing changes
        check(GUI::kHelis - 1);
        // Starts one below the last model, because the extra tap to the right has not moved the
        // selection.
        for (int k = GUI::kHelis - 2; k >= 0; --k) {
            tapAt(*device, left);
            check(k);
        }
        // The same limit at the lower end: model 1 stays and the list does not wrap round to the
        // last.
        tapAt(*device, left);
        check(0);
    }
}

// Runs a purchase against a store on disk, checks the state right after the tap and again after
// the notice, then launches a second device on the same file to see what was really saved.
TEST(GUIShop, BuyingWritesOnlyWhatTheCoinsPayFor) {
    struct Case {
        int coins;
        int model;  // index, reached with that many taps on "arrow right"
        bool bought;
    };
    // 2000 coins match the price of model 3 exactly and leave 0, 1999 fall one short, and 5000 for
    // model 2 leave 4000.
    const Case cases[] = {{2000, 2, true}, {1999, 2, false}, {5000, 1, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.coins) + " coins, model " + std::to_string(c.model + 1);
        // The process id and the coins keep parallel runs and the rows of the table from sharing a
        // file.
        const std::string path = ::testing::TempDir() + "gui_shop_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(c.coins) + ".db";
        // SQLite keeps -wal and -shm files beside its database. Leftovers are removed with it, or
        // an old purchase could turn up in this run. Removing a file that does not exist is no
        // error.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        engine::testing::DeviceOptions options = gametest::headless();
        options.storePath = path;
        // The stored key counts models from one, the index from zero: index 2 gives "IS HELICOPTER
        // 3 PURCHASED".
        const std::string key = "IS HELICOPTER " + std::to_string(c.model + 1) + " PURCHASED";
        {
            // This device lives only inside the block, so it is gone before the second one opens
            // the same file.
            auto device = gametest::makeDevice(options);
            device->store().setInt("TOTAL COINS", c.coins);
            GameScene* gs = gametest::launchToMenu(*device);
            ASSERT_NE(gs, nullptr);
            GUI& gui = gs->gui;
            for (int i = 0; i < c.model; ++i) tapAt(*device, prebuilt(gui, 2));
            // BUY only opens the payment notice; the coins are not touched until its own button is
            // pressed.
            tapAt(*device, faceCentre(gui, 0));
            ASSERT_EQ(gui.getNoticeDesignation(), "payment") << what;
            EXPECT_EQ(gui.boards[6].content->getString(), "COST  " + std::to_string(gui.getHeliPrice()));

            const Point2 pay = faceCentre(gui, 1);
            // No waiting here: the purchase has to be stored with the tap itself, before the 0.1 s
            // of the notice change.
            device->tap(pay.x, pay.y);
            // Used only when the purchase succeeds; for 1999 coins it would be -1.
            const int left = c.coins - gui.getHeliPrice();
            if (c.bought) {
                // At once: coins taken, the model stored, the shop updated.
                EXPECT_EQ(device->store().getInt("TOTAL COINS"), left) << what;
                // The default of -1 tells a key that was never written from one stored as 0. The
                // refused purchase below relies on the same distinction.
                EXPECT_EQ(device->store().getInt(key, -1), 1) << what;
                EXPECT_EQ(gui.helis[c.model].isPurchased, 1);
                EXPECT_TRUE(gui.btnHidden[0]);
                EXPECT_FALSE(shown(gui.boards[2]) || shown(gui.boards[4]));
                EXPECT_TRUE(gui.preBtns[0].unpressed->isVisible() && shown(gui.boards[0]));
                const GUI::Board& total = gui.boards[3];
                EXPECT_EQ(total.content->getString(), std::to_string(left));
                // The right edge stays at 1920 - 56.25 = 1863.75 while the width follows the
                // digits, so going from 2000 to 0 shrinks the board from the left.
                EXPECT_NEAR(total.pos.x + total.size.width / 2, kW - kU / 2, kEps);
                EXPECT_NEAR(total.size.width, gui.getBoardSize(std::to_string(left)).width, kEps);
            }
            device->advance(kNoticeChange);
            EXPECT_EQ(gui.getNoticeDesignation(), c.bought ? "heli purchased" : "not enough") << what;
            // A refusal leaves everything as it was: the coins, the key still unwritten, the
            // displayed total and a live BUY button.
            if (!c.bought) {
                EXPECT_EQ(device->store().getInt("TOTAL COINS"), c.coins) << what;
                EXPECT_EQ(device->store().getInt(key, -1), -1) << what;
                EXPECT_EQ(gui.boards[3].content->getString(), std::to_string(c.coins));
                EXPECT_FALSE(gui.btnHidden[0]);
            }
            // Button 1 is the OK in both notices, so one tap closes either.
            tapAt(*device, faceCentre(gui, 1));  // "OK"
            EXPECT_EQ(gui.getNoticeDesignation(), "") << what;
        }
        // A relaunch finds the purchase (and keeps the bought model on display).
        auto device = gametest::makeDevice(options);
        GameScene* gs = gametest::launchToMenu(*device);
        ASSERT_NE(gs, nullptr);
        EXPECT_EQ(gs->gui.helis[c.model].isPurchased, c.bought ? 1 : 0) << what;
        // A model that was not bought is not kept on display; the menu falls back to the first
        // one.
        EXPECT_EQ(gs->gui.getCurrentSelected(), c.bought ? c.model : 0) << what;
        // Visible in both outcomes, since the model on display is then an owned one: either the
        // bought model or the first.
        EXPECT_EQ(gs->gui.preBtns[0].unpressed->isVisible(), true) << what;
        // The device is destroyed before the files are deleted, so the store is no longer in use
        // when they go.
        device.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
}
