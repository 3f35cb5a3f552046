// The in-game interface of a scene: boards, buttons, screens, notices, the shop and the
// heads-up display.
//
// Everything the GUI makes is a child of the owning scene's layer; the GUI keeps plain pointers
// and frees nothing. Lengths are design units. The interface unit (u, v) = `btnUnit` is 150 x the
// interface scale (the scale rate, less on screens narrower than 16:9) on each side; the text-board size of a
// text of n bytes is (u + n * 2u/5, 2v/3). Boards are addressed by index 0..kBoards-1, buttons by 0..kBtns-1
// and pre-built (picture) buttons by 0..kPreBtns-1; an operation on a board, button or pre-built button needs
// it to have been built on the current screen (an out-of-range index is a programmer error and asserts). Main
// thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class DrawNode;
class Label;
class Node;
class Sprite;
}  // namespace engine

class Helicopter;
class Tool;
enum class KeyRole;

class GUI {
public:
    static constexpr int kBoards = 16;
    static constexpr int kBtns = 10;
    static constexpr int kPreBtns = 4;
    static constexpr int kHelis = 5;
    static constexpr int kCoinSets = 3;
    static constexpr int kCoinFrames = 8;
    static constexpr int kBoardParts = 7;
    static constexpr int kCountUpSteps = 10;
    // The `last` of an index range that holds no index.
    static constexpr int kNone = -2;

    static constexpr engine::Rgb kWhite{255, 255, 255};
    static constexpr engine::Rgb kYellow{255, 255, 0};
    static constexpr engine::Rgb kGreen{0, 255, 0};
    static constexpr engine::Rgb kBlue{0, 0, 255};
    static constexpr engine::Rgb kRed{255, 0, 0};
    static constexpr engine::Rgb kMagenta{255, 0, 255};
    static constexpr engine::Rgb kBlack{0, 0, 0};
    static constexpr engine::Rgb kOrange{255, 127, 0};
    static constexpr engine::Rgb kGray{166, 166, 166};
    static constexpr engine::Rgb kSkyBlue{0, 127, 255};
    static constexpr engine::Rgb kGold{255, 218, 24};

    // A resizable 9-slice panel. parts: [0] centre strip, [1] left strip, [2] right strip
    // ("board_body.png"); [3] top-left, [4] bottom-left, [5] top-right, [6] bottom-right corner
    // ("board_corner.png", drawn as a top-right corner and mirrored for the others).
    struct Board {
        engine::Sprite* parts[kBoardParts] = {};
        engine::Sprite* icon = nullptr;      // present when built with an icon path
        engine::Label* content = nullptr;    // present when built with a text
        engine::Sprite* titleBar = nullptr;  // present on titled boards
        engine::Label* title = nullptr;      // child of the title bar
        engine::Size2 size;
        engine::Point2 pos;  // centre
    };
    // A button: the background (shadow) board and, right after it, the face board.
    struct Btn {
        int bg = -1;
        int face = -1;
    };
    // A picture button: `unpressed` shown when up, `pressed` while held.
    struct PreBtn {
        engine::Sprite* unpressed = nullptr;
        engine::Sprite* pressed = nullptr;
    };
    // Shop data of one helicopter model.
    struct HeliSlot {
        int isPurchased = 0;  // 1 when owned
        int price = 0;        // coins
        int scoreToUnlock = 0;
        bool isUnlocked = false;  // the stored "TOTAL SCORE" has reached scoreToUnlock
    };
    // An inclusive index range; last == kNone means none.
    struct TagRange {
        int first = -1;
        int last = kNone;
    };
    // The seven parts of a board laid out: sizes and centres, indexed like Board::parts.
    struct BoardLayout {
        engine::Size2 sizes[kBoardParts];
        engine::Point2 centres[kBoardParts];
    };

    // ---- kit (GUI.cpp) ----

    // Where the interface is laid out: the visible area's whole width, and of a screen taller
    // than the play band (1440 x scale rate) only that centred band; the rest is barred in black.
    // On a 16:9 screen it is the visible area.
    static engine::Rect layoutBand(const Tool& tool);
    // The scale the interface is drawn at (boards, pictures, fonts). On 16:9 and wider screens it
    // is the scale rate. A band narrower than 16:9 (4:3, 5:3) lays the interface out as a 16:9
    // band 2560 x its scale wide shrunk to the screen's width, when that is below the scale rate,
    // so that the middle boards keep clear of the corner frames as they do on a 16:9 screen.
    static float interfaceScale(const Tool& tool);

    // Wires the GUI to the scene's layer, Tool and helicopter (null outside the game scene), sets
    // btnUnit and covers what lies above and below a centred 1440 x scale-rate band in black.
    // With isGameScene it also reads the shop data from the store and makes the coin frames.
    // Call once, after the layer is set up and before any screen is generated.
    void init(engine::Node* layer, Tool& tool, Helicopter* heli, bool isGameScene);

    // Builds board b from strings (text, icon path; either may be empty) at centre with size.
    // A titled board ignores centre, size and fontSize: it is as wide as "GUI/title_bar.png"
    // (scaled), three quarters as high, centred on the visible area, with its title bar at z + 1.
    // opacity (0..255) applies to the seven parts only; white leaves parts and text untinted.
    void generateBoard(const std::array<std::string, 2>& strings, int b, int z, engine::Point2 centre,
                       engine::Size2 size, bool titled, float fontSize, int opacity, engine::Rgb partsColour,
                       engine::Rgb textColour);
    // The 9-slice layout of a board of `size` centred at `centre`, with corner side
    // c = min(width, height) / 8. The centre strip runs the full height; the side strips stop at
    // the corners.
    static BoardLayout getBoardSizePos(engine::Size2 size, engine::Point2 centre);
    // Re-lays the seven parts of board b and stores size and centre; text, icon and title stay.
    void setBoardSize(int b, engine::Size2 size, engine::Point2 centre);
    // Shows text on board b (which must have a content label), sized (u + unit.width * bytes,
    // unit.height) around centre ((0, 0): the current centre of part 0). Text that is already
    // shown keeps the size; text and a visible icon are placed again around centre either way.
    void setBoardString(int b, const std::string& text, engine::Size2 unit, engine::Point2 centre);
    void setBoardContentString(const std::string& text, const std::string& icon);
    // The text-board size of text.
    engine::Size2 getBoardSize(const std::string& text) const;
    // Builds button n on boards b (background) and b + 1 (face, 0.1 x its height up and right),
    // sized (factors.x, factors.y) x the text-board size of the text, font size 2v/3 x fontFactor.
    void generateButton(const std::array<std::string, 2>& strings, int n, int b, int z, engine::Point2 centre,
                        engine::Rgb colour, engine::Point2 factors = {1, 1}, float fontFactor = 1);
    // The shadow colour of a face colour: a darker shade for the palette colours, else black.
    static engine::Rgb getButtonColorBG(engine::Rgb colour);
    // Moves button n (background board b) to centre, recolours it and gives it text (its face must
    // carry a content label); the button takes the text-board size of the text and is left up.
    void editButton(const std::string& text, int n, int b, engine::Point2 centre, engine::Rgb colour);
    void hideBoard(bool hide, int index);
    // Hides or shows boards b and b + 1; a hidden button does not react.
    void hideButton(bool hide, int n, int b);
    // Shows the unpressed picture (hide false) or neither; a hidden pre-built button does not react.
    void hidePrebuildButton(bool hide, int index);
    void setBtnsTag(int first, int last);
    void setPreBtnsTag(int first, int last);
    // The half-black full-screen layer behind notices, fully transparent until a notice opens.
    void generateDarkenNoticeBG(int z);

    // ---- screens (GUIScreens.cpp) ----

    // Records the screen name and builds "main menu", "game", "paused", "game over" or "tutorial",
    // leaving that screen's live-button ranges; any other name builds nothing.
    void generate(const std::string& screen);
    // Takes away the nodes of the named screen and sets boardsCount to 0.
    void remove(const std::string& screen);

    // ---- touches (GUITouch.cpp) ----

    // The name of the button under a touch at phase 'b' (began tested) or 'e' (began and ended
    // both inside the same node), after the open notice has renamed or silenced it; "" for none.
    std::string buttonDetection(char phase, engine::Point2 began, engine::Point2 ended);
    // First stage for ordinary buttons: index of the live, visible button whose face is hit (-1
    // for none) and its name on the current screen. flag is left false.
    void switchBtns(int& index, bool& flag, std::string& name, char phase, engine::Point2 began,
                    engine::Point2 ended);
    // Shows the press ('b') or the release ('e', with its click) of a named button; any name that
    // acts on no button releases every live button silently.
    void press(const std::string& name, char phase);
    // Pushes the face of button n down (release false) or lets a pushed face up; hidden: nothing.
    void press_btn(int n, bool release);
    // Shows pre-built button i up or down, unless it is hidden.
    void press_prebtn(int i, bool up);

    // ---- keys (GUIKeys.cpp) ----

    // Where a key's finger goes down to press the button that `role` stands for on the current
    // screen, or nothing when no such button answers now. The main menu browses with the arrows
    // and confirms with the play button or, for a model not bought, "BUY"; an open notice
    // confirms with its first button; the game-over screen with "home"; a run pauses with "pause".
    std::optional<engine::Point2> keyButtonPoint(KeyRole role);
    // A button a key can reach: a pre-built button (index into preBtns) or a button (into btns).
    struct KeyTarget {
        bool prebuilt = false;
        int index = -1;
        engine::Point2 point;  // where a key's finger presses it: the centre of its face
        engine::Rect box;      // what it covers, its shadow included
        bool operator==(const KeyTarget& o) const { return prebuilt == o.prebuilt && index == o.index; }
    };
    // The buttons that answer a touch right now, in reading order: rows from the top (buttons
    // whose centres lie within half a button's height of each other share a row), each row from
    // the left.
    std::vector<KeyTarget> keyTargets();

    // ---- notices (GUINotices.cpp) ----

    // Opens (show) or closes the named notice of the current screen over the darkening layer.
    void showNoticeBoard(bool show, const std::string& notice);
    // Titles notice board b, shows message (when not empty) in colour, and gives the board its
    // notice size: its title bar's width by three quarters of it, centred on the visible area.
    void editNoticeBoard(const std::string& title, const std::string& message, int b, engine::Rgb colour);
    // Lays out (row: one centred or two in the bottom corners; else a column under the title),
    // labels, recolours and shows `count` buttons, and shows notice board nb.
    void showNoticeButton(int count, const std::string texts[], const int buttons[], const int boards[],
                          int nb, bool row, const engine::Rgb colours[]);
    void unshowNoticeButton(int count, const int buttons[], const int boards[], int nb);
    // Hides or shows board b's icon and places its content label beside it or centred.
    void notice_hideSign_relocateLabel(bool hide, int b);
    std::string getNoticeDesignation() const;
    // The toggle text and colour for the stored "MUSIC ON" / "SOUND ON".
    void musicCondition(std::string* text, engine::Rgb* colour) const;
    void soundCondition(std::string* text, engine::Rgb* colour) const;

    // ---- shop (GUIShop.cpp) ----

    // Makes pre-built button "play", "arrow left", "arrow right" or "home" at z.
    void generatePrebuildButton(const std::string& name, int z);
    // Makes the price board (2), the hidden unlock board (13) and the FR and HP labels.
    void generatePriceBoard();
    // Centre of the price board (centred false) or the unlock board (true) for text.
    engine::Point2 priceBoardPos(const std::string& text, bool centred) const;
    // Brings the price, unlock and stats boards and the "BUY" button into line with the selected
    // model. Needs the "main menu" screen.
    void syncHeliPrice();
    bool get_heli_isPurchased() const;
    int getHeliPrice() const;
    // Stores the selected model as purchased and updates the shop and the coin total.
    void set_heli_isPurchased();
    // The stored "CURRENT SELECTED", 0..4.
    int getCurrentSelected() const;

    // ---- heads-up display (GUIHud.cpp) ----

    // Redraws the HP bar right of board 2 (the pause button on "game"); maxHP > 0.
    void heli_HPBar_update(int hp, int maxHP);
    // Redraws the three penalty lights (0, 1 or 2 each) under the HP bar.
    void heli_PinaltyBar_update(const int status[3]);
    // A large outlined text that drops in from the top edge, blinks twice and leaves (1.5 s).
    void showAlert(const std::string& text, engine::Rgb colour, engine::Rgba outline);
    // Plays the next coin flip-book at a position in layer coordinates (game scene only).
    void coinCollectAnimation(engine::Point2 position);

    // ---- game-over sequence (GUIGameOver.cpp) ----

    // Lays the run's results on the "game over" notice (board 0, already shown) and counts up the
    // coins, the stored "TOTAL SCORE" and the score; a score above "TOTAL SCORE" is celebrated;
    // then the "home" button and a countdown show. Needs the "game over" screen; writes nothing to
    // the store. Returns the seconds until the scene should leave: 7.75 after a new high score,
    // else 6.25.
    float gameOverSequence(int coins, int score);
    // The ten texts a count-up of n shows: n / (10 / (j + 1)) for j = 0..9, on integers.
    static std::array<std::string, kCountUpSteps> countUpTexts(int n);
    // The end of the score count-up: the celebration when `newHighScore`, then the countdown.
    void gameOverFinale(bool newHighScore);
    // Shows the "home" button and counts "Main Menu in 3" down to 0 above it.
    void gameOverCountdown();
    // Keeps the coin icon just right of the coins value's text.
    void placeGameOverCoin();

    // ---- data, in the order of the data model ----
    engine::Node* layer = nullptr;
    PreBtn preBtns[kPreBtns];  // 0 "play", 1 "arrow left", 2 "arrow right", 3 "home"
    engine::Sprite* coinFrames[kCoinSets][kCoinFrames] = {};
    engine::Label* frLabel = nullptr;
    engine::Label* hpLabel = nullptr;
    engine::DrawNode* darkenBG = nullptr;
    Board boards[kBoards];
    Btn btns[kBtns];
    HeliSlot helis[kHelis];
    Tool* tool = nullptr;
    Helicopter* heli = nullptr;
    engine::Size2 btnUnit;
    int boardsCount = 0;
    int coinAnimIndex = 0;
    std::array<std::string, 2> boardStrings;  // content text, icon path
    std::string noticeDesignation;            // the open notice, "" when none
    std::string savingMessage;                // what the main menu's "saving" notice says
    std::string screen;                       // the screen last generated
    bool btnHidden[kBtns] = {};
    bool btnDown[kBtns] = {};
    bool preBtnHidden[kPreBtns] = {};
    TagRange btnsTag;
    TagRange preBtnsTag;
    engine::DrawNode* hpBarDrawing = nullptr;
    engine::DrawNode* pinaltyBarDrawing = nullptr;
    // The game-over results: captions and values of coins, high score and score.
    engine::Label* coinsCaption = nullptr;
    engine::Label* coinsValue = nullptr;
    engine::Label* highScoreCaption = nullptr;
    engine::Label* highScoreValue = nullptr;
    engine::Label* scoreCaption = nullptr;
    engine::Label* scoreValue = nullptr;
    engine::Sprite* gameOverCoin = nullptr;
    engine::Label* newHighScoreLabel = nullptr;
    engine::Label* mainMenuCountdown = nullptr;

private:
    float scaleRate() const;
    float uiScale() const { return interfaceScale(*tool); }
    // A picture at its image size x the interface scale.
    std::unique_ptr<engine::Sprite> picture(const std::string& path) const;
    float u() const { return btnUnit.width; }
    float v() const { return btnUnit.height; }
    // (2u/5, 2v/3): the unit that makes setBoardString size a board to the text-board size.
    engine::Size2 textUnit() const { return {u() * 2 / 5, v() * 2 / 3}; }
    engine::Size2 visibleSize() const;
    engine::Point2 visibleOrigin() const;
    engine::Point2 visibleCenter() const;
    void layParts(Board& board, engine::Size2 size, engine::Point2 centre);
    // Centres a title bar's label on the bar's stitched field.
    void placeTitle(engine::Label* title);
    void removeBoards(bool partsOnly);
    void buildMainMenu();
    void buildGame();
    void buildPaused();
    void buildGameOver();
    void buildTutorial();
    std::string noticeStage(const std::string& name) const;
};
