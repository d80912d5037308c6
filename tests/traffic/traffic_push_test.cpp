// The player car against a traffic car's tail: a car stopped in its lane, or waiting at a
// junction, drives on as soon as its way ahead is free, the player parked or pushing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "traffic_fixture.h"

using namespace traffic_test;

namespace {

constexpr float kCarHalf = 2.15f, kPlayerHalf = 2.3f;

// Parks the player against the car's tail (its bumper 5 cm behind), facing the same way.
void parkAgainstTail(TrafficScene& scene, const Object& car) {
    const Vec3 fwd = flatForward(car);
    scene.player->local().position = car.position() - fwd * (kCarHalf + kPlayerHalf + 0.05f);
    scene.player->local().rotation = lookRotation(fwd);
}

// The longest stretch, in seconds, that the car stood still (under 1 cm a frame) over the run.
struct Watch {
    float longestStill = 0.0f, still = 0.0f, travelled = 0.0f;
    Vec3 last;
    bool started = false;
    void frame(const Object& car) {
        const float d = started ? flatDist(car.position(), last) : 0.0f;
        if (started) {
            travelled += d;
            still = d < 0.01f ? still + 1.0f / 30.0f : 0.0f;
            longestStill = std::max(longestStill, still);
        }
        last = car.position();
        started = true;
    }
};

const LaneSpec kRing{circle({0, 0, 0}, 100.0f, 96, true), true, 50.0f};

// The one car on kRing, stopped in its lane behind the player standing in its way.
Object* carStoppedBehindThePlayer(TrafficScene& scene) {
    scene.seconds(4);
    auto cars = scene.cars();
    if (cars.size() != 1u) return nullptr;
    Object* car = cars.begin()->second;
    // On the ring (radius 100, driven towards growing angles), 30 m ahead of the car.
    const float a = std::atan2(car->position().z, car->position().x) + 0.30f;
    scene.player->local().position = {100.0f * std::cos(a), 0, 100.0f * std::sin(a)};
    scene.player->local().rotation = lookRotation({-std::sin(a), 0, std::cos(a)});
    Watch stop;
    for (int f = 0; f < 30 * 6 && stop.still < 0.5f; ++f) {
        scene.frames(1);
        stop.frame(*car);
    }
    return stop.still >= 0.5f ? car : nullptr;
}

TEST(TrafficPush, ACarStoppedInItsLaneDrivesOnWithThePlayerAgainstItsTail) {
    // Once the car has stopped, the player parks against its tail instead: the way ahead is
    // free, so the car goes at once, whether the player stays parked or keeps pushing after it.
    for (const bool pushing : {false, true}) {
        SCOPED_TRACE(pushing ? "pushing" : "parked");
        TrafficScene scene({kRing}, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 1; });
        Object* car = carStoppedBehindThePlayer(scene);
        ASSERT_NE(car, nullptr) << "the car did not stop behind the player";
        parkAgainstTail(scene, *car);
        Watch watch;
        for (int f = 0; f < 30 * 12; ++f) {
            if (pushing && flatDist(car->position(), scene.player->position()) > kCarHalf + kPlayerHalf + 0.05f)
                parkAgainstTail(scene, *car);
            scene.frames(1);
            watch.frame(*car);
        }
        EXPECT_LE(watch.longestStill, 1.0f) << "the car stood still with its way free";
        EXPECT_GT(watch.travelled, 60.0f);
    }
}

TEST(TrafficPush, ACarWaitingAtAJunctionGoesWhenTheJunctionLetsItWithThePlayerAgainstItsTail) {
    // Two busy rings cross twice; the first car found standing before a crossing gets the
    // player parked against its tail, and goes as soon as the crossing lets it.
    const float crossZ = std::sqrt(80.0f * 80.0f - 60.0f * 60.0f);
    for (const bool pushing : {false, true}) {
        SCOPED_TRACE(pushing ? "pushing" : "parked");
        const std::vector<LaneSpec> lanes{{circle({-60, 0, 0}, 80.0f, 96, true), true, 50.0f},
                                          {circle({60, 0, 0}, 80.0f, 96, false), true, 50.0f}};
        TrafficScene scene(lanes, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 30; });
        scene.frames(1);
        Object* waiting = nullptr;
        auto last = scene.positions();
        for (int f = 0; f < 30 * 60 && !waiting; ++f) {
            scene.frames(1);
            for (auto& [name, o] : scene.cars()) {
                const Vec3 p = o->position();
                if (!last.count(name) || flatDist(p, last[name]) > 0.001f) continue;
                for (const float z : {crossZ, -crossZ}) {
                    const Vec3 crossing{0, 0, z};
                    const float d = flatDist(p, crossing);
                    // Standing short of the crossing, facing it, with room behind for the player.
                    if (d > 5.0f && d < 12.0f && dot(flatForward(*o), crossing - p) > 0.0f &&
                        flatDist(p, {0, 0, 0}) > 20.0f)
                        waiting = o;
                }
                if (waiting) break;
            }
            last = scene.positions();
        }
        ASSERT_NE(waiting, nullptr) << "no car waited at a crossing";
        parkAgainstTail(scene, *waiting);
        const Vec3 parkedAt = scene.player->position();
        Watch watch;
        for (int f = 0; f < 30 * 15 && waiting->isShown(); ++f) {
            // Pushing: the player keeps its nose on the car's tail as it goes.
            if (pushing && flatDist(waiting->position(), scene.player->position()) > kCarHalf + kPlayerHalf + 0.05f)
                parkAgainstTail(scene, *waiting);
            scene.frames(1);
            watch.frame(*waiting);
        }
        EXPECT_GT(flatDist(waiting->position(), parkedAt), 30.0f) << "the car stayed at the crossing";
        EXPECT_LE(watch.longestStill, 5.0f);
    }
}

} // namespace
