// Notices: a titled board with a message and up to four of the screen's buttons, over the
// darkening layer.
#include <string>

#include "engine/Actions.h"
#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace a = engine::actions;

namespace {
// Sizes the button arrays of the slots, the notices and showNoticeBoard alike.
constexpr int kMaxNoticeButtons = 4;
constexpr double kFadeSeconds = 0.1;

// The board and buttons a screen lends to its notices.
struct NoticeSlots {
    const char* screen;
    int noticeBoard;
    // Indices into btns, in the order of the notice's buttons. Places left out are filled with 0,
    // itself a valid index, so read no further than the notice's buttonCount.
    int buttons[kMaxNoticeButtons];
    int boards[kMaxNoticeButtons];  // background board of each button; the face is the next one
};
// On the main menu button 1 owns boards 7 and 8 and button 2 owns 9 and 10, so a notice there can
// have two buttons at most. The paused screen has slots for four.
constexpr NoticeSlots kSlots[] = {
    {"main menu", 6, {1, 2}, {7, 9}},
    {"paused", 0, {0, 1, 2, 3}, {1, 3, 5, 7}},
    {"game over", 0, {}, {}},
};

// A button of a notice: its text and colour, or one of the two toggles read from the store.
enum class Toggle { None, Music, Sound };
struct NoticeButton {
    const char* text;
    engine::Rgb colour;
    Toggle toggle = Toggle::None;
};
// What happens to the board's icon: left alone, or switched with the message laid out again.
enum class Sign { AsItWas, Hidden, Shown };

struct Notice {
    const char* screen;
    // Screen and name together are the key, and the first match wins, so a pair must not occur
    // twice.
    const char* name;
    const char* title;
    const char* message;  // "" leaves the message as it was
    engine::Rgb messageColour;
    // How many entries of buttons count; it must not exceed the slots its screen has in kSlots.
    int buttonCount;
    NoticeButton buttons[kMaxNoticeButtons];
    bool row;  // one or two buttons along the bottom; otherwise a column under the title
    Sign sign;
    const char* sound;  // "" for none
};
// The toggles' text and colour are placeholders, overwritten from the store each time the notice
// is shown.
constexpr NoticeButton kMusicToggle{"", {}, Toggle::Music};
constexpr NoticeButton kSoundToggle{"", {}, Toggle::Sound};
// The order of the buttons matters: the first takes the screen's first slot and stands on the left
// of a row or at the top of a column.
const Notice kNotices[] = {
    {"main menu",
     "exit",
     "EXIT?",
     "ARE YOU SURE?",
     GUI::kRed,
     2,
     {{"YES", GUI::kRed}, {"NO", GUI::kGreen}},
     true,
     Sign::Hidden,
     "notice"},
    // The message is "COST  " and the selected model's price, filled in when shown.
    {"main menu",
     "payment",
     "BUY heli?",
     "COST  ",
     GUI::kGold,
     2,
     {{"BUY", GUI::kGreen}, {"CANCEL", GUI::kRed}},
     true,
     Sign::Shown,
     ""},
    {"main menu",
     "settings",
     "SETTINGS",
     "",
     GUI::kSkyBlue,
     2,
     {kMusicToggle, kSoundToggle},
     false,
     Sign::AsItWas,
     ""},
    {"main menu",
     "not enough",
     "NOTICE!",
     "NOT ENOUGH COINS!",
     GUI::kSkyBlue,
     1,
     {{"OK", GUI::kBlue}},
     true,
     Sign::Hidden,
     "notice"},
    {"main menu",
     "heli purchased",
     "NOTICE!",
     "HELICOPTER HAS PURCHASED!",
     {63, 255, 63},
     1,
     {{"OK", GUI::kGreen}},
     true,
     Sign::Hidden,
     "purchased"},
    // What went wrong with the saved progress; the message is the GUI's savingMessage.
    {"main menu",
     "saving",
     "NOTICE!",
     "",
     GUI::kOrange,
     1,
     {{"OK", GUI::kBlue}},
     true,
     Sign::Hidden,
     "notice"},
    {"paused",
     "paused",
     "PAUSED",
     "",
     GUI::kWhite,
     4,
     {{"RESUME", GUI::kSkyBlue}, {"QUIT", GUI::kSkyBlue}, kMusicToggle, kSoundToggle},
     false,
     Sign::AsItWas,
     ""},
    {"paused",
     "quit",
     "QUIT?",
     "YOUR PROGRESS WILL BE LOST!",
     GUI::kRed,
     2,
     {{"YES", GUI::kRed}, {"NO", GUI::kGreen}},
     true,
     Sign::AsItWas,
     "notice"},
    {"game over", "game over", "GAME OVER", "", GUI::kWhite, 0, {}, true, Sign::AsItWas, ""},
};

// Compares the contents of the strings, case included, and gives null for an unknown pair.
const Notice* findNotice(const std::string& screen, const std::string& name) {
    for (const Notice& n : kNotices)
        if (screen == n.screen && name == n.name) return &n;
    return nullptr;
}

const NoticeSlots* findSlots(const std::string& screen) {
    for (const NoticeSlots& s : kSlots)
        if (screen == s.screen) return &s;
    return nullptr;
}
}  // namespace

// Opens or closes a notice on the current screen. The designation and the darkening change even
// when the name has no entry for this screen; the board and buttons then stay as they are.
void GUI::showNoticeBoard(bool show, const std::string& notice) {
    noticeDesignation = show ? notice : "";
    if (darkenBG) {
        // A fade still running from the last change must not pull the opacity back.
        darkenBG->stopAllActions();
        darkenBG->runAction(show ? a::fadeIn(kFadeSeconds) : a::fadeOut(kFadeSeconds));
    }
    // Only "arrow right" is marked: the open notice's renaming already silences the others.
    if (screen == "main menu") preBtnHidden[2] = show;

    const Notice* row = findNotice(screen, notice);
    const NoticeSlots* slots = findSlots(screen);
    if (!row || !slots) return;
    const int nb = slots->noticeBoard;

    if (!show) {
        // The number of buttons to hide comes from the name passed in, so closing needs the name
        // that was shown. Closing "paused" as "quit" would hide two of its four buttons.
        if (row->buttonCount > 0) unshowNoticeButton(row->buttonCount, slots->buttons, slots->boards, nb);
        return;
    }

    std::string message = row->message;
    if (notice == "payment") message += std::to_string(helis[getCurrentSelected()].price);
    if (notice == "saving") message = savingMessage;
    // Must come before the buttons: it sets the board's size and position, from which
    // showNoticeButton works out where they go.
    editNoticeBoard(row->title, message, nb, row->messageColour);
    // This notice has no buttons, and showNoticeButton reveals the board just as it places one, so
    // the board is revealed here.
    if (notice == "game over") {
        hideBoard(false, nb);
        return;
    }

    std::string texts[kMaxNoticeButtons];
    engine::Rgb colours[kMaxNoticeButtons];
    for (int i = 0; i < row->buttonCount; ++i) {
        const NoticeButton& button = row->buttons[i];
        texts[i] = button.text;
        colours[i] = button.colour;
        if (button.toggle == Toggle::Music) musicCondition(&texts[i], &colours[i]);
        if (button.toggle == Toggle::Sound) soundCondition(&texts[i], &colours[i]);
    }
    // texts and colours are filled by now, toggles included; in a row the width of each text
    // decides where its button goes.
    showNoticeButton(row->buttonCount, texts, slots->buttons, slots->boards, nb, row->row, colours);

    if (row->sign != Sign::AsItWas) notice_hideSign_relocateLabel(row->sign == Sign::Hidden, nb);
    Board& board = boards[nb];
    // In these two the buttons run in a column down the board, through the space of the message
    // and icon.
    if (notice == "settings" || notice == "paused") {
        if (board.content) board.content->setVisible(false);
        if (board.icon) board.icon->setVisible(false);
    }
    if (row->sound[0] != '\0') tool->playSFX(row->sound, 1.0f);
}

// Everything is scaled from the title bar's width, so the board must have a title bar and a title,
// and content too if there is a message. A bar 400 wide gives a board of 400 by 300 and a message
// area of 300 by 100.
void GUI::editNoticeBoard(const std::string& title, const std::string& message, int b, engine::Rgb colour) {
    Board& board = boards[b];
    const float w = board.titleBar->getContentSize().width;
    board.title->setString(title);
    placeTitle(board.title);
    // An empty message leaves both the old text and its colour in place.
    if (!message.empty()) {
        board.content->setColor(colour);
        setBoardString(b, message, textUnit(), board.pos);
        board.content->setDimensions(0.75f * w, 0.25f * w);
        board.content->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Center);
    }
    setBoardSize(b, {w, 0.75f * w}, visibleCenter());
}

// Lays out the buttons and then reveals them with the board. A row holds two at most: any button
// after the first is placed at the right by the width of texts[1], so a third would cover the
// second.
void GUI::showNoticeButton(int count, const std::string texts[], const int buttons[],
                           const int boardIndices[], int nb, bool row, const engine::Rgb colours[]) {
    if (count < 1) return;
    const Board& board = boards[nb];
    const float W = board.size.width, H = board.size.height, X = board.pos.x, Y = board.pos.y;
    const float bh = v() * 2 / 3;
    const float rowY = Y - H / 2 + 1.25f * bh;
    for (int i = 0; i < count; ++i) {
        engine::Point2 centre;
        if (row && count == 1) {
            centre = {X, rowY};
        } else if (row && i == 0) {
            // Leaves 0.75 bh between the board's edge and the button. With W 400, bh 40 and a
            // button 100 wide, the centre is at X - 120 and the button's left edge at X - 170, 30
            // inside the board. The right one mirrors this.
            centre = {X - W / 2 + getBoardSize(texts[0]).width / 2 + 0.75f * bh, rowY};
        } else if (row) {
            centre = {X + W / 2 - getBoardSize(texts[1]).width / 2 - 0.75f * bh, rowY};
        } else {
            // Two buttons sit 4.5 and 6.75 bh below the board's top edge. Four are packed closer,
            // at 3, 4.65, 6.3 and 7.95 bh.
            const float k = count == 2 ? 3.0f : 2.0f, m = count == 2 ? 1.5f : 1.1f;
            centre = {X, Y + H / 2 - 1.5f * bh * (k + m * static_cast<float>(i))};
        }
        editButton(texts[i], buttons[i], boardIndices[i], centre, colours[i]);
        hideBoard(false, nb);
        hideBoard(false, boardIndices[i]);
        hideBoard(false, boardIndices[i] + 1);
        // The flag must change together with the two boards: keyButtonPoint and keyTargets skip a
        // button whose flag is still set, even if it can be seen.
        btnHidden[buttons[i]] = false;
    }
}

// The reverse of showNoticeButton's last steps, for the same slots. Texts and positions stay, to
// be overwritten when the next notice opens.
void GUI::unshowNoticeButton(int count, const int buttons[], const int boardIndices[], int nb) {
    for (int i = 0; i < count; ++i) {
        hideBoard(true, nb);
        hideBoard(true, boardIndices[i]);
        hideBoard(true, boardIndices[i] + 1);
        btnHidden[buttons[i]] = true;
    }
}

void GUI::notice_hideSign_relocateLabel(bool hide, int b) {
    Board& board = boards[b];
    if (board.icon) board.icon->setVisible(!hide);
    // The text is unchanged; setting it again is for its placement, once the icon has been
    // switched.
    if (board.content) setBoardString(b, board.content->getString(), textUnit(), board.pos);
}

// Empty while no notice is open, because closing one clears it.
std::string GUI::getNoticeDesignation() const { return noticeDesignation; }

// Reads the setting afresh on each call, so a label changes when its notice is shown again, not
// when the store does. Both pointers must be valid, as they are written without a check.
void GUI::musicCondition(std::string* text, engine::Rgb* colour) const {
    const bool on = tool->store.getBool(keys::kMusicOn);
    *text = on ? "MUSIC: ON" : "MUSIC: OFF";
    *colour = on ? kMagenta : kGray;
}

void GUI::soundCondition(std::string* text, engine::Rgb* colour) const {
    const bool on = tool->store.getBool(keys::kSoundOn);
    *text = on ? "SOUND: ON" : "SOUND: OFF";
    *colour = on ? kOrange : kGray;
}
