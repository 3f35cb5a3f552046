// What happens when two bodies of a run start to touch.
#include "engine/Physics.h"
#include "scenes/GameScene.h"

bool GameScene::onContactBegin(engine::PhysicsBody&, engine::PhysicsBody&) { return true; }

void GameScene::checkingCollisionObs(engine::PhysicsBody&, engine::PhysicsBody&, float) {}
void GameScene::checkingHeliWreck(int, engine::Point2) {}
void GameScene::checkingFiredTarget(const std::string&, int, engine::PhysicsBody&, engine::PhysicsBody&) {}
void GameScene::hideCollidedInstance(const std::string&, engine::PhysicsBody&, engine::PhysicsBody&) {}
void GameScene::checkingZombifiedHeliWreck(int, engine::PhysicsBody&, engine::PhysicsBody&) {}
void GameScene::oilDrumOnContact(engine::PhysicsBody&, engine::PhysicsBody&) {}
