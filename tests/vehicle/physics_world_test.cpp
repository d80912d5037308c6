// The world: determinism, triggers and collisions gathered after the step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "physics_fixture.h"

namespace tv::testing {
namespace {

std::uint64_t hashTransform(std::uint64_t h, const btTransform& t) {
    float v[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v[r * 3 + c] = t.getBasis()[r][c];
    for (int i = 0; i < 3; ++i) v[9 + i] = t.getOrigin()[i];
    for (float f : v) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

// Three cars, a drift, a crash into a wall and into each other; the hash of every transform.
std::uint64_t scriptedRun(float steerNudge) {
    TestTrack t;
    t.world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(-20, 1, 60)), btVector3(6, 1, 1), false, nullptr);
    auto a = t.car(0, 0, HandlingPreset::Drift);
    auto b = t.car(-20, 0);
    auto c = t.car(-16, 30, HandlingPreset::Default, 90);
    DriftDriver driver;
    std::uint64_t h = 1469598103934665603ull;
    int step = 0;
    t.run(20.0f, [&] {
        driver.drive(*a);
        a->input.steer += steerNudge;
        b->input = {1, 0, 0.05f, 0};
        c->input = {step % 240 < 120 ? 1.0f : 0.2f, 0, 0, 0};
        if (++step % 60 == 0) h = hashTransform(hashTransform(hashTransform(h, a->transform()), b->transform()), c->transform());
    });
    return h;
}

TEST(VehicleWorld, SameInputsGiveBitIdenticalRuns) {
    const std::uint64_t first = scriptedRun(0.0f);
    EXPECT_EQ(scriptedRun(0.0f), first);
    EXPECT_NE(scriptedRun(1e-4f), first);   // the hash does see the motion
}

TEST(VehicleWorld, TriggerReportsOncePerEntry) {
    TestTrack t;
    int gate = 0, carTag = 0;
    t.world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.5f, 30)), btVector3(4, 1.5f, 1), true, &gate);
    auto car = t.car(0, 0, HandlingPreset::Default, 0, &carTag);
    car->manualGears = true;
    std::vector<RawContact> events;
    auto entries = [&] {
        t.world.takeContacts(events);
        int n = 0;
        for (const RawContact& e : events) {
            EXPECT_TRUE(e.trigger);
            EXPECT_EQ(e.a, &gate);
            EXPECT_EQ(e.b, &carTag);
            ++n;
        }
        events.clear();
        return n;
    };
    auto z = [&] { return car->transform().getOrigin().z(); };
    t.run(1.0f);
    EXPECT_EQ(entries(), 0);
    // Through the gate at speed: one entry, and the gate does not slow the car.
    t.run(5.0f, [&] { car->input = {car->speedKmh() < 50 ? 1.0f : 0.0f, 0, 0, 0}; });
    EXPECT_EQ(entries(), 1);
    EXPECT_GT(z(), 35.0f);
    EXPECT_GT(car->speedKmh(), 40.0f);
    // Stop, back into it in reverse gear and stop there: a second entry; standing in it adds none.
    t.run(5.0f, [&] { car->input = {0, 1, 0, 0}; });
    car->driveDirection = -1;
    t.run(20.0f, [&] {
        const bool back = z() > 31.0f;
        car->input = {back && car->speedKmh() < 10 ? 0.5f : 0.0f, back ? 0.0f : 1.0f, 0, back ? 0.0f : 1.0f};
    });
    EXPECT_NEAR(z(), 30.0f, 2.0f);
    EXPECT_EQ(entries(), 1);
    t.run(3.0f, [&] { car->input = {0, 1, 0, 1}; });
    EXPECT_EQ(entries(), 0);
}

TEST(VehicleWorld, CollisionReportedOnceAfterTheStepWithItsImpulse) {
    TestTrack t;
    int wall = 0, carTag = 0;
    t.world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 25)), btVector3(6, 1, 0.5f), false, &wall);
    auto car = t.car(0, 0, HandlingPreset::Default, 0, &carTag);
    std::vector<RawContact> events;
    // Drive into the wall: the event comes out of the step that made the contact.
    int step = 0;
    while (events.empty() && step < 120 * 10) {
        car->input = {0.6f, 0, 0, 0};
        t.world.takeContacts(events);
        EXPECT_TRUE(events.empty());   // nothing pending between steps
        t.world.step(kStep);
        ++step;
        t.world.takeContacts(events);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].trigger);
    EXPECT_EQ(events[0].a, &carTag);
    EXPECT_EQ(events[0].b, &wall);
    EXPECT_GT(events[0].impulse, 1000.0f);
    EXPECT_NEAR(events[0].point.z(), 24.5f, 0.3f);
    // Bounce and settle against the wall, then keep pushing: no further contacts start.
    t.run(3.0f, [&] { car->input = {0.6f, 0, 0, 0}; });
    events.clear();
    t.world.takeContacts(events);
    events.clear();
    t.run(5.0f, [&] { car->input = {0.6f, 0, 0, 0}; });
    t.world.takeContacts(events);
    EXPECT_TRUE(events.empty());
    EXPECT_LT(car->speedKmh(), 1.0f);
}

TEST(VehicleWorld, CarsHittingEachOtherGiveOneEventNamingBoth) {
    TestTrack t;
    int tagA = 0, tagB = 0;
    auto a = t.car(0, 0, HandlingPreset::Default, 0, &tagA);
    auto b = t.car(0, 30, HandlingPreset::Default, 0, &tagB);
    std::vector<RawContact> events;
    bool hit = false;
    t.run(8.0f, [&] {
        a->input = {hit ? 0.0f : 1.0f, hit ? 1.0f : 0.0f, 0, 0};
        t.world.takeContacts(events);
        hit = !events.empty();
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE((events[0].a == &tagA && events[0].b == &tagB) || (events[0].a == &tagB && events[0].b == &tagA));
    EXPECT_GT(events[0].impulse, 1000.0f);
    EXPECT_GT(b->transform().getOrigin().z(), 32.0f);   // the hit car was pushed
}

TEST(VehicleWorld, ClearLetsGoOfCarsAndBoxes) {
    TestTrack t;
    auto car = t.car();
    t.world.clear();
    EXPECT_FALSE(car->attached());
    EXPECT_EQ(t.world.boxCount(), 0);
    t.world.step(kStep);   // a car the world let go of stands still
    car->reattach(t.world);
    EXPECT_TRUE(car->attached());
    t.run(1.0f);
    EXPECT_LT(car->transform().getOrigin().y(), -1.0f);   // no ground any more: it falls
}

} // namespace
} // namespace tv::testing
