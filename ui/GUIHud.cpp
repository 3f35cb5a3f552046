// The heads-up display of a run: HP bar, penalty lights, alerts and the coin flip-book.
#include "engine/Actions.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace a = engine::actions;

namespace {
// Shared by the frame of the HP bar and the rims of the penalty lights; a change here shows in
// both.
constexpr engine::Color4F kFrameColour{0, 0.5f, 1, 0.75f};
constexpr engine::Color4F kFillColour{1, 1, 1, 1};
constexpr engine::Color4F kLightColours[] = {
    {1, 0.5f, 0, 1},           // 0: a victim picked up
    {0.65f, 0.65f, 0.65f, 1},  // 1: a victim shot
    {0.36f, 0.57f, 0.13f, 1},  // 2 (any other): a zombie touched
};
constexpr unsigned kDiscSegments = 100;
constexpr float kCoinFrameSeconds = 0.1f;
// Counted from the start of the flip-book: at 0.1 s a frame, the spark comes eight frame times in.
constexpr double kCoinSparkDelaySeconds = 0.8;
}  // namespace

// Redraws the bar from scratch: the old drawing leaves the layer and a new one takes its place. A
// maxHP of zero or less counts as an empty bar, which avoids the division.
void GUI::heli_HPBar_update(int hp, int maxHP) {
    const float ratio = maxHP > 0 ? static_cast<float>(hp) / static_cast<float>(maxHP) : 0;
    const float W = 3 * u(), H = 0.3f * v();
    // The fill is inset by 0.1 H on all four sides, so the frame shows as an even border.
    const float w = W - 0.2f * H, h = 0.8f * H;
    if (hpBarDrawing) hpBarDrawing->removeFromParent();
    auto bar = engine::DrawNode::create(2);
    bar->drawSolidRect({-W / 2, -H / 2}, {W / 2, H / 2}, kFrameColour);
    // The fill grows from the left edge. With 30 of 120 HP the ratio is 0.25, so it runs from -0.5
    // w to -0.25 w, a quarter of the width. At zero nothing is drawn over the frame.
    if (ratio > 0) bar->drawSolidRect({-w / 2, -h / 2}, {(ratio - 0.5f) * w, h / 2}, kFillColour);
    const Board& pause = boards[2];
    bar->setPosition(pause.pos.x + pause.size.width / 2 + W / 2 + 0.1f * u(), pause.pos.y + H / 2);
    hpBarDrawing = layer->addChild(std::move(bar), 5);
}

void GUI::heli_PinaltyBar_update(const int status[3]) {
    const float r = 0.15f * u();
    if (pinaltyBarDrawing) pinaltyBarDrawing->removeFromParent();
    auto lights = engine::DrawNode::create(2);
    for (int i = 0; i < 3; ++i) {
        // Centres lie 0.4 u apart, at -0.4 u, 0 and 0.4 u. The rims have a radius of 0.2 u, so
        // neighbours just touch.
        const engine::Point2 centre{(0.1f * u() + 2 * r) * static_cast<float>(i - 1), 0};
        // Any value but 0 or 1, negatives included, becomes 2, which keeps the index inside
        // kLightColours.
        const int value = status[i] == 0 || status[i] == 1 ? status[i] : 2;
        lights->drawSolidCircle(centre, 4 * r / 3, 0, kDiscSegments, kFrameColour);
        lights->drawSolidCircle(centre, r, 0, kDiscSegments, kLightColours[value]);
    }
    const Board& pause = boards[2];
    // The offset of 1.6 u is also that of the HP bar's centre (half of 3 u plus 0.1 u), so the
    // lights are centred beneath it.
    lights->setPosition(pause.pos.x + pause.size.width / 2 + 1.6f * u(), pause.pos.y - 0.25f * v());
    pinaltyBarDrawing = layer->addChild(std::move(lights), 5);
}

void GUI::showAlert(const std::string& text, engine::Rgb colour, engine::Rgba outline) {
    const float s = uiScale();
    const engine::Size2 vs = visibleSize();
    const engine::Point2 o = visibleOrigin();
    auto label = tool->myLabel(text, 120 * s);
    // It starts 60 s above the top edge, drops 180 s to rest 120 s below it, blinks twice and
    // climbs back by the same distance. The six steps take 1.5 seconds, then the label removes
    // itself, so no pointer to it is kept.
    label->setPosition(o.x + vs.width / 2, o.y + vs.height + 60 * s);
    label->setColor(colour);
    label->enableOutline(outline, 8);
    engine::Label* alert = layer->addChild(std::move(label), 10);
    const float drop = 180 * s;
    alert->runAction(a::sequence(a::moveBy(0.25, {0, -drop}), a::fadeTo(0.25, 127), a::fadeTo(0.25, 255),
                                 a::fadeTo(0.25, 127), a::fadeTo(0.25, 255), a::moveBy(0.25, {0, drop}),
                                 a::removeSelf()));
}

void GUI::coinCollectAnimation(engine::Point2 position) {
    engine::Sprite** set = coinFrames[coinAnimIndex];
    // A set without a first frame ends the call before the index moves on.
    if (!set[0]) return;
    tool->mySpriteAnimation(set, kCoinFrames, kCoinFrameSeconds, position, false, kWhite);
    // The spark goes where the first frame is when it fires, not where the coin was asked for.
    engine::Sprite* first = set[0];
    // The action runs on the frame it captures. The helicopter is checked when the spark fires,
    // because it may have gone during the delay.
    first->runAction(a::sequence(a::delay(kCoinSparkDelaySeconds), a::call([this, first] {
                                     if (heli) heli->bulletSpark(first->getPosition(), "coin");
                                 })));
    // Sets are used in turn, so coins collected in quick succession play on different sprites
    // until the index wraps.
    coinAnimIndex = (coinAnimIndex + 1) % kCoinSets;
}
