// The drift judgement and the drift preset.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace tv::testing {
namespace {

// Table rows feed slip, speed and wheel counts through one detector per row, with no physics
// world. The other tests let a scripted driver steer a simulated car and judge it by its drift
// flag, slip angle and corner counts. The driver acts before each step, so readings taken beside
// it describe the car as the previous step left it.
struct DriftSample {
    float slip, kmh;
    int wheels;
    bool drifting;   // the judgement after this sample
};

// Each row runs a sequence through one detector.
struct DriftSequence {
    const char* name;
    std::vector<DriftSample> samples;
};

class DriftJudgement : public ::testing::TestWithParam<DriftSequence> {};

TEST_P(DriftJudgement, FollowsTheHysteresis) {
    // One detector serves the whole row because each answer depends on the one before: 8 degrees
    // still counts after 20, but 9 does not once 5.5 has ended the drift, being under the 11
    // needed to start.
    DriftDetector d;
    int i = 0;
    for (const DriftSample& s : GetParam().samples) {
        EXPECT_EQ(d.update(s.slip, s.kmh, s.wheels), s.drifting) << "sample " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DriftJudgement,
    ::testing::Values(
        DriftSequence{"StartsAbove11Degrees", {{10.5f, 60, 4, false}, {11.5f, 60, 4, true}}},
        DriftSequence{"EitherSide", {{-12.0f, 60, 4, true}, {-7.0f, 60, 4, true}, {-5.0f, 60, 4, false}}},
        DriftSequence{"HoldsDownTo6Degrees", {{20, 60, 4, true}, {8, 60, 4, true}, {6.5f, 60, 4, true}, {5.5f, 60, 4, false}, {9, 60, 4, false}}},
        DriftSequence{"NeedsSpeed", {{20, 35, 4, false}, {20, 37, 4, true}, {20, 31, 4, true}, {20, 29, 4, false}}},
        DriftSequence{"NeedsTwoWheelsDown", {{20, 60, 1, false}, {20, 60, 2, true}, {20, 60, 1, false}}}),
    [](const ::testing::TestParamInfo<DriftSequence>& info) { return std::string(info.param.name); });

struct DriftRun {
    float share = 0, maxSlip = 0;
    int left = 0, right = 0;
};

// The scripted player of the fixture, 100 s on flat ground, with the aids the driving
// scenes give (traction assist only).
DriftRun scriptedDrift(HandlingPreset preset, bool assist) {
    TestTrack t;
    auto car = t.car(0, 0, preset);
    car->aids = noAids();
    car->aids.tractionAssist = true;
    car->tuning().driftAssist = assist;
    DriftDriver driver;
    DriftRun r;
    int drifting = 0, steps = 0;
    t.run(100.0f, [&] {
        driver.drive(*car);
        // Run-up and changes of direction count as well, so a share of 0.85 leaves 15 of the 100
        // seconds for everything but drifting.
        drifting += car->isDrifting() ? 1 : 0;
        ++steps;
        r.maxSlip = std::fmax(r.maxSlip, std::fabs(car->slipAngleDegrees()));
    });
    r.share = static_cast<float>(drifting) / static_cast<float>(steps);
    r.left = driver.cornersLeft;
    r.right = driver.cornersRight;
    return r;
}

TEST(DriftPreset, ScriptedPlayerHoldsDriftsThroughAlternateCorners) {
    const DriftRun r = scriptedDrift(HandlingPreset::Drift, true);
    RecordProperty("driftShare", std::to_string(r.share));
    EXPECT_GT(r.share, 0.85f);
    EXPECT_GE(r.left, 4);
    EXPECT_GE(r.right, 4);
    EXPECT_LT(r.maxSlip, 50.0f);   // held in the band, never spun
}

TEST(DriftPreset, WithoutTheAssistTheSameDriverLosesTheCar) {
    const DriftRun r = scriptedDrift(HandlingPreset::Drift, false);
    EXPECT_GT(r.maxSlip, 60.0f);
    // Corners are counted by the way the path really turned, so a car circling one way can still
    // add to one side; the smaller count shows that alternation failed.
    EXPECT_LT(std::min(r.left, r.right), 2);
}

TEST(DriftPreset, LettingOffEndsTheDrift) {
    TestTrack t;
    auto car = t.car(0, 0, HandlingPreset::Drift);
    car->aids = noAids();
    DriftDriver driver;
    t.run(10.0f, [&] { driver.drive(*car); });
    // Without a drift here the loop below would not run, and its zero seconds would pass the time
    // limit.
    ASSERT_TRUE(car->isDrifting());
    float seconds = 0;
    while (car->isDrifting() && seconds < 5.0f) {
        // Steers towards the slide in proportion to it, 15 degrees giving half lock, and full lock
        // from 30 degrees on.
        car->input = {0, 0, std::fmax(-1.0f, std::fmin(1.0f, car->slipAngleDegrees() / 30.0f)), 0};
        t.world.step(kStep);
        seconds += kStep;
    }
    EXPECT_LT(seconds, 3.0f);
    EXPECT_GT(car->speedKmh(), 30.0f);   // it ended by gripping again, not by stopping
}

} // namespace
} // namespace tv::testing
