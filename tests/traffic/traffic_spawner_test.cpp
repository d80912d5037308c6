// The traffic spawner in small scenes: how many cars and where, lane keeping, queueing
// behind a stopped car, removal, switching off, lanes that end, and repeatability.
#include <gtest/gtest.h>

#include <set>

#include "traffic_fixture.h"

using namespace traffic_test;

namespace {

constexpr float kCarHalf = 2.15f, kPlayerHalf = 2.3f;

// Two concentric rings driven in opposite directions round the player at the centre.
std::vector<LaneSpec> twoRings(float radius, float speedKmh = 50.0f) {
    return {{circle({0, 0, 0}, radius, 96, true), true, speedKmh},
            {circle({0, 0, 0}, radius + 3.5f, 96, false), true, speedKmh}};
}

struct CountCase {
    int maxCars;
    float radius, minDistance;
    int expected;   // the lanes hold room for at least this many
};

class SpawnCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SpawnCount, FillsUpToTheCapBetweenTheDistancesAheadAndBehind) {
    const CountCase c = GetParam();
    // Rings from 60 to 160 m round a player standing off-centre: lane inside and outside the band.
    std::vector<LaneSpec> lanes;
    for (float r : {40.0f, 90.0f, 140.0f, 200.0f}) lanes.push_back({circle({0, 0, 0}, r, 96), true, 50.0f});
    TrafficScene scene(lanes, {10, 0, 0}, {0, 0, 1}, [&](TrafficSpawner& s) {
        s.maxCars = c.maxCars;
        s.spawnRadius = c.radius;
        s.minSpawnDistance = c.minDistance;
    });
    scene.frames(1);
    EXPECT_EQ(scene.spawner->liveCars(), c.expected);
    const auto pos = scene.positions();
    EXPECT_EQ(static_cast<int>(pos.size()), c.expected);
    int ahead = 0, behind = 0;
    for (auto& [name, p] : pos) {
        const float d = flatDist(p, {10, 0, 0});
        EXPECT_GE(d, c.minDistance - 1.0f) << name;   // one frame of driving since the spawn
        EXPECT_LE(d, c.radius + 1.0f) << name;
        (p.z > 0 ? ahead : behind) += 1;
    }
    if (c.expected >= 4) {
        EXPECT_GE(ahead, c.expected / 4);
        EXPECT_GE(behind, c.expected / 4);
    }
    // The count holds while driving.
    scene.seconds(5);
    EXPECT_EQ(scene.spawner->liveCars(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Caps, SpawnCount,
                         ::testing::Values(CountCase{20, 180, 60, 20}, CountCase{5, 180, 60, 5},
                                           CountCase{12, 120, 60, 12}, CountCase{0, 180, 60, 0},
                                           // a radius inside the minimum distance leaves nowhere to spawn
                                           CountCase{20, 50, 60, 0}));

TEST(TrafficSpawner, ALaneTooShortForTheCapGetsOnlyWhatFitsWithGaps) {
    // One straight lane of 200 m on either side of the band: a car needs 20 m of free lane.
    LaneSpec lane{{{-150, 0, 100}, {150, 0, 100}}, false, 50.0f};
    TrafficScene scene({lane}, {0, 0, 0}, {0, 0, 1});
    scene.frames(1);
    EXPECT_GT(scene.spawner->liveCars(), 0);
    EXPECT_LT(scene.spawner->liveCars(), 20);
    const auto pos = scene.positions();
    for (auto& [a, pa] : pos)
        for (auto& [b, pb] : pos)
            if (a != b) {
                EXPECT_GE(flatDist(pa, pb), 9.0f) << a << " " << b;
            }
}

TEST(TrafficSpawner, CarsKeepTheirLaneHeadingAndReachTheSpeedLimit) {
    const auto lanes = twoRings(100.0f, 54.0f);   // 15 m/s
    TrafficScene scene(lanes, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 8; });
    scene.frames(1);
    std::map<std::string, int> laneOf;
    for (auto& [name, o] : scene.cars()) {
        const float d0 = distanceToLane(lanes[0], o->position()), d1 = distanceToLane(lanes[1], o->position());
        laneOf[name] = d0 < d1 ? 0 : 1;
    }
    ASSERT_EQ(laneOf.size(), 8u);
    std::map<std::string, Vec3> before;
    for (int f = 0; f < 600; ++f) {
        if (f == 570) before = scene.positions();
        scene.frames(1);
        for (auto& [name, o] : scene.cars()) {
            ASSERT_TRUE(laneOf.count(name)) << "no car leaves or joins on rings inside the band";
            Vec3 dir;
            const float d = distanceToLane(lanes[static_cast<size_t>(laneOf[name])], o->position(), &dir);
            ASSERT_LT(d, 0.05f) << name << " left its lane at frame " << f;
            ASSERT_GT(dot(o->forward(), dir), 0.97f) << name << " faces off its lane";
        }
    }
    // Over the last second no car went faster than the limit, and every car with free road
    // ahead (no car within 100 m in front on its ring) drove it: 15 m.
    const auto now = scene.positions();
    int free = 0;
    for (auto& [name, p] : now) {
        const float moved = flatDist(p, before[name]);
        EXPECT_LE(moved, 15.0f * 1.02f) << name;
        const int ring = laneOf[name];
        const float sign = ring == 0 ? 1.0f : -1.0f;   // ring 0 turns towards +angle
        bool blocked = false;
        for (auto& [other, q] : now) {
            if (other == name || laneOf[other] != ring) continue;
            float da = sign * (std::atan2(q.z, q.x) - std::atan2(p.z, p.x));
            while (da < 0) da += 2 * kPi;
            while (da >= 2 * kPi) da -= 2 * kPi;
            if (da * (100.0f + 3.5f * ring) < 100.0f) blocked = true;
        }
        if (blocked) continue;
        ++free;
        EXPECT_NEAR(moved, 15.0f, 0.3f) << name;
    }
    EXPECT_GT(free, 0);
}

TEST(TrafficSpawner, CarsQueueBehindTheStoppedPlayerThenGoRoundItWithoutTouching) {
    // The player stands on the ring, facing along it: the cars that come up queue behind it,
    // one behind the other, and after a few seconds each goes round it and on.
    const LaneSpec ring{circle({0, 0, 0}, 100.0f, 96, true), true, 60.0f};
    const Vec3 at{100, 0, 0};
    TrafficScene scene({ring}, at, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 8; });
    const Body player{at, {0, 0, 1}, kPlayerHalf, 1.0f};
    float worstOverlap = -1e9f, worstQueueOverlap = -1e9f;
    int longestQueue = 0;
    std::map<std::string, int> passes;   // times each car went by the player
    std::map<std::string, float> lastAngle;
    for (int f = 0; f < 30 * 90; ++f) {
        scene.frames(1);
        std::vector<Body> bodies;
        int queued = 0;
        for (auto& [name, o] : scene.cars()) {
            const Body b{o->position(), flatForward(*o), kCarHalf, 0.9f};
            worstOverlap = std::max(worstOverlap, overlap(b, player));
            for (const Body& other : bodies) worstQueueOverlap = std::max(worstQueueOverlap, overlap(b, other));
            bodies.push_back(b);
            const float a = std::atan2(b.centre.z, b.centre.x);   // the player sits at angle 0
            if (lastAngle.count(name) && lastAngle[name] < 0.0f && a >= 0.0f && a < 0.5f) ++passes[name];
            lastAngle[name] = a;
            if (a < 0.0f && a > -0.25f) ++queued;   // within 25 m behind the player
        }
        longestQueue = std::max(longestQueue, queued);
    }
    EXPECT_LE(worstOverlap, 0.0f) << "a car reached into the player car";
    EXPECT_LE(worstQueueOverlap, 0.0f) << "two cars overlapped";
    EXPECT_GE(longestQueue, 2) << "the cars did not queue behind the player";
    ASSERT_EQ(scene.spawner->liveCars(), 8);
    for (auto& [name, o] : scene.cars()) EXPECT_GE(passes[name], 1) << name << " never got past the player";
}

TEST(TrafficSpawner, APlayerCuttingInCloserThanBrakingAllowsIsNotDrivenInto) {
    const LaneSpec ring{circle({0, 0, 0}, 100.0f, 96, true), true, 60.0f};
    TrafficScene scene({ring}, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 1; });
    scene.seconds(6);   // up to speed
    auto cars = scene.cars();
    ASSERT_EQ(cars.size(), 1u);
    Object* car = cars.begin()->second;
    // Three metres in front of its bumper, at 60 km/h: no brake stops a car in that.
    const Vec3 fwd = car->forward();
    const Vec3 at = car->position() + fwd * (kCarHalf + kPlayerHalf + 3.0f);
    scene.player->local().position = at;
    scene.player->local().rotation = lookRotation(fwd);
    float nearest = 1e9f;
    for (int f = 0; f < 60; ++f) {
        scene.frames(1);
        nearest = std::min(nearest, flatDist(car->position(), at));
    }
    EXPECT_GE(nearest, kCarHalf + kPlayerHalf + 0.2f);
}

TEST(TrafficSpawner, CarsFartherThanTheRemovalRadiusGoAndNewOnesComeRoundThePlayer) {
    const auto lanes = twoRings(100.0f);
    TrafficScene scene(lanes, {0, 0, 0}, {0, 0, 1});
    scene.frames(2);
    const float removeAt = scene.spawner->spawnRadius * 1.2f;
    // Step the player away; at each step cars past the removal radius are gone after a frame.
    for (float x : {60.0f, 120.0f, 200.0f, 320.0f, 1000.0f}) {
        const Vec3 at{x, 0, 0};
        scene.player->local().position = at;
        const auto before = scene.positions();
        scene.frames(1);
        const auto after = scene.positions();
        for (auto& [name, p] : before) {
            const float d = flatDist(p, at);
            if (d > removeAt + 1.0f) {
                EXPECT_FALSE(after.count(name)) << name << " at " << d << " m stayed";
            }
            if (d < removeAt - 1.0f) {
                EXPECT_TRUE(after.count(name)) << name << " at " << d << " m went";
            }
        }
        for (auto& [name, p] : after)
            if (!before.count(name)) {
                EXPECT_GE(flatDist(p, at), scene.spawner->minSpawnDistance - 1.0f);
                EXPECT_LE(flatDist(p, at), scene.spawner->spawnRadius + 1.0f);
            }
    }
    EXPECT_EQ(scene.spawner->liveCars(), 0) << "no lane within reach of x = 1000";
}

enum class SwitchOff { SpawnerObject, PlayerObject, Component, DestroyPlayer };

class Deactivation : public ::testing::TestWithParam<SwitchOff> {};

TEST_P(Deactivation, RemovesEveryCar) {
    TrafficScene scene(twoRings(100.0f), {0, 0, 0}, {0, 0, 1});
    scene.seconds(1);
    ASSERT_EQ(scene.spawner->liveCars(), 20);
    switch (GetParam()) {
    case SwitchOff::SpawnerObject: scene.spawner->object().setActive(false); break;
    case SwitchOff::PlayerObject: scene.player->setActive(false); break;
    case SwitchOff::Component: scene.spawner->setEnabled(false); break;
    case SwitchOff::DestroyPlayer: destroy(*scene.player); break;
    }
    if (GetParam() != SwitchOff::DestroyPlayer) {
        EXPECT_EQ(scene.spawner->liveCars(), 0);
    }
    scene.frames(2);
    EXPECT_TRUE(scene.cars().empty());
    if (GetParam() == SwitchOff::SpawnerObject) {
        // Switched on again it brings traffic back.
        scene.spawner->object().setActive(true);
        scene.frames(2);
        EXPECT_EQ(scene.spawner->liveCars(), 20);
        EXPECT_EQ(scene.cars().size(), 20u);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Deactivation,
                         ::testing::Values(SwitchOff::SpawnerObject, SwitchOff::PlayerObject, SwitchOff::Component,
                                           SwitchOff::DestroyPlayer));

TEST(TrafficSpawner, AtTheEndOfAnOpenLaneCarsJoinTheRoadItMeetsOrLeave) {
    // A straight street ends on a ring (joins it); another ends in the open (its cars go).
    const LaneSpec ring{circle({0, 0, 0}, 100.0f, 96, true), true, 50.0f};
    const LaneSpec street{{{-60, 0, -100}, {-40, 0, -80}, {0, 0, -60}, {60, 0, -80}, {100, 0, 0}}, false, 50.0f};
    const LaneSpec deadEnd{{{-150, 0, 0}, {-110, 0, 30}, {-40, 0, 40}, {-30, 0, 40}}, false, 50.0f};
    TrafficScene scene({ring, street, deadEnd}, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 10; });
    scene.frames(1);
    std::set<std::string> onStreet, onDeadEnd;
    for (auto& [name, o] : scene.cars()) {
        if (distanceToLane(street, o->position()) < 0.05f) onStreet.insert(name);
        if (distanceToLane(deadEnd, o->position()) < 0.05f) onDeadEnd.insert(name);
    }
    ASSERT_FALSE(onStreet.empty());
    ASSERT_FALSE(onDeadEnd.empty());
    scene.seconds(30);   // long enough to drive either open lane to its end
    const auto now = scene.cars();
    for (const std::string& name : onDeadEnd) EXPECT_FALSE(now.count(name)) << name << " stayed past the dead end";
    int joined = 0;
    for (const std::string& name : onStreet)
        if (auto it = now.find(name); it != now.end()) {
            EXPECT_LT(distanceToLane(ring, it->second->position()), 0.05f) << name << " is not on the ring";
            ++joined;
        }
    EXPECT_GT(joined, 0);
    int most = 0;   // cars that left are replaced
    for (int f = 0; f < 30; ++f, scene.frames(1)) most = std::max(most, scene.spawner->liveCars());
    EXPECT_EQ(most, 10);
}

TEST(TrafficSpawner, CarsOnCrossingRingsWaitForEachOtherButNeverForGood) {
    // Two busy rings cross twice: cars reach the crossings together and must not wait there
    // for each other for good.
    const std::vector<LaneSpec> lanes{{circle({-60, 0, 0}, 80.0f, 96, true), true, 50.0f},
                                      {circle({60, 0, 0}, 80.0f, 96, false), true, 50.0f}};
    TrafficScene scene(lanes, {0, 0, 0}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 30; });
    scene.frames(1);
    std::map<std::string, float> travelled;
    auto last = scene.positions();
    for (int f = 0; f < 30 * 90; ++f) {
        scene.frames(1);
        for (auto& [name, p] : scene.positions())
            if (last.count(name)) travelled[name] += flatDist(p, last[name]);
        last = scene.positions();
    }
    ASSERT_EQ(scene.spawner->liveCars(), 30);
    for (auto& [name, d] : travelled) EXPECT_GT(d, 300.0f) << name << " got stuck at the crossing";
}

// The spawner's scene, a scripted player drive and a hash of every car's place at the end.
std::uint64_t scriptedRunHash() {
    const auto lanes = twoRings(100.0f);
    TrafficScene scene(lanes, {100, 0, 0}, {0, 0, 1});
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int f = 0; f < 600; ++f) {
        const float a = 0.002f * static_cast<float>(f);
        scene.player->local().position = {100 * std::cos(a), 0, 100 * std::sin(a)};
        scene.frames(1);
    }
    for (auto& [name, p] : scene.positions()) {
        mix(name.data(), name.size());
        mix(&p, sizeof p);
    }
    return h;
}

TEST(TrafficSpawner, TheSameSceneAndDriveGiveTheSameTrafficBitForBit) {
    const std::uint64_t first = scriptedRunHash();
    EXPECT_EQ(scriptedRunHash(), first);
}

} // namespace
