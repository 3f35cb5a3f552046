#include "game/Helicopter.h"

bool Helicopter::isWreck(int, int) { return false; }
bool Helicopter::isWreck(int, engine::Point2) { return false; }
void Helicopter::offset(const std::string&, bool) {}
void Helicopter::infected(bool) {}
