// The results of a finished run on the "game over" notice: three count-ups, the celebration of a
// new best score and the countdown to the main menu.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace a = engine::actions;

namespace {
constexpr int kResultsZ = 8;
constexpr int kCelebrationZ = 9;
constexpr int kCountdownZ = 7;
constexpr float kNewBestSeconds = 7.75f;
constexpr float kPlainSeconds = 6.25f;
constexpr double kStepSeconds = 0.1;
constexpr double kCountUpPauseSeconds = 1.0;
constexpr double kBlinkSeconds = 0.25;
constexpr double kRiseSeconds = 1.5;
constexpr engine::Rgb kCelebrationText{127, 255, 127};
constexpr engine::Rgba kCelebrationOutline{0, 191, 0, 127};
// Rows of results, in interface units v. 1.75 v would leave the score value hanging over the
// notice's bottom edge (the board is three quarters of its title bar high); 1.6 v keeps all three
// pairs on the board at every screen size.
constexpr float kRowStep = 1.6f;
// The celebration keeps this many units v clear of the notice and of the band's top edge.
constexpr float kCelebrationGap = 0.1f;
}  // namespace

std::array<std::string, GUI::kCountUpSteps> GUI::countUpTexts(int n) {
    std::array<std::string, kCountUpSteps> texts;
    for (int j = 0; j < kCountUpSteps; ++j) texts[j] = std::to_string(n / (10 / (j + 1)));
    return texts;
}

void GUI::placeGameOverCoin() {
    const engine::Point2 p = coinsValue->getPosition();
    gameOverCoin->setPosition(
        p.x + coinsValue->getContentSize().width / 2 + gameOverCoin->getContentSize().width, p.y);
}

float GUI::gameOverSequence(int coins, int score) {
    const float bh = v() * 2 / 3;
    const engine::Point2 c = visibleCenter();
    const float h0 = boards[0].size.height;

    auto makeLabel = [&](const char* text, engine::Rgb colour) {
        auto made = tool->myLabel(text, bh);
        made->enableBold();
        made->setColor(colour);
        return layer->addChild(std::move(made), kResultsZ);
    };
    // A value sits just under its caption, both centred on the visible centre's x.
    auto placePair = [&](engine::Label* caption, engine::Label* value, float y) {
        caption->setPosition(c.x, y);
        value->setPosition(c.x,
                           y - caption->getContentSize().height / 2 - value->getContentSize().height / 2);
    };
    coinsCaption = makeLabel("Coins: ", kGold);
    coinsValue = makeLabel("0", kGold);
    highScoreCaption = makeLabel("High Score: ", kBlue);
    highScoreValue = makeLabel("0", kBlue);
    scoreCaption = makeLabel("Score: ", kSkyBlue);
    scoreValue = makeLabel("0", kSkyBlue);
    const float yc = c.y + h0 / 2 - 1.5f * v();
    const float yh = yc - kRowStep * v();
    const float ys = yh - kRowStep * v();
    placePair(coinsCaption, coinsValue, yc);
    placePair(highScoreCaption, highScoreValue, yh);
    placePair(scoreCaption, scoreValue, ys);

    auto coin = picture("ITEMS/coin_1.png");
    const engine::Size2 cs = coin->getContentSize();
    const float coinH = 0.75f * bh;
    coin->setContentSize({cs.height > 0 ? cs.width * coinH / cs.height : coinH, coinH});
    gameOverCoin = layer->addChild(std::move(coin), kResultsZ);
    placeGameOverCoin();

    const int hs = tool->storedCount(keys::kTotalScore);
    const auto coinTexts = countUpTexts(coins);
    const auto hsTexts = countUpTexts(hs);
    const auto scoreTexts = countUpTexts(score);
    const bool newHighScore = score > hs;

    // Each count-up is one sequence of (pause, step) pairs; an empty value counts up at once.
    const double q = coins != 0 ? kStepSeconds : 0;
    std::vector<a::ActionPtr> coinSteps;
    for (const std::string& text : coinTexts) {
        coinSteps.push_back(a::delay(q));
        coinSteps.push_back(a::call([this, text] {
            coinsValue->setString(text);
            placeGameOverCoin();
        }));
    }
    coinsValue->runAction(a::sequence(std::move(coinSteps)));

    const double r = hs != 0 ? kStepSeconds : 0;
    std::vector<a::ActionPtr> hsSteps;
    hsSteps.push_back(a::delay(coins != 0 ? kCountUpPauseSeconds : 0));
    for (const std::string& text : hsTexts) {
        hsSteps.push_back(a::delay(r));
        hsSteps.push_back(a::call([this, text] { highScoreValue->setString(text); }));
    }
    highScoreValue->runAction(a::sequence(std::move(hsSteps)));

    std::vector<a::ActionPtr> scoreSteps;
    scoreSteps.push_back(
        a::delay((hs != 0 ? kCountUpPauseSeconds : 0) + (coins != 0 ? kCountUpPauseSeconds : 0)));
    for (const std::string& text : scoreTexts) {
        scoreSteps.push_back(a::delay(kStepSeconds));
        scoreSteps.push_back(a::call([this, text] { scoreValue->setString(text); }));
    }
    scoreSteps.push_back(a::call([this, newHighScore] { gameOverFinale(newHighScore); }));
    scoreValue->runAction(a::sequence(std::move(scoreSteps)));

    return newHighScore ? kNewBestSeconds : kPlainSeconds;
}

void GUI::gameOverFinale(bool newHighScore) {
    if (!newHighScore) {
        gameOverCountdown();
        return;
    }
    highScoreValue->setString(scoreValue->getString());
    highScoreValue->runAction(a::sequence(a::tintTo(kBlinkSeconds, kGold), a::tintTo(kBlinkSeconds, kBlue),
                                          a::tintTo(kBlinkSeconds, kGold), a::tintTo(kBlinkSeconds, kBlue),
                                          a::tintTo(kBlinkSeconds, kGold), a::tintTo(kBlinkSeconds, kBlue)));
    tool->playSFX("new high score", 1.0f);

    auto made = tool->myLabel("NEW HIGH SCORE!!!", v() * 2 / 3);
    made->setColor(kCelebrationText);
    made->enableOutline(kCelebrationOutline, 3);
    // It rises in the space above the notice, from just over the title bar to just under the
    // band's top edge, so that it never passes over the results or the title.
    const engine::Rect ink = made->getInkBox();
    const float half = made->getContentSize().height / 2;
    const engine::Sprite* bar = boards[0].titleBar;
    const float noticeTop = bar ? bar->getPosition().y + bar->getContentSize().height / 2
                                : boards[0].pos.y + boards[0].size.height / 2;
    const float gap = kCelebrationGap * v();
    const float startY = noticeTop + gap - (ink.minY() - half);
    const float endY = visibleOrigin().y + visibleSize().height - gap - (ink.maxY() - half);
    made->setPosition(visibleCenter().x, startY);
    newHighScoreLabel = layer->addChild(std::move(made), kCelebrationZ);
    // The label stays behind, transparent; the countdown follows its rise.
    newHighScoreLabel->runAction(
        a::sequence(a::spawn(a::moveBy(kRiseSeconds, {0, std::max(0.0f, endY - startY)}),
                             a::sequence(a::delay(kRiseSeconds / 2), a::fadeOut(kRiseSeconds / 2))),
                    a::call([this] { gameOverCountdown(); })));
}

void GUI::gameOverCountdown() {
    PreBtn& home = preBtns[3];
    home.unpressed->setVisible(true);
    home.pressed->setVisible(false);
    preBtnHidden[3] = false;
    hideBoard(false, 1);

    auto made = tool->myLabel("Main Menu in 3", v() / 3);
    made->setColor(kYellow);
    made->enableBold();
    made->setOpacity(0);
    const Board& frame = boards[1];
    const float ownHeight = made->getContentSize().height;
    made->setPosition(frame.pos.x, frame.pos.y + frame.size.height / 2 + ownHeight);
    mainMenuCountdown = layer->addChild(std::move(made), kCountdownZ);
    engine::Label* label = mainMenuCountdown;
    label->runAction(a::sequence(a::fadeIn(0), a::delay(1),
                                 a::call([label] { label->setString("Main Menu in 2"); }), a::delay(1),
                                 a::call([label] { label->setString("Main Menu in 1"); }), a::delay(1),
                                 a::call([label] { label->setString("Main Menu in 0"); })));
}
