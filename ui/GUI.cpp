#include "ui/GUI.h"

void GUI::init(engine::Node*, Tool&, Helicopter*, bool) {}
void GUI::generate(const std::string&) {}
void GUI::remove(const std::string&) {}
std::string GUI::buttonDetection(char, engine::Point2, engine::Point2) { return ""; }
void GUI::press(const std::string&, char) {}
void GUI::showNoticeBoard(bool, const std::string&) {}
std::string GUI::getNoticeDesignation() const { return ""; }
void GUI::syncHeliPrice() {}
bool GUI::get_heli_isPurchased() const { return true; }
int GUI::getHeliPrice() const { return 0; }
void GUI::set_heli_isPurchased() {}
void GUI::hidePrebuildButton(bool, int) {}
void GUI::hideBoard(bool, int) {}
void GUI::heli_HPBar_update(int, int) {}
void GUI::heli_PinaltyBar_update(const int[3]) {}
