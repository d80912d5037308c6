// VehicleController and BoxCollider inside the engine: input sources, the object following
// the body, switching off, moves from outside, and contacts reaching components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "vehicle/vehicle_body.h"
#include "app/game_world.h"

using namespace tv;

namespace {

// Counts what the engine delivers to its object.
class ContactProbe : public Component {
public:
    // Names are stored in order of arrival, one entry per call, so comparing a whole vector also
    // proves that a contact was reported just once.
    std::vector<std::string> triggers, hits;
    float lastImpulse = 0;
    void onTriggerEnter(Object& other) override { triggers.push_back(other.name()); }
    void onCollision(const Collision& c) override {
        // A collision may come without an other object; the "?" keeps it in the count.
        hits.push_back(c.other ? c.other->name() : "?");
        lastImpulse = c.impulse;
    }
};

// Size is the full extent, centred on the position: the ground at y = -1 with height 2 has its top
// at y = 0. The returned reference lets a test chain more components onto the object.
Object& solid(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    Object& o = createObject(name);
    o.setPosition(at);
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return o;
}

class Controller : public ::testing::Test {
protected:
    // Only the engine and the physics are ready after this. The car pointer stays null until the
    // test calls load().
    void SetUp() override {
        EngineOptions o;
        o.echoLog = false;
        engine = std::make_unique<Engine>(o);
        world.startPhysics();
    }
    // The engine goes here, while world is still alive; car dangles from then on.
    void TearDown() override { engine.reset(); }
    app::GameWorld world;   // the physics and the driving settings of this test
    // Ground, the player car at the origin facing +z, and whatever else the test adds.
    void load(const std::function<void()>& extra = {}) {
        // The builder holds its own copy of extra, so it does not depend on load()'s argument
        // staying alive.
        engine->registerScene("Track", [extra] {
            solid("Ground", {0, -1, 0}, {800, 2, 800});
            Object& car = createObject("Car");
            car.setTag("Player");
            car.addComponent<VehicleController>();
            car.addComponent<ContactProbe>();
            // Runs inside the builder, after the car is made, so the extra objects are part of the
            // scene from its start. An empty std::function would throw if called, hence the test.
            if (extra) extra();
        });
        engine->loadSceneNow("Track");
        car = engine->findAnyByName("Car")->getComponent<VehicleController>();
    }
    // A frame is 1/30 s of game time, so frames(30) is one second of driving.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->runFrame();
    }
    /// The console's driving input, held until changed.
    void drive(std::optional<DriverInput> input) { engine->holdDriving(InputOrigin::Console, input); }
    Vec3 carAt() const { return car->object().position(); }
    // The name must exist in the loaded scene, because the lookup is dereferenced unchecked.
    template <class T> T* find(const char* name) { return engine->findAnyByName(name)->getComponent<T>(); }

    // Declared after world, so that even without TearDown the engine would be destroyed first.
    std::unique_ptr<Engine> engine;
    VehicleController* car = nullptr;
};

TEST_F(Controller, ScriptedInputDrivesAndTheObjectFollowsTheBody) {
    load();
    ASSERT_NE(car->body(), nullptr);
    // One second to settle on the wheels before they are counted.
    frames(30);
    EXPECT_EQ(car->wheelsOnGround(), 4);
    // The fields are throttle, brake, steer and handbrake, in that order; positive steer is to the
    // right.
    drive(DriverInput{1, 0, 0, 0});
    frames(90);
    EXPECT_GT(carAt().z, 20.0f);
    EXPECT_GT(car->speedKmh(), 40.0f);
    // The object must sit at the body's own origin after the frame, not lag a step behind it.
    EXPECT_NEAR(carAt().z, car->body()->transform().getOrigin().z(), 1e-4f);
    EXPECT_GT(car->engineRpm(), 1000.0f);
}

TEST_F(Controller, SwitchedOffItDoesNotMove) {
    load();
    drive(DriverInput{1, 0, 0, 0});
    frames(30);
    // The throttle stays held throughout, so the car standing still is due to the switch alone,
    // and it drives off again below without new input.
    car->setEnabled(false);
    const Vec3 stopped = carAt();
    frames(30);
    // Compared exactly: even a slow creep would fail.
    EXPECT_EQ(carAt(), stopped);
    EXPECT_FALSE(car->isDrifting());
    car->setEnabled(true);
    frames(30);
    EXPECT_GT(carAt().z, stopped.z + 2.0f);
}

TEST_F(Controller, ShowroomAndGarageHoldTheCar) {
    load();
    drive(DriverInput{1, 0, 1, 0});
    car->showroom = true;
    frames(60);
    EXPECT_LT(car->speedKmh(), 0.5f);
    car->showroom = false;
    // Set with no frame between the two flags, so the car is never free to pick up speed before
    // the second check.
    car->playerControlled = false;
    frames(30);
    EXPECT_LT(car->speedKmh(), 0.5f);
    car->playerControlled = true;
    frames(30);
    EXPECT_GT(car->speedKmh(), 5.0f);
}

TEST_F(Controller, OnlyThePlayerCarListens) {
    load([] { createObject("Parked").addComponent<VehicleController>(); });
    auto* parked = find<VehicleController>("Parked");
    // Moved 10 m aside before the first frame, since both cars would otherwise start in the same
    // place. It has no Player tag, which is what should keep the shared input from it.
    parked->object().setPosition({10, 0, 0});
    drive(DriverInput{1, 0, 0, 0});
    frames(60);
    EXPECT_GT(car->speedKmh(), 20.0f);
    EXPECT_LT(parked->speedKmh(), 0.5f);
}

TEST_F(Controller, TouchPedalsAndSteeringControlDrive) {
    load([] {
        createObject("Pedal_Gas").addComponent<PedalButton>().role = PedalRole::Gas;
        createObject("Pedal_Brake").addComponent<PedalButton>().role = PedalRole::Brake;
        createObject("Button_Handbrake").addComponent<PedalButton>().role = PedalRole::Handbrake;
        createObject("SteeringWheel").addComponent<SteeringControl>();
    });
    vehicleSettings().inputSource = InputSource::Touch;
    // Both controls keep their state from frame to frame until they are changed.
    find<PedalButton>("Pedal_Gas")->setHeld(true);
    find<SteeringControl>("SteeringWheel")->value = 1.0f;
    frames(60);
    EXPECT_GT(car->speedKmh(), 15.0f);
    EXPECT_GT(carAt().x, 1.0f);   // turned towards +x, the right
    // Keyboard mode ignores the dashboard.
    vehicleSettings().inputSource = InputSource::Keyboard;
    // The gas pedal and the wheel are still held. Were they still read, four more seconds would
    // take the car well past the limit below.
    frames(120);
    EXPECT_LT(car->speedKmh(), 20.0f);
}

TEST_F(Controller, KeyboardDrives) {
    load();
    vehicleSettings().inputSource = InputSource::Keyboard;
    // One letter key and one arrow key, so both sets are shown to work together.
    engine->setKeyHeld(Key::W, true);
    engine->setKeyHeld(Key::Left, true);
    frames(60);
    EXPECT_GT(car->speedKmh(), 15.0f);
    EXPECT_LT(carAt().x, -1.0f);
    // W has to be let go first, or throttle and brake would both be on.
    engine->setKeyHeld(Key::W, false);
    engine->setKeyHeld(Key::Left, false);
    engine->setKeyHeld(Key::S, true);
    frames(60);
    EXPECT_EQ(car->driveDirection, -1);   // braked to a stop, then reversing
}

TEST_F(Controller, PlaceAtAndMovesFromOutsideTakeTheBodyAlong) {
    load();
    drive(DriverInput{1, 0, 0, 0});
    frames(30);
    // Ends the console's hold; with the throttle still on, the car would drive away from where it
    // is placed.
    drive(std::nullopt);
    car->placeAt({50, 0, 0});
    // Checked before any frame runs: placeAt() moves the object and stops the car at once. The ten
    // frames after it show that the body went along, as it would otherwise pull the object back.
    EXPECT_EQ(carAt(), (Vec3{50, 0, 0}));
    EXPECT_LT(car->speedKmh(), 0.01f);
    frames(10);
    EXPECT_NEAR(carAt().x, 50.0f, 0.1f);
    // A reset that sets the object's position (motion kept).
    car->object().setPosition({-33, 0.08f, -47});
    // Only the object was moved, so the next frame has to hand the new place to the body rather
    // than overwrite it.
    frames(1);
    EXPECT_NEAR(carAt().x, -33.0f, 0.1f);
    EXPECT_NEAR(carAt().z, -47.0f, 0.1f);
}

TEST_F(Controller, RepairRequestResetsDamage) {
    load([] { solid("Wall", {0, 1, 30}, {10, 2, 1}); });
    drive(DriverInput{1, 0, 0, 0});
    frames(150);
    EXPECT_GT(car->damage, 0.0f);
    // A request flag: the controller acts on it in its next frame and clears it.
    car->repairRequested = true;
    frames(1);
    EXPECT_FALSE(car->repairRequested);
    EXPECT_EQ(car->damage, 0.0f);
}

TEST_F(Controller, TriggersAndCollisionsReachBothObjectsOnce) {
    load([] {
        // The gate is a trigger, so the car passes through it at z = 15 and still reaches the
        // wall's near face at 44.5.
        solid("Gate", {0, 1.5f, 15}, {8, 3, 1}, true).addComponent<ContactProbe>();
        solid("Wall", {0, 1, 45}, {10, 2, 1}).addComponent<ContactProbe>();
    });
    auto* gate = find<ContactProbe>("Gate");
    auto* wall = find<ContactProbe>("Wall");
    // Up to the wall, then stopped with the handbrake once it is hit (no reversing).
    for (int i = 0; i < 240; ++i) {
        drive(wall->hits.empty() ? DriverInput{0.7f, 0, 0, 0} : DriverInput{0, 0, 0, 1});
        frames(1);
    }
    auto* self = find<ContactProbe>("Car");
    // Whole lists are compared, so a second report of the same contact fails too.
    EXPECT_EQ(gate->triggers, std::vector<std::string>{"Car"});
    EXPECT_EQ(wall->hits, std::vector<std::string>{"Car"});
    EXPECT_GT(wall->lastImpulse, 500.0f);
    EXPECT_EQ(self->triggers, std::vector<std::string>{"Gate"});
    // Stops the test before front() is called on an empty vector, which is undefined.
    ASSERT_FALSE(self->hits.empty());
    // The wall must come first, so rolling over the ground may not have counted as a hit before
    // it.
    EXPECT_EQ(self->hits.front(), "Wall");
}

TEST_F(Controller, HiddenColliderLeavesTheWorld) {
    load([] { solid("Wall", {0, 1, 25}, {10, 2, 1}); });
    engine->findAnyByName("Wall")->setActive(false);
    drive(DriverInput{1, 0, 0, 0});
    frames(120);
    // Well beyond the wall's place at z = 25, which the car could not pass if the hidden collider
    // still blocked it.
    EXPECT_GT(carAt().z, 40.0f);
}

TEST_F(Controller, ColliderSetUpAfterItWasAddedTakesItsShape) {
    load();
    frames(1);
    Object& late = createObject("Late");   // in the running scene: enabled at once
    late.setPosition({5, 1, 25});
    // The collider is live before its size is set, so the later change has to reach the physics.
    // Centred on x = 5 and 12 wide, it spans x from -1 to 11.
    late.addComponent<BoxCollider>().size = {12, 2, 1};   // now reaches across the car's path
    drive(DriverInput{1, 0, 0, 0});
    frames(120);
    EXPECT_LT(carAt().z, 24.0f);
}

TEST_F(Controller, KinematicColliderFollowsItsObjectAndPushes) {
    load([] {
        Object& o = solid("Traffic", {0, 1, 12}, {2, 1.5f, 4});
        o.getComponent<BoxCollider>()->kinematic = true;
        o.addComponent<ContactProbe>();
    });
    frames(20);
    Object* traffic = engine->findAnyByName("Traffic");
    for (int i = 0; i < 60; ++i) {
        // Sixty steps of 0.25 m take the centre from z = 12 to -3 and the leading face to -5,
        // through the spot where the undriven car stands.
        traffic->setPosition(traffic->position() - Vec3{0, 0, 0.25f});   // 7.5 m/s towards the car
        frames(1);
    }
    EXPECT_LT(carAt().z, -2.0f);
    EXPECT_FALSE(traffic->getComponent<ContactProbe>()->hits.empty());
}

TEST_F(Controller, GameSettingsReachTheBody) {
    load();
    vehicleSettings().handlingPreset = HandlingPreset::Drift;
    car->semiAutoShift = true;
    car->driveDirection = 1;
    // The settings were made on the controller and the shared settings, not on the body; one frame
    // carries them over.
    frames(1);
    EXPECT_EQ(car->body()->preset(), HandlingPreset::Drift);
    EXPECT_TRUE(car->body()->manualGears);
    EXPECT_EQ(car->gear(), 1);
    car->shiftDown();
    // Gives the first shift time to finish; the two together take the gear from 1 to -1.
    frames(10);
    car->shiftDown();
    frames(1);
    EXPECT_EQ(car->gear(), -1);
    // The test set this to 1 itself, so here the controller has written it back to match the gear.
    EXPECT_EQ(car->driveDirection, -1);
}

} // namespace
