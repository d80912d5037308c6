// Every part of one running game, owned together with the tv::World that names them, and
// current while it lives: the session runs one, a test builds one of its own.
#pragma once
#include <memory>

#include "config/config.h"
#include "engine/engine.h"
#include "engine/window_profile.h"
#include "engine/world.h"
#include "net/net.h"
#include "platform/vehicle.h"
#include "services/clock_control.h"
#include "services/local_ad_service.h"
#include "services/local_analytics.h"
#include "store/sqlite_store.h"
#include "vehicle/bullet_world.h"

namespace app {

class GameWorld {
public:
    GameWorld();    ///< every part at its defaults, no store, no physics, no engine
    ~GameWorld();   ///< the engine first, then the parts it used
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    tv::World world;                  ///< what the platform's calls reach
    tv::GameConfig config;
    tv::DeviceClock clock;
    tv::LocalAdService ads;
    tv::LocalAnalytics analytics;
    tv::NetLimits net;
    tv::VehicleSettings vehicle;

    /// A fresh physics world for colliders and cars (the previous one goes after it is in place).
    void startPhysics();
    /// The engine of this world (the previous one, if any, ends first).
    tv::Engine& startEngine(tv::EngineOptions options = {});
    void useStore(std::unique_ptr<tv::SqliteStore> store);   ///< the profile's store, owned from now on
    void useWindowSettings(std::unique_ptr<tv::WindowProfile> settings);

    tv::Engine& engine() { return *engine_; }
    bool hasEngine() const { return engine_ != nullptr; }
    tv::SqliteStore* store() { return store_.get(); }

private:
    tv::CurrentWorld current_{world};
    std::unique_ptr<tv::BulletWorld> physics_;
    std::unique_ptr<tv::SqliteStore> store_;
    std::unique_ptr<tv::WindowProfile> windowSettings_;
    std::unique_ptr<tv::Engine> engine_;   // last: it goes before the parts its scene uses
};

} // namespace app
