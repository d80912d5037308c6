/*
 * Points the world's entries at the parts owned here, and repoints them when physics, store or
 * window settings are replaced.
 */
#include "app/game_world.h"

namespace app {

GameWorld::GameWorld() {
    world.config = &config;
    world.clock = &clock;
    world.ads = &ads;
    world.analytics = &analytics;
    world.net = &net;
    world.vehicle = &vehicle;
}

GameWorld::~GameWorld() {
    // The engine ends while the store is still reachable through the world.
    engine_.reset();
    world.store = nullptr;
}

void GameWorld::startPhysics() {
    auto fresh = std::make_unique<tv::BulletWorld>();
    world.physics = fresh.get();
    world.vehiclePhysics = fresh.get();
    physics_ = std::move(fresh);
}

tv::Engine& GameWorld::startEngine(tv::EngineOptions options) {
    // Reset first: assignment alone would build the new engine while the old one still lived.
    engine_.reset();
    engine_ = std::make_unique<tv::Engine>(std::move(options), &world);
    return *engine_;
}

void GameWorld::useStore(std::unique_ptr<tv::SqliteStore> store) {
    store_ = std::move(store);
    world.store = store_.get();
}

void GameWorld::useWindowSettings(std::unique_ptr<tv::WindowProfile> settings) {
    windowSettings_ = std::move(settings);
    world.windowSettings = windowSettings_.get();
}

} // namespace app
