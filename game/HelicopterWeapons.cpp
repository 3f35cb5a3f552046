#include "engine/Physics.h"
#include "game/Helicopter.h"

void Helicopter::bulletSpark(engine::Point2, const std::string&) {}
void Helicopter::bulletRemove(const std::string&, const std::string&, engine::PhysicsBody&,
                              engine::PhysicsBody&) {}
void Helicopter::missileExplode(const std::string&, engine::PhysicsBody&, engine::PhysicsBody&) {}
void Helicopter::missileSmoke(int) {}
void Helicopter::explode(engine::Point2) {}
