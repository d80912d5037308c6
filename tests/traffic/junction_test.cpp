// Traffic at a crossing of two two-way roads with the player: waiting at the crossing, and
// standing in the middle of it. Crossing cars take turns and never overlap, never stand in
// the crossing, and no car stays held up by the player for more than 5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "traffic_fixture.h"

using namespace traffic_test;

namespace {

constexpr float kCarHalfLength = 2.15f, kCarHalfWidth = 0.9f;
constexpr float kPlayerHalfLength = 2.3f, kPlayerHalfWidth = 1.0f;
constexpr float kFrame = 1.0f / 30.0f;

// Two roads crossing at the origin, one lane each way, right-hand traffic, 250 m each side.
std::vector<LaneSpec> crossing() {
    const float r = 250.0f, o = 1.75f;
    return {{{{-r, 0, -o}, {r, 0, -o}}, false, 50.0f},    // eastbound
            {{{r, 0, o}, {-r, 0, o}}, false, 50.0f},      // westbound
            {{{o, 0, -r}, {o, 0, r}}, false, 50.0f},      // northbound
            {{{-o, 0, r}, {-o, 0, -r}}, false, 50.0f}};   // southbound
}

// The player is in the car's way: ahead of its front within 6 m (no other car fits between),
// across its width.
bool heldUpBy(const Body& car, const Body& player) {
    const Vec3 right{car.forward.z, 0, -car.forward.x};
    const Vec3 d{player.centre.x - car.centre.x, 0, player.centre.z - car.centre.z};
    const float ca = std::fabs(dot(player.forward, car.forward)), sa = std::fabs(dot(player.forward, right));
    const float along = dot(d, car.forward) - (ca * player.halfLength + sa * player.halfWidth);
    const float side = std::fabs(dot(d, right)) - (sa * player.halfLength + ca * player.halfWidth);
    return along > car.halfLength - 1.0f && along < car.halfLength + 6.0f && side < car.halfWidth + 0.3f;
}

struct Watch {
    float worstCarOverlap = 0.0f, worstPlayerOverlap = 0.0f;
    std::string worstPair;
    float longestHeldUp = 0.0f;      // seconds a car stood still with the player in its way
    std::string heldUpCar;
    float longestStandInside = 0.0f; // seconds a car stood still in the crossing, not for the player
    std::set<std::string> crossedEastWest, crossedNorthSouth;
};

// Runs the scene for the given seconds, watching every car every frame.
Watch watch(TrafficScene& scene, float seconds, float crossingHalf) {
    Watch w;
    std::map<std::string, Vec3> last;
    std::map<std::string, float> heldUp, standing;
    const Body player{scene.player->position(), flatForward(*scene.player), kPlayerHalfLength, kPlayerHalfWidth};
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int f = 0; f < frames; ++f) {
        scene.frames(1);
        std::vector<std::pair<std::string, Body>> bodies;
        std::map<std::string, Vec3> now;
        for (auto& [name, o] : scene.cars()) {
            bodies.push_back({name, {o->position(), flatForward(*o), kCarHalfLength, kCarHalfWidth}});
            now[name] = o->position();
        }
        for (size_t a = 0; a < bodies.size(); ++a) {
            const float p = overlap(bodies[a].second, player);
            w.worstPlayerOverlap = std::max(w.worstPlayerOverlap, p);
            for (size_t b = a + 1; b < bodies.size(); ++b) {
                const float d = overlap(bodies[a].second, bodies[b].second);
                if (d > w.worstCarOverlap) {
                    w.worstCarOverlap = d;
                    w.worstPair = bodies[a].first + " and " + bodies[b].first + " at frame " + std::to_string(f);
                }
            }
        }
        for (auto& [name, body] : bodies) {
            const Vec3 p = body.centre;
            if (auto it = last.find(name); it != last.end()) {
                const bool still = flatDist(p, it->second) < 0.2f * kFrame;
                const bool held = still && heldUpBy(body, player);
                heldUp[name] = held ? heldUp[name] + kFrame : 0.0f;
                if (heldUp[name] > w.longestHeldUp) {
                    w.longestHeldUp = heldUp[name];
                    w.heldUpCar = name + " until frame " + std::to_string(f);
                }
                const bool inside = std::fabs(p.x) < crossingHalf && std::fabs(p.z) < crossingHalf;
                standing[name] = still && inside && !held ? standing[name] + kFrame : 0.0f;
                w.longestStandInside = std::max(w.longestStandInside, standing[name]);
                // Through the middle of the crossing, one way or the other.
                const Vec3 q = it->second;
                if ((q.x < 0) != (p.x < 0) && std::fabs(p.z) < 6.0f) w.crossedEastWest.insert(name);
                if ((q.z < 0) != (p.z < 0) && std::fabs(p.x) < 6.0f) w.crossedNorthSouth.insert(name);
            }
        }
        last = now;
    }
    return w;
}

TEST(Junction, CrossingTrafficTakesTurnsWhileThePlayerWaitsAtTheCrossing) {
    // The player waits on the northbound lane short of the crossing.
    TrafficScene scene(crossing(), {1.75f, 0, -12.0f}, {0, 0, 1}, [](TrafficSpawner& s) { s.maxCars = 16; });
    const Watch w = watch(scene, 120.0f, 4.0f);
    EXPECT_LE(w.worstCarOverlap, 0.0f) << w.worstPair;
    EXPECT_LE(w.worstPlayerOverlap, 0.0f);
    EXPECT_LE(w.longestHeldUp, 5.0f) << w.heldUpCar;
    EXPECT_LE(w.longestStandInside, 0.0f) << "a car stopped inside the crossing";
    // Both roads keep flowing across.
    EXPECT_GE(w.crossedEastWest.size(), 10u);
    EXPECT_GE(w.crossedNorthSouth.size(), 10u);
}

struct Blocking {
    const char* what;
    Vec3 at, facing;
};

class PlayerInTheCrossing : public ::testing::TestWithParam<Blocking> {};

TEST_P(PlayerInTheCrossing, CarsGoRoundOrBackOffWithinFiveSecondsAndNeverOverlap) {
    const Blocking b = GetParam();
    TrafficScene scene(crossing(), b.at, b.facing, [](TrafficSpawner& s) { s.maxCars = 16; });
    const Watch w = watch(scene, 120.0f, 4.0f);
    EXPECT_LE(w.worstCarOverlap, 0.0f) << w.worstPair;
    EXPECT_LE(w.worstPlayerOverlap, 0.0f);
    EXPECT_LE(w.longestHeldUp, 5.0f) << w.heldUpCar;
    // Traffic still gets across, round the player.
    EXPECT_GE(w.crossedEastWest.size() + w.crossedNorthSouth.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Places, PlayerInTheCrossing,
                         ::testing::Values(Blocking{"Middle", {0, 0, 0}, {1, 0, 0}},
                                           Blocking{"AcrossTheEastboundLane", {0.5f, 0, -1.75f}, {0, 0, 1}},
                                           Blocking{"Askew", {-1.0f, 0, 1.0f}, {1, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
