// The car's longitudinal behaviour and its utilities, on the physics core alone.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace tv::testing {
namespace {

// Drives one car per test through starting, braking, reversing, shifting, holding, righting and
// crashing, and checks speed, gear and position against plausible bands. Each test builds its own
// track, so no state passes between them. Input is set before each step, and most tests let the
// car settle or gain speed before measuring. The distance here is signed along the car's present
// facing, so travel in reverse comes out negative.
float forwardDistance(const VehicleBody& car, const btVector3& from) {
    return (car.transform().getOrigin() - from).dot(car.transform().getBasis().getColumn(2));
}

TEST(VehiclePhysics, StandsStillOnItsWheelsAtRest) {
    TestTrack t;
    auto car = t.car();
    t.run(3.0f);
    EXPECT_EQ(car->wheelsOnGround(), 4);
    EXPECT_LT(car->speedKmh(), 0.1f);
    EXPECT_NEAR(car->transform().getOrigin().y(), 0.0f, 0.03f);   // the origin sits on the ground
}

TEST(VehiclePhysics, AcceleratesAndTopsOutPlausibly) {
    TestTrack t;
    // Starts near the rear edge to have 7800 m ahead: 60 s at the permitted 260 km/h would cover
    // about 4330 m, more than the 4000 m there are from the centre.
    auto car = t.car(0, -3800);
    float time = 0.0f, to100 = -1.0f;
    t.run(60.0f, [&] {
        car->input.throttle = 1.0f;
        time += kStep;
        // Keeps only the first crossing; if 100 km/h is never reached, the -1 remains and fails
        // the lower bound.
        if (to100 < 0.0f && car->speedKmh() >= 100.0f) to100 = time;
    });
    EXPECT_GT(to100, 4.0f);   // a quick road car, not a rocket
    EXPECT_LT(to100, 9.0f);
    EXPECT_GT(car->speedKmh(), 180.0f);
    EXPECT_LT(car->speedKmh(), 260.0f);
    EXPECT_GE(car->gear(), 5);
}

TEST(VehiclePhysics, BrakingFromSpeedStopsTheCar) {
    TestTrack t;
    auto car = t.car();
    // The throttle cuts in and out around 100 km/h, holding the car near it until braking starts.
    t.run(20.0f, [&] { car->input = {car->speedKmh() < 100.0f ? 1.0f : 0.0f, 0, 0, 0}; });
    ASSERT_GT(car->speedKmh(), 90.0f);
    const btVector3 start = car->transform().getOrigin();
    float seconds = 0;
    // Ends just above standstill, since a brake pedal still held there would select reverse. The 8
    // s cap keeps a car that never stops from hanging the test, and still fails the 5 s limit.
    while (car->speedKmh() > 0.5f && seconds < 8.0f) {
        car->input = {0, 1, 0, 0};
        t.world.step(kStep);
        seconds += kStep;
    }
    EXPECT_LT(seconds, 5.0f);
    const float distance = forwardDistance(*car, start);
    EXPECT_GT(distance, 25.0f);   // about 1 g at best
    EXPECT_LT(distance, 60.0f);
}

TEST(VehiclePhysics, BrakePedalAtAStandstillReversesInAutomatic) {
    TestTrack t;
    auto car = t.car();
    t.run(1.0f);
    const btVector3 start = car->transform().getOrigin();
    t.run(4.0f, [&] { car->input = {0, 1, 0, 0}; });
    EXPECT_EQ(car->driveDirection, -1);
    EXPECT_EQ(car->gear(), -1);
    EXPECT_LT(forwardDistance(*car, start), -5.0f);
    // The gas pedal brakes, then selects forward again.
    t.run(4.0f, [&] { car->input = {1, 0, 0, 0}; });
    EXPECT_EQ(car->driveDirection, 1);
    EXPECT_GT(car->gear(), 0);
}

TEST(VehiclePhysics, ReverseByDriveDirectionWithTheGearButton) {
    TestTrack t;
    auto car = t.car();
    car->manualGears = true;
    car->driveDirection = -1;
    t.run(1.0f);
    const btVector3 start = car->transform().getOrigin();
    // With the direction already set to reverse, it is the gas pedal that drives the car backwards
    // here, unlike in automatic.
    t.run(3.0f, [&] { car->input = {1, 0, 0, 0}; });
    EXPECT_EQ(car->gear(), -1);
    EXPECT_LT(forwardDistance(*car, start), -5.0f);
}

TEST(VehiclePhysics, GearButtonShiftsOnlyInSemiAutomaticMode) {
    TestTrack t;
    auto car = t.car();
    t.run(0.5f);
    car->shiftUp();
    EXPECT_EQ(car->gear(), 1);   // automatic: the button does nothing
    car->manualGears = true;
    car->shiftUp();
    EXPECT_EQ(car->gear(), 2);
    t.run(0.5f);
    car->shiftDown();
    t.run(0.5f);
    car->shiftDown();
    // Gear 0 lies between first and reverse, so going from second to reverse takes three shifts
    // down, and the way back to first takes two up.
    EXPECT_EQ(car->gear(), 0);
    t.run(0.5f);
    car->shiftDown();
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->driveDirection, -1);
    // Held in first gear, the engine runs into its limiter instead of shifting up.
    t.run(0.5f);
    car->shiftUp();
    t.run(0.5f);
    car->shiftUp();
    t.run(6.0f, [&] { car->input = {1, 0, 0, 0}; });
    EXPECT_EQ(car->gear(), 1);
    EXPECT_GT(car->engineRpm(), car->tuning().redlineRpm * 0.95f);
}

TEST(VehiclePhysics, HoldKeepsTheCarStillWhateverTheInput) {
    TestTrack t;
    auto car = t.car();
    car->hold = true;
    t.run(3.0f, [&] { car->input = {1, 0, 1, 0}; });
    EXPECT_LT(car->speedKmh(), 0.2f);
    // Full throttle must not alter the chosen direction either.
    EXPECT_EQ(car->driveDirection, 1);
}

TEST(VehiclePhysics, PutBackOnWheelsUprightsWhereItStands) {
    TestTrack t;
    auto car = t.car(10, 20);
    // Roll it onto its roof, moving.
    car->teleport(btTransform(btQuaternion(btVector3(0, 0, 1), 3.0f), btVector3(10, 1.5f, 20)), true);
    car->chassis().setLinearVelocity(btVector3(3, 0, 1));
    t.run(3.0f);
    EXPECT_LT(car->wheelsOnGround(), 2);
    const btVector3 where = car->transform().getOrigin();
    car->putBackOnWheels();
    // Checked before any further step, so the call itself must have removed the speed, not
    // friction.
    EXPECT_LT(car->speedKmh(), 0.01f);
    t.run(2.0f);
    EXPECT_EQ(car->wheelsOnGround(), 4);
    EXPECT_GT(car->transform().getBasis().getColumn(1).y(), 0.99f);
    EXPECT_LT((car->transform().getOrigin() - where).length(), 2.0f);
    EXPECT_LT(car->speedKmh(), 0.2f);
}

TEST(VehiclePhysics, HardHitsDamageTheCarAndRepairResetsIt) {
    TestTrack t;
    // The near face of the wall is at z = 39.5, which gives the car nearly 40 m to gain speed for
    // the crash.
    t.world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 40)), btVector3(5, 1, 0.5f), false, nullptr);
    auto car = t.car();
    t.run(6.0f, [&] { car->input = {1, 0, 0, 0}; });
    EXPECT_GT(car->damage(), 0.05f);
    car->repair();
    EXPECT_EQ(car->damage(), 0.0f);
}

} // namespace
} // namespace tv::testing
