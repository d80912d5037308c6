// Each driving aid changes what the car does: one manoeuvre per aid, run with every aid off
// and with only that aid on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics_fixture.h"

namespace tv::testing {
namespace {

// A car on the test track with the given aids, brought up to a speed.
struct AidRun {
    TestTrack t;
    std::unique_ptr<VehicleBody> car = t.car();
    AidRun(const DrivingAids& aids, float kmh) {
        car->aids = aids;
        t.run(0.5f);
        for (int i = 0; i < 120 * 30 && car->speedKmh() < kmh; ++i) {
            car->input = {1, 0, 0, 0};
            t.world.step(kStep);
        }
    }
    float forwardTurnDegrees(const btVector3& from) const {
        const btVector3 f = car->transform().getBasis().getColumn(2);
        return std::fabs(std::atan2(from.cross(f).y(), from.dot(f))) * 57.3f;
    }
};

// Full braking from 100 km/h with half the steering: how far the car turns.
float turnWhileBraking(const DrivingAids& aids) {
    AidRun r(aids, 100);
    const btVector3 f0 = r.car->transform().getBasis().getColumn(2);
    r.t.run(5.0f, [&] { r.car->input = {0, 1, 0.5f, 0}; });
    return r.forwardTurnDegrees(f0);
}

// Straight-line stop from 100 km/h: metres.
float stoppingDistance(const DrivingAids& aids) {
    AidRun r(aids, 100);
    const btVector3 start = r.car->transform().getOrigin();
    r.t.run(6.0f, [&] {
        const bool moving = r.car->speedKmh() > 0.5f;   // then the handbrake, not reverse
        r.car->input = {0, moving ? 1.0f : 0.0f, 0, moving ? 0.0f : 1.0f};
    });
    return (r.car->transform().getOrigin() - start).length();
}

// Full-throttle start: mean slip ratio of the driven wheels over 3 s.
float launchWheelspin(const DrivingAids& aids) {
    AidRun r(aids, 0);
    float sum = 0;
    int n = 0;
    r.t.run(3.0f, [&] {
        r.car->input = {1, 0, 0, 0};
        sum += r.car->wheels()[2].slipRatio + r.car->wheels()[3].slipRatio;
        n += 2;
    });
    return sum / static_cast<float>(n);
}

// Full throttle and full lock from a standstill: the largest slip angle (a spin is 90).
float powerSlide(const DrivingAids& aids) {
    AidRun r(aids, 0);
    float most = 0;
    r.t.run(5.0f, [&] {
        r.car->input = {1, 0, 1, 0};
        most = std::fmax(most, std::fabs(r.car->slipAngleDegrees()));
    });
    return most;
}

// Handbrake flick at 80 km/h, then wheel straight on light throttle: the largest slip angle.
float flickSlip(const DrivingAids& aids) {
    AidRun r(aids, 80);
    float most = 0;
    int step = 0;
    r.t.run(3.5f, [&] {
        r.car->input = ++step <= 60 ? DriverInput{0.3f, 0, 1, 1} : DriverInput{0.3f, 0, 0, 0};
        most = std::fmax(most, std::fabs(r.car->slipAngleDegrees()));
    });
    return most;
}

// Full steering at 100 km/h: the front tyres' slip angle after 2 s (ploughing on).
float frontSlipInAFastTurn(const DrivingAids& aids) {
    AidRun r(aids, 100);
    r.t.run(2.0f, [&] { r.car->input = {0.5f, 0, 1, 0}; });
    return std::fabs(r.car->wheels()[0].slipAngle) * 57.3f;
}

struct AidCase {
    std::string name;
    bool DrivingAids::*flag;
    float (*measure)(const DrivingAids&);
    bool lowerIsBetter;
    float factor;   // the aid improves the measure by at least this factor
};

class DrivingAid : public ::testing::TestWithParam<AidCase> {};

TEST_P(DrivingAid, ChangesTheOutcome) {
    const AidCase& c = GetParam();
    const DrivingAids off = noAids();
    DrivingAids on = off;
    on.*c.flag = true;
    const float without = c.measure(off), with = c.measure(on);
    RecordProperty("without", std::to_string(without));
    RecordProperty("with", std::to_string(with));
    if (c.lowerIsBetter)
        EXPECT_LT(with * c.factor, without) << c.name << ": with " << with << ", without " << without;
    else
        EXPECT_GT(with, without * c.factor) << c.name << ": with " << with << ", without " << without;
}

INSTANTIATE_TEST_SUITE_P(
    EachAid, DrivingAid,
    ::testing::Values(
        AidCase{"AntiLockBrakesKeepSteering", &DrivingAids::antiLockBrakes, turnWhileBraking, false, 1.5f},
        AidCase{"AntiLockBrakesStopShorter", &DrivingAids::antiLockBrakes, stoppingDistance, true, 1.1f},
        AidCase{"TractionControlCutsWheelspin", &DrivingAids::tractionControl, launchWheelspin, true, 5.0f},
        AidCase{"TractionAssistHoldsThePowerSlide", &DrivingAids::tractionAssist, powerSlide, true, 2.0f},
        AidCase{"StabilityControlStopsTheSpin", &DrivingAids::stabilityControl, flickSlip, true, 2.0f},
        AidCase{"SteeringAssistCatchesTheSlide", &DrivingAids::steeringAssist, flickSlip, true, 1.4f},
        AidCase{"SteeringAssistKeepsFrontGrip", &DrivingAids::steeringAssist, frontSlipInAFastTurn, true, 1.5f}),
    [](const ::testing::TestParamInfo<AidCase>& info) { return info.param.name; });

} // namespace
} // namespace tv::testing
