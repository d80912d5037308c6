// Props in a scene: a knocked cone's object (and what is drawn with it) follows its body and
// stays where it fell; the car hears of the hit as a collision; a wall stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "scenes/props.h"
#include "app/game_world.h"

using namespace tv;

namespace {

class Hits : public Component {
public:
    std::vector<std::string> names;
    void onCollision(const Collision& c) override { names.push_back(c.other ? c.other->name() : "?"); }
};

TEST(PropsInAScene, AKnockedConeMovesItsObjectAndStaysWhereItFell) {
    EngineOptions o;
    o.echoLog = false;
    app::GameWorld world;
    world.startPhysics();
    auto engine = std::make_unique<Engine>(o);
    engine->registerScene("Track", [] {
        Object& ground = createObject("Ground");
        ground.setPosition({0, -1, 0});
        ground.addComponent<BoxCollider>().size = {800, 2, 800};
        Object& car = createObject("Car");
        car.setTag("Player");
        car.addComponent<VehicleController>();
        car.addComponent<Hits>();
        const scenes::props::Looks looks;   // the renderers keep their materials
        scenes::props::cone(looks, "Cone_1", nullptr, {0, 0, 25});
    });
    engine->loadSceneNow("Track");
    Object* cone = engine->findAnyByName("Cone_1");
    ASSERT_TRUE(cone);
    const Vec3 start = cone->position();
    engine->holdDriving(InputOrigin::Console, DriverInput{1, 0, 0, 0});
    for (int i = 0; i < 240; ++i) engine->runFrame();
    engine->holdDriving(InputOrigin::Console, DriverInput{0, 1, 0, 0});
    for (int i = 0; i < 600; ++i) engine->runFrame();   // stopped; the cone has come to rest
    EXPECT_GT(distance(cone->position(), start), 3.0f);
    EXPECT_LT(rotate(cone->rotation(), Vec3{0, 1, 0}).y, 0.9f);   // knocked over, not slid upright
    const std::vector<std::string>& hits = engine->findAnyByName("Car")->getComponent<Hits>()->names;
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "Cone_1"), 1);
    const Vec3 rest = cone->position();
    for (int i = 0; i < 120; ++i) engine->runFrame();
    EXPECT_EQ(cone->position(), rest);
}

// A wall made during play: its collider's fields are written after the component was added
// (and enabled), and the step takes them; a kinematic one follows its object each step and
// sweeps a cone along.
TEST(PropsInAScene, AColliderSetUpAfterItWasAddedAndAKinematicOneFollowingItsObject) {
    EngineOptions o;
    o.echoLog = false;
    app::GameWorld world;
    world.startPhysics();
    auto engine = std::make_unique<Engine>(o);
    engine->registerScene("Track", [] {
        Object& ground = createObject("Ground");
        ground.setPosition({0, -1, 0});
        ground.addComponent<BoxCollider>().size = {800, 2, 800};
        Object& car = createObject("Car");
        car.setTag("Player");
        car.addComponent<VehicleController>();
        car.addComponent<Hits>();
        const scenes::props::Looks looks;
        scenes::props::cone(looks, "Cone_1", nullptr, {40, 0, 15});
    });
    engine->loadSceneNow("Track");
    engine->runFrame();
    Object& wall = createObject("Wall");
    wall.setPosition({0, 0, 20});
    auto& c = wall.addComponent<BoxCollider>();
    c.size = {20, 4, 1};
    c.center = {0, 2, 0};
    Object& pusher = createObject("Pusher");
    pusher.setPosition({40, 0.75f, 0});
    auto& pushing = pusher.addComponent<BoxCollider>();
    pushing.size = {2, 1.5f, 4};
    pushing.kinematic = true;
    engine->holdDriving(InputOrigin::Console, DriverInput{1, 0, 0, 0});
    for (int i = 0; i < 240; ++i) {
        pusher.setPosition({40, 0.75f, 0.1f * static_cast<float>(i)});
        engine->runFrame();
    }
    Object* car = engine->findAnyByName("Car");
    EXPECT_LT(car->position().z, 20.0f);   // stopped by the wall
    const std::vector<std::string>& hits = car->getComponent<Hits>()->names;
    EXPECT_GE(std::count(hits.begin(), hits.end(), "Wall"), 1);
    EXPECT_GT(engine->findAnyByName("Cone_1")->position().z, 17.0f);   // swept along by the pusher
}

} // namespace
