// Which button a touch hit, what an open notice makes of it, and how a press looks and sounds.
#include <cassert>

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace {
// A notice renames the one-character names of the buttons it lends ("+" is the notice's first
// button on the main menu, "1" the first on the pause screen).
struct NoticeName {
    // A row applies only when both the screen and the open notice match.
    const char* screen;
    const char* notice;
    const char* from;
    const char* to;
};
// An empty last column silences "-" on notices with a single answer. Without such a row
// noticeStage would hand back "-" unchanged.
constexpr NoticeName kNoticeNames[] = {
    {"main menu", "exit", "+", "exit yes"},
    {"main menu", "exit", "-", "exit no"},
    {"main menu", "payment", "+", "payment buy"},
    {"main menu", "payment", "-", "payment cancel"},
    {"main menu", "settings", "+", "settings music"},
    {"main menu", "settings", "-", "settings sound"},
    {"main menu", "not enough", "+", "not enough ok"},
    {"main menu", "not enough", "-", ""},
    {"main menu", "heli purchased", "+", "heli purchased ok"},
    {"main menu", "heli purchased", "-", ""},
    {"main menu", "saving", "+", "saving ok"},
    {"main menu", "saving", "-", ""},
    {"paused", "paused", "1", "paused resume"},
    {"paused", "paused", "2", "paused quit"},
    {"paused", "paused", "3", "paused music"},
    {"paused", "paused", "4", "paused sound"},
    {"paused", "quit", "1", "quit yes"},
    {"paused", "quit", "2", "quit no"},
};

// What a name acts on and the click it makes on release ("" for none).
struct PressTarget {
    const char* name;
    // Selects the array that `index` refers to: preBtns when true, btns when false.
    bool prebuilt;
    int index;
    const char* sound;
};
// Names must match those that buttonDetection returns, letter for letter; press treats a name
// without a row as no button at all. Indices follow the screen, so the first notice button is 1 on
// the main menu but 0 when paused.
constexpr PressTarget kPressTargets[] = {
    {"play", true, 0, "select on"},
    {"arrow left", true, 1, "select heli"},
    {"arrow right", true, 2, "select heli"},
    {"home", true, 3, "select off"},
    {"buy", false, 0, "select on"},
    {"pause", false, 0, "select on"},
    {"settings", false, 3, "select on"},
    {"exit yes", false, 1, "select off"},
    {"exit no", false, 2, "select on"},
    {"payment buy", false, 1, "select on"},
    {"payment cancel", false, 2, "select off"},
    {"settings music", false, 1, ""},
    {"settings sound", false, 2, ""},
    {"not enough ok", false, 1, "select off"},
    {"heli purchased ok", false, 1, "select on"},
    {"saving ok", false, 1, "select off"},
    {"paused resume", false, 0, "select on"},
    {"paused quit", false, 1, "select off"},
    {"paused music", false, 2, ""},
    {"paused sound", false, 3, ""},
    {"quit yes", false, 0, "select off"},
    {"quit no", false, 1, "select on"},
};

// Returns a pointer into the constant table, or null when no row has the name.
const PressTarget* findTarget(const std::string& name) {
    for (const PressTarget& t : kPressTargets)
        if (name == t.name) return &t;
    return nullptr;
}
}  // namespace

// Hit-tests the ordinary buttons in rising order and stops at the first one touched. `index`
// becomes that button or -1, and `name` its screen-level name or an empty string; on screens
// without a branch `name` is left alone. `flag` only ends the search and is false again on return.
void GUI::switchBtns(int& index, bool& flag, std::string& name, char phase, engine::Point2 began,
                     engine::Point2 ended) {
    index = -1;
    flag = false;
    for (int n = btnsTag.first; n <= btnsTag.last && !flag; ++n) {
        // Skips a range that starts at -1, hidden buttons and buttons without a face board.
        if (n < 0 || btnHidden[n] || btns[n].face < 0) continue;
        // A face is made of several sprites, and touching one of them is enough.
        for (engine::Sprite* part : boards[btns[n].face].parts) {
            if (part && tool->isAtTouchPos(part, phase, began, ended)) {
                index = n;
                flag = true;
                break;
            }
        }
    }
    flag = false;

    if (screen == "game") {
        name = index == 0 ? "pause" : "";
    } else if (screen == "paused") {
        // Index 2 gives '1' + 2, so the name is "3".
        name = index >= 0 && index <= 3 ? std::string(1, static_cast<char>('1' + index)) : "";
    } else if (screen == "main menu") {
        static const char* const kMenuNames[] = {"buy", "+", "-", "settings"};
        name = index >= 0 && index <= 3 ? kMenuNames[index] : "";
    }
}

// Turns a button's screen-level name into what it means under the open notice. With no notice the
// name passes unchanged, so longer names such as "play" or "buy" work only then. Under a notice
// those become empty, which stops the screen behind from answering.
std::string GUI::noticeStage(const std::string& name) const {
    if (noticeDesignation.empty() || name.empty()) return name;
    if (name.size() == 1) {
        for (const NoticeName& row : kNoticeNames)
            if (screen == row.screen && noticeDesignation == row.notice && name == row.from) return row.to;
        return name;
    }
    // Under an open notice only the game-over screen's home button still answers.
    return name == "home" ? name : "";
}

// Returns the name of the button under the touch, or an empty string. Prebuilt buttons are tried
// first where the screen has them, ordinary ones after that, and each result passes through
// noticeStage. It changes no button; press does that with the returned name.
std::string GUI::buttonDetection(char phase, engine::Point2 began, engine::Point2 ended) {
    std::string name;
    int index = -1;
    bool flag = false;
    if (preBtnsTag.last == kNone) {
        if (btnsTag.last != kNone) switchBtns(index, flag, name, phase, began, ended);
        return noticeStage(name);
    }
    int hit = -1;
    for (int i = preBtnsTag.first; i <= preBtnsTag.last; ++i) {
        if (i < 0 || preBtnHidden[i] || !preBtns[i].unpressed) continue;
        if (tool->isAtTouchPos(preBtns[i].unpressed, phase, began, ended)) {
            hit = i;
            break;
        }
    }
    if (screen == "main menu") {
        static const char* const kPreNames[] = {"play", "arrow left", "arrow right"};
        // A prebuilt hit ends the search, so ordinary buttons are tried only when play and both
        // arrows were missed.
        if (hit >= 0 && hit <= 2) {
            name = kPreNames[hit];
        } else {
            switchBtns(index, flag, name, phase, began, ended);
        }
    } else if (screen == "game over") {
        if (hit == 3) name = "home";
    } else if (screen == "game" || screen == "paused") {
        if (hit != 0) switchBtns(index, flag, name, phase, began, ended);
    }
    return noticeStage(name);
}

// Shows a touch on the named button: 'b' pushes it in, 'e' lets it out and plays its click. A name
// without a target releases the screen's whole range, which covers a finger that slid off a
// button.
void GUI::press(const std::string& name, char phase) {
    const PressTarget* target = findTarget(name);
    if (!target) {
        // Nothing named: whatever was pushed by the touch that began comes back up, silently.
        for (int i = preBtnsTag.first; preBtnsTag.last != kNone && i <= preBtnsTag.last; ++i)
            if (i >= 0) press_prebtn(i, true);
        for (int n = btnsTag.first; btnsTag.last != kNone && n <= btnsTag.last; ++n)
            if (n >= 0) press_btn(n, true);
        return;
    }
    // Other phases leave a named button as it is.
    if (phase != 'b' && phase != 'e') return;
    const bool release = phase == 'e';
    if (target->prebuilt) {
        press_prebtn(target->index, release);
    } else {
        press_btn(target->index, release);
    }
    // The music and sound switches have an empty name here and so make no click from this call.
    if (release && target->sound[0] != '\0') tool->playSFX(target->sound, 1.0f);
}

// Shifts the whole face, text and icon by a tenth of the face's height on both axes: a face 60
// high moves 6 left and 6 down, and a release moves it back by the same amount.
void GUI::press_btn(int n, bool release) {
    assert(n >= 0 && n < kBtns);
    if (btnHidden[n] || btns[n].face < 0) return;
    Board& face = boards[btns[n].face];
    if (!face.parts[0]) return;
    const float d = 0.1f * face.size.height;
    engine::Point2 delta;
    if (!release) {
        delta = {-d, -d};
        btnDown[n] = true;
    } else if (btnDown[n]) {
        delta = {d, d};
        btnDown[n] = false;
    } else {
        return;
    }
    // Moved in place rather than by zero-length actions, so that a button edited or pressed again
    // in the same frame starts from where it really is.
    for (engine::Sprite* part : face.parts) part->setPosition(part->getPosition() + delta);
    if (face.content) face.content->setPosition(face.content->getPosition() + delta);
    if (face.icon) face.icon->setPosition(face.icon->getPosition() + delta);
}

// Swaps the visible picture instead of moving anything, so repeating the same call changes
// nothing.
void GUI::press_prebtn(int i, bool up) {
    assert(i >= 0 && i < kPreBtns);
    if (preBtnHidden[i] || !preBtns[i].unpressed) return;
    preBtns[i].unpressed->setVisible(up);
    preBtns[i].pressed->setVisible(!up);
}
