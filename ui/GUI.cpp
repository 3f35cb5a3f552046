// The GUI's wiring and its kit: 9-slice boards, two-board buttons, hiding and the darkening layer.
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace {
constexpr const char* kBodyImage = "board_body.png";
constexpr const char* kCornerImage = "board_corner.png";
constexpr const char* kTitleBarImage = "GUI/title_bar.png";
constexpr const char* kCoinFramesPattern = "ITEMS/coin_%d.png";
// How far down the title bar's picture its stitching runs, as a fraction of its height.
constexpr float kTitleStitchDepth = 24.0f / 150;
// The play area is 12 grid units (120 x scale rate each) high; the rest of a taller screen is barred.
constexpr float kPlayBandUnits = 12 * 120;
// The interface is laid out for a 16:9 band: this wide at scale rate 1.
constexpr float kSixteenNinthsWidth = kPlayBandUnits * 16 / 9;

struct ShadeRow {
    engine::Rgb face, shadow;
};
// Each shadow is its face with 64 taken off each channel, not going below 0, as gray's 166 becomes
// 102 and orange's 127 becomes 63. Black cannot get darker, so its shadow is the lighter 64.
constexpr ShadeRow kShades[] = {
    {GUI::kWhite, {191, 191, 191}}, {GUI::kYellow, {191, 191, 0}}, {GUI::kGreen, {0, 191, 0}},
    {GUI::kBlue, {0, 0, 191}},      {GUI::kRed, {191, 0, 0}},      {GUI::kMagenta, {191, 0, 191}},
    {GUI::kBlack, {64, 64, 64}},    {GUI::kOrange, {191, 63, 0}},  {GUI::kGray, {102, 102, 102}},
    {GUI::kSkyBlue, {0, 63, 191}},
};

struct HeliRow {
    int price, scoreToUnlock;
};
constexpr HeliRow kHeliRows[GUI::kHelis] = {{0, 0}, {1000, 0}, {2000, 0}, {3000, 5000}, {4000, 7500}};
}  // namespace

engine::Rect GUI::layoutBand(const Tool& tool) {
    const engine::Size2 vs = tool.visibleSize;
    const float band = std::min(vs.height, kPlayBandUnits * tool.scaleRate());
    return {tool.visibleOrigin.x, tool.visibleOrigin.y + (vs.height - band) / 2, vs.width, band};
}

float GUI::interfaceScale(const Tool& tool) {
    const float width = tool.visibleSize.width;
    const float rate = tool.scaleRate();
    // The width is held against the band, not the whole screen. A band 1920 wide and 1440 high at
    // rate 1 falls short of 2560 and yields 1920 / 2560 = 0.75.
    if (width >= layoutBand(tool).height * 16 / 9) return rate;
    return std::min(rate, width / kSixteenNinthsWidth);
}

float GUI::scaleRate() const { return tool->scaleRate(); }
engine::Size2 GUI::visibleSize() const {
    const engine::Rect band = layoutBand(*tool);
    return {band.width, band.height};
}
engine::Point2 GUI::visibleOrigin() const {
    const engine::Rect band = layoutBand(*tool);
    return {band.x, band.y};
}
engine::Point2 GUI::visibleCenter() const {
    const engine::Rect band = layoutBand(*tool);
    return {band.x + band.width / 2, band.y + band.height / 2};
}

// The scale goes into the content size, so callers such as generateBoard can read laid-out lengths
// straight from getContentSize.
std::unique_ptr<engine::Sprite> GUI::picture(const std::string& path) const {
    auto sprite = engine::Sprite::create(tool->director, path);
    sprite->setContentSize(sprite->getContentSize() * uiScale());
    return sprite;
}

void GUI::init(engine::Node* sceneLayer, Tool& sceneTool, Helicopter* helicopter, bool isGameScene) {
    layer = sceneLayer;
    tool = &sceneTool;
    heli = helicopter;
    // uiScale() reads tool, so tool must be set first. The unit is 150 on each side at scale 1.
    btnUnit = engine::Size2{120, 120} * uiScale() * 5 / 4;

    if (isGameScene) {
        engine::KeyValueStore& store = tool->store;
        const int totalScore = tool->storedCount(keys::kTotalScore);
        for (int k = 0; k < kHelis; ++k) {
            HeliSlot& h = helis[k];
            h.price = kHeliRows[k].price;
            h.scoreToUnlock = kHeliRows[k].scoreToUnlock;
            // Judged from the total stored when init runs: 5000 unlocks index 3 but leaves index
            // 4, which needs 7500, locked.
            h.isUnlocked = totalScore >= h.scoreToUnlock;
            if (k == 0) {
                h.isPurchased = 1;
            } else {
                h.isPurchased = store.getInt(keys::heliPurchased(k + 1));
            }
        }
        for (auto& set : coinFrames) tool->mySpriteFrames(set, kCoinFrames, kCoinFramesPattern, 5, layer);
    }

    const engine::Size2 vs = tool->visibleSize;
    const float band = kPlayBandUnits * scaleRate();
    if (vs.height > band) {
        auto bars = engine::DrawNode::create();
        const engine::Color4F black{0, 0, 0, 1};
        // Corners are relative to the node, which sits at the visible centre. With a band of 1440
        // on a height of 1920, the bars run from 720 to 960 above and below it.
        bars->drawSolidRect({-vs.width / 2, band / 2}, {vs.width / 2, vs.height / 2}, black);
        bars->drawSolidRect({-vs.width / 2, -band / 2}, {vs.width / 2, -vs.height / 2}, black);
        bars->setPosition(tool->visibleCenter());
        layer->addChild(std::move(bars), 1000);
    }
}

// For 800 x 400 the corner side is 50: the centre strip is 700 x 400, each side strip 50 x 300,
// and the corners sit 375 across and 175 up or down from the centre. The seven rectangles meet
// without overlapping, so a half-transparent board shows no darker seams.
GUI::BoardLayout GUI::getBoardSizePos(engine::Size2 size, engine::Point2 centre) {
    const float w = size.width, h = size.height, x = centre.x, y = centre.y;
    const float c = w > h ? h / 8 : w / 8;
    const float left = x - w / 2 + c / 2, right = x + w / 2 - c / 2;
    const float top = y + h / 2 - c / 2, bottom = y - h / 2 + c / 2;
    BoardLayout l;
    l.sizes[0] = {w - 2 * c, h};
    l.centres[0] = {x, y};
    l.sizes[1] = l.sizes[2] = {c, h - 2 * c};
    l.centres[1] = {left, y};
    l.centres[2] = {right, y};
    for (int k = 3; k < kBoardParts; ++k) l.sizes[k] = {c, c};
    l.centres[3] = {left, top};
    l.centres[4] = {left, bottom};
    l.centres[5] = {right, top};
    l.centres[6] = {right, bottom};
    return l;
}

void GUI::layParts(Board& board, engine::Size2 size, engine::Point2 centre) {
    const BoardLayout l = getBoardSizePos(size, centre);
    for (int k = 0; k < kBoardParts; ++k) {
        board.parts[k]->setContentSize(l.sizes[k]);
        board.parts[k]->setPosition(l.centres[k]);
    }
    board.size = size;
    board.pos = centre;
}

void GUI::generateBoard(const std::array<std::string, 2>& strings, int b, int z, engine::Point2 centre,
                        engine::Size2 size, bool titled, float fontSize, int opacity, engine::Rgb partsColour,
                        engine::Rgb textColour) {
    assert(b >= 0 && b < kBoards);
    Board& board = boards[b];
    // A slot may be built again for another screen. hideBoard follows each pointer that is not
    // null, so whatever this board lacks has to be cleared here and below.
    board.titleBar = nullptr;
    board.title = nullptr;
    if (titled) {
        auto bar = picture(kTitleBarImage);
        const engine::Size2 t = bar->getContentSize();
        // A bar 800 x 150 gives a board 800 x 600. The bar's centre then goes 300 - 75 = 225 above
        // the board's, which makes their top edges flush.
        size = {t.width, 0.75f * t.width};
        centre = visibleCenter();
        bar->setPosition(centre.x, centre.y + 0.75f * t.width / 2 - t.height / 2);
        auto title = tool->myLabel("", t.height);
        title->enableBold();
        board.title = bar->addChild(std::move(title));
        // placeTitle reads the size of the label's parent, so the label has to hang on the bar
        // first.
        placeTitle(board.title);
        board.titleBar = layer->addChild(std::move(bar), z + 1);
        fontSize = v() * 2 / 3;
    }

    const BoardLayout l = getBoardSizePos(size, centre);
    for (int k = 0; k < kBoardParts; ++k) {
        auto part = engine::Sprite::create(tool->director, k < 3 ? kBodyImage : kCornerImage);
        part->setContentSize(l.sizes[k]);
        part->setPosition(l.centres[k]);
        part->setColor(partsColour);
        part->setOpacity(static_cast<std::uint8_t>(opacity));
        // The corner picture is a top-right corner.
        part->setFlippedX(k == 3 || k == 4);
        part->setFlippedY(k == 4 || k == 6);
        board.parts[k] = layer->addChild(std::move(part), z);
    }
    board.size = size;
    board.pos = centre;

    const std::string& text = strings[0];
    const std::string& iconPath = strings[1];
    std::unique_ptr<engine::Sprite> icon;
    float iw = 0;
    if (!iconPath.empty()) {
        icon = picture(iconPath);
        const engine::Size2 is = icon->getContentSize();
        const float ih = 0.75f * fontSize;
        iw = is.width * ih / is.height;
        icon->setContentSize({iw, ih});
    }
    board.content = nullptr;
    if (!text.empty()) {
        auto label = tool->myLabel(text, fontSize);
        // With an icon 80 wide on a board 600 wide, the text moves 60 left of the centre and the
        // icon's centre goes 240 right of it, leaving 20 free at the right edge. An icon without
        // text is centred.
        label->setPosition(icon ? centre.x - 0.75f * iw : centre.x, centre.y);
        label->setColor(textColour);
        label->enableBold();
        board.content = layer->addChild(std::move(label), z);
    }
    board.icon = nullptr;
    if (icon) {
        icon->setPosition(text.empty() ? centre.x : centre.x + size.width / 2 - 0.75f * iw, centre.y);
        board.icon = layer->addChild(std::move(icon), z);
    }
    ++boardsCount;
}

// The result fits the title's present text only, so it has to be worked out again once the text
// changes. On a bar 150 high the stitching runs 24 down, which puts the field's middle at 63, not
// 75.
void GUI::placeTitle(engine::Label* title) {
    const engine::Size2 bar = title->getParent()->getContentSize();
    // The glyphs' middle goes to the middle of the field the bar's stitching frames (not of the
    // whole bar), so that a title keeps clear of the stitching along the bar's top whatever its
    // letters: capitals, ascenders or a tail below the line.
    float y = bar.height * (1 - kTitleStitchDepth) / 2;
    const engine::Rect ink = title->getInkBox();
    // Adds the gap between the label's middle and the ink's: ink from 30 to 90 in a label 100 high
    // moves it by 50 - 60 = -10. An ink box of no height leaves y as it is.
    if (ink.height > 0) y += title->getContentSize().height / 2 - (ink.minY() + ink.height / 2);
    title->setPosition(bar.width / 2, y);
}

void GUI::setBoardSize(int b, engine::Size2 size, engine::Point2 centre) {
    assert(b >= 0 && b < kBoards && boards[b].parts[0]);
    layParts(boards[b], size, centre);
}

void GUI::setBoardString(int b, const std::string& text, engine::Size2 unit, engine::Point2 centre) {
    assert(b >= 0 && b < kBoards && boards[b].content);
    Board& board = boards[b];
    // size() counts bytes, so a character of several UTF-8 bytes widens the board more than once.
    // With u = 150 and a unit of 60 x 100, "BUY" gives 150 + 3 x 60 = 330 by 100.
    const engine::Size2 size{u() + unit.width * static_cast<float>(text.size()), unit.height};
    if (centre == engine::Point2{0, 0}) centre = board.parts[0]->getPosition();
    // With the same text the parts neither resize nor move, even for a new centre. editButton
    // therefore moves them itself before it calls setBoardString.
    if (board.content->getString() != text) {
        board.content->setString(text);
        layParts(board, size, centre);
    }
    if (board.icon && board.icon->isVisible()) {
        const engine::Size2 is = board.icon->getContentSize();
        const float iw = is.width * (0.75f * unit.height / is.height);
        board.content->setPosition(centre.x - 0.75f * iw, centre.y);
        board.icon->setPosition(centre.x + size.width / 2 - 0.75f * iw, centre.y);
    } else {
        board.content->setPosition(centre);
    }
}

void GUI::setBoardContentString(const std::string& text, const std::string& icon) {
    boardStrings = {text, icon};
}

engine::Size2 GUI::getBoardSize(const std::string& text) const {
    return {u() + static_cast<float>(text.size()) * u() * 2 / 5, v() * 2 / 3};
}

void GUI::generateButton(const std::array<std::string, 2>& strings, int n, int b, int z,
                         engine::Point2 centre, engine::Rgb colour, engine::Point2 factors,
                         float fontFactor) {
    assert(n >= 0 && n < kBtns && b >= 0 && b + 1 < kBoards);
    const engine::Size2 t = getBoardSize(strings[0]);
    const engine::Size2 size{factors.x * t.width, factors.y * t.height};
    const float fontSize = t.height * fontFactor;
    // The shadow is built with neither text nor icon, so its content stays null; the face on b + 1
    // carries both.
    generateBoard({"", ""}, b, z, centre, size, false, fontSize, 255, getButtonColorBG(colour), kWhite);
    const float d = 0.1f * size.height;
    generateBoard(strings, b + 1, z, centre + engine::Point2{d, d}, size, false, fontSize, 255, colour,
                  kWhite);
    btns[n] = {b, b + 1};
    // These arrays outlive a screen, so a slot hidden or held down earlier must not pass that
    // state on to the new button.
    btnHidden[n] = false;
    btnDown[n] = false;
}

engine::Rgb GUI::getButtonColorBG(engine::Rgb colour) {
    for (const ShadeRow& row : kShades)
        if (row.face == colour) return row.shadow;
    // Matches are exact, so a colour outside the table, such as kGold, gets black.
    return kBlack;
}

void GUI::editButton(const std::string& text, int n, int b, engine::Point2 centre, engine::Rgb colour) {
    assert(n >= 0 && n < kBtns && btns[n].bg == b);
    Board& bg = boards[b];
    Board& face = boards[b + 1];
    const float d = 0.1f * bg.size.height;
    // Read before the loop moves part 0, since each part's new place is its old offset from here
    // added to centre. The face is placed from the background's parts plus d, not from its own, so
    // a face still pushed in comes back up.
    const engine::Point2 c0 = bg.parts[0]->getPosition();
    const engine::Rgb shade = getButtonColorBG(colour);
    for (int k = 0; k < kBoardParts; ++k) {
        const engine::Point2 p = centre + (bg.parts[k]->getPosition() - c0);
        bg.parts[k]->setPosition(p);
        face.parts[k]->setPosition(p + engine::Point2{d, d});
        bg.parts[k]->setColor(shade);
        face.parts[k]->setColor(colour);
    }
    setBoardSize(b, getBoardSize(text), bg.parts[0]->getPosition());
    const engine::Point2 faceCentre = face.parts[0]->getPosition();
    setBoardString(b + 1, text, textUnit(), faceCentre);
    // An unchanged text leaves the record's centre behind; the face was laid out afresh above.
    face.pos = faceCentre;
    face.content->setPosition(face.pos);
    // The face now sits up; a push that was never released (its button was hidden while held)
    // must not lift it a second time.
    btnDown[n] = false;
}

void GUI::hideBoard(bool hide, int index) {
    assert(index >= 0 && index < kBoards && boards[index].parts[0]);
    Board& board = boards[index];
    for (engine::Sprite* part : board.parts) part->setVisible(!hide);
    if (board.content) board.content->setVisible(!hide);
    if (board.icon) board.icon->setVisible(!hide);
    if (board.titleBar) board.titleBar->setVisible(!hide);
    if (board.title) board.title->setVisible(!hide);
}

// The boards are found by b and the flag by n, so b must be the background board of button n.
void GUI::hideButton(bool hide, int n, int b) {
    assert(n >= 0 && n < kBtns);
    hideBoard(hide, b);
    hideBoard(hide, b + 1);
    btnHidden[n] = hide;
}

void GUI::hidePrebuildButton(bool hide, int index) {
    assert(index >= 0 && index < kPreBtns && preBtns[index].unpressed);
    preBtns[index].unpressed->setVisible(!hide);
    // Hidden in both cases, so a button hidden while held comes back in its up state.
    preBtns[index].pressed->setVisible(false);
    preBtnHidden[index] = hide;
}

// Both ends belong to the range. kNone is -2, below the default first of -1, so such a range is
// empty.
void GUI::setBtnsTag(int first, int last) { btnsTag = {first, last}; }
void GUI::setPreBtnsTag(int first, int last) { preBtnsTag = {first, last}; }

void GUI::generateDarkenNoticeBG(int z) {
    // Only the band is covered, since init's bars already black out the rest of a taller screen.
    // The rectangle's own alpha stays at half; the node's opacity, 0 here, decides whether it
    // shows.
    const engine::Size2 vs = visibleSize();
    auto node = engine::DrawNode::create();
    node->drawSolidRect({-vs.width / 2, -vs.height / 2}, {vs.width / 2, vs.height / 2},
                        {0, 0, 0, 127.0f / 255.0f});
    node->setPosition(visibleCenter());
    node->setOpacity(0);
    darkenBG = layer->addChild(std::move(node), z);
}
