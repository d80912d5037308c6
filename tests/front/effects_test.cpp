// The window's effects without a window: crash sparks and the chase camera's shake.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "front/camera_rig.h"
#include "front/effects.h"
#include "front/scene_gather.h"
#include "platform/car_parts.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

using namespace tv;
using namespace tv::front;

namespace {

EngineOptions quietOptions() {
    EngineOptions o;
    o.echoLog = false;
    return o;
}

// The scene holds one player car at z = 20 and no camera object. The snapshot is gathered once in
// SetUp and the engine is not stepped afterwards, so each rig update in a test sees the same still
// car.
class ChaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.registerScene("S", [this] {
            Object& car = createObject("Car");
            car.setTag("Player");
            car.local().position = {0, 0, 20};
            car.addComponent<VehicleController>();
            car.addComponent<CarParts>();
        });
        e.loadSceneNow("S");
        gatherScene(e.frameView(), scene);
    }
    Engine e{quietOptions()};
    SceneSnapshot scene;
};

TEST_F(ChaseTest, AKnockShakesTheChaseViewForAMomentOnly) {
    CameraRig calm, shaken;
    ViewPose a, b;
    // Both rigs get identical input and must agree before the knock, so any later distance between
    // them comes from the shake alone.
    for (int i = 0; i < 10; ++i) {
        a = calm.update(scene, 1 / 60.0f, i / 60.0);
        b = shaken.update(scene, 1 / 60.0f, i / 60.0);
    }
    ASSERT_EQ(shaken.kind(), ViewKind::Chase);
    EXPECT_LT(distance(a.position, b.position), 1e-5f);
    shaken.shake(1.0f);
    float most = 0;
    int frames = 0;
    // Runs 0.05 s, three frames at 60 a second, past the shake's length, so a and b end as poses
    // taken after it should have died out. The time argument stays at 1.0; only the frame step
    // advances.
    for (; frames * (1 / 60.0f) < CameraRig::kShakeSeconds + 0.05f; ++frames) {
        a = calm.update(scene, 1 / 60.0f, 1.0);
        b = shaken.update(scene, 1 / 60.0f, 1.0);
        most = std::max(most, distance(a.position, b.position));
    }
    EXPECT_GT(most, 0.03f);   // a jolt the eye sees
    EXPECT_LT(most, 0.4f);    // not a leap
    EXPECT_LT(distance(a.position, b.position), 1e-5f);   // and over
    EXPECT_LT(angleBetween(a.rotation, b.rotation), 0.01f);

    // A paused game holds the view still, shake or not.
    shaken.shake(1.0f);
    // The step is zero although the time jumps from 1.0 to 2.0. The calm rig's last pose serves as
    // the reference, since the two rigs had just been found equal.
    ViewPose held = shaken.update(scene, 0.0f, 2.0);
    EXPECT_LT(distance(held.position, a.position), 1e-5f);
}

TEST_F(ChaseTest, TheChaseViewWidensWithSpeedOnly) {
    EXPECT_FLOAT_EQ(CameraRig::speedWidening(0.0f), 0.0f);
    float last = 0;
    // Starting from last = 0, each speed must widen the view strictly more than the one before, so
    // 40 must already show some widening.
    for (float kmh : {40.0f, 80.0f, 120.0f, 180.0f}) {
        const float w = CameraRig::speedWidening(kmh);
        EXPECT_GT(w, last) << kmh;
        last = w;
    }
    EXPECT_LE(CameraRig::speedWidening(400.0f), 15.0f);   // a racing car does not get a fish-eye
}

TEST(Sparks, AHardKnockThrowsSparksThatFallAndGoOutByTheQualityLevel) {
    SceneSnapshot empty;
    size_t counts[3] = {};
    for (int q = 0; q < 3; ++q) {
        Effects fx;
        fx.crash({0, 1, 0}, 1.0f, q);
        size_t sparks = 0;
        // The flag adds 1 for a spark and 0 for dust, counted before the first update can remove
        // anything.
        for (auto& p : fx.particles()) sparks += p.additive;
        counts[q] = sparks;
        // They fly, fall back, skip off the road and are gone within a second.
        float highest = 0;
        size_t left = 0;
        for (int i = 0; i < 60; ++i) {
            fx.update(empty, 1 / 60.0f, q);
            // Reset every frame, so after 60 steps it holds the sparks alive at one second.
            left = 0;
            for (auto& p : fx.particles())
                if (p.additive) {
                    ++left;
                    highest = std::max(highest, p.position.y);
                    EXPECT_GE(p.position.y, p.ground - 1e-4f);
                }
        }
        // The crash is at height 1, so some spark must have risen more than 0.5 above it.
        EXPECT_GT(highest, 1.5f);
        EXPECT_EQ(left, 0u);
        for (int i = 0; i < 60; ++i) fx.update(empty, 1 / 60.0f, q);
        EXPECT_TRUE(fx.particles().empty());   // the dust settles too
    }
    EXPECT_GT(counts[0], 10u);
    EXPECT_LT(counts[0], counts[1]);
    EXPECT_LT(counts[1], counts[2]);
}

TEST(Sparks, TheParticleLimitFollowsTheQualityLevel) {
    SceneSnapshot empty;
    Effects fx;
    // No update runs between the crashes, so no particle ages out and the limit has to hold while
    // they are being added.
    for (int i = 0; i < 100; ++i) fx.crash({0, 1, 0}, 1.0f, 0);
    EXPECT_LE(fx.particles().size(), Effects::particleLimit(0));
    EXPECT_LT(Effects::particleLimit(0), Effects::particleLimit(2));
}

} // namespace
