// The in-game interface of a scene: boards, buttons, screens, notices, the shop and the
// heads-up display.
#pragma once

#include <string>

#include "engine/Math.h"

namespace engine {
class Node;
}

class Helicopter;
class Tool;

class GUI {
public:
    void init(engine::Node* layer, Tool& tool, Helicopter* heli, bool isGameScene);
    void generate(const std::string& screen);
    void remove(const std::string& screen);
    std::string buttonDetection(char phase, engine::Point2 began, engine::Point2 ended);
    void press(const std::string& name, char phase);
    void showNoticeBoard(bool show, const std::string& notice);
    std::string getNoticeDesignation() const;
    void syncHeliPrice();
    bool get_heli_isPurchased() const;
    int getHeliPrice() const;
    void set_heli_isPurchased();
    void hidePrebuildButton(bool hide, int index);
    void hideBoard(bool hide, int index);
    void heli_HPBar_update(int hp, int maxHP);
    void heli_PinaltyBar_update(const int status[3]);
};
