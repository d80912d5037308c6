// Both city maps as built scenes: size, lanes on the drawn roads in both directions with
// right-hand traffic, spawn point and road points on roads, buildings off the roads, the
// fall-safety ground, and traffic driving the map.
#include <gtest/gtest.h>

#include <set>

#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/city_map.h"
#include "traffic_fixture.h"

using namespace traffic_test;

namespace {

// A rotated rectangle on the ground, used for roads and buildings alike.
struct Box {
    Vec3 centre, half;
    Quat rotation;
    // Turns the point into the box's own axes and compares it with the half sizes there, so a
    // rotated road needs no special case. Height is ignored: a point above or below the box counts
    // as inside. `margin` widens the box on all four sides.
    bool contains(Vec3 p, float margin = 0.01f) const {
        const Vec3 l = rotate(inverse(rotation), p - centre);
        return std::fabs(l.x) <= half.x + margin && std::fabs(l.z) <= half.z + margin;
    }
};

struct LaneData {
    std::string name;
    LaneSpec spec;
};

// A map built into a scene, read back as the game would see it.
struct BuiltMap {
    // Declared first and so destroyed last: the pointers in `colliders` refer to objects of its
    // scene and are valid only while that scene is loaded.
    Engine engine{TrafficScene::quiet()};
    scenes::CityLayout layout;
    std::vector<Box> roads, buildings;
    std::vector<LaneData> lanes;
    int objects = 0;
    std::vector<Object*> colliders;

    explicit BuiltMap(int which) {
        // The lambda refers to the constructor's parameter, so the scene has to be loaded before
        // the constructor ends, as the next line does.
        engine.registerScene("Map", [&] { layout = scenes::buildCityMap(which); });
        engine.loadSceneNow("Map");
        // A std::function, because the lambda calls itself by name to go down the tree.
        std::function<void(Object&)> walk = [&](Object& o) {
            ++objects;
            if (o.getComponent<BoxCollider>()) colliders.push_back(&o);
            for (int i = 0; i < o.childCount(); ++i) walk(o.child(i));
        };
        for (Object* r : sceneRoots()) walk(*r);
        // A missing group leaves its list empty here; the minimum counts in the first test then
        // fail.
        Object* group = findByName("Roads");
        if (group)
            for (int i = 0; i < group->childCount(); ++i) {
                Object& o = group->child(i);
                // Direct children with a renderer count as roads. The drawn size is halved, so a
                // road 10 m wide gets a half size of 5.
                if (auto* r = o.getComponent<Renderer>()) roads.push_back({o.position(), r->size * 0.5f, o.rotation()});
            }
        if (Object* b = findByName("Buildings"))
            for (int i = 0; i < b->childCount(); ++i) {
                Object& o = b->child(i);
                if (auto* r = o.getComponent<Renderer>()) buildings.push_back({o.position(), r->size * 0.5f, o.rotation()});
            }
        std::vector<TrafficLane*> found;
        for (Object* r : sceneRoots()) r->getComponentsInChildren<TrafficLane>(found);
        // Copies the lanes into the form `samples` and `distanceToLane` take, under the object's
        // name for the failure messages.
        for (TrafficLane* l : found) lanes.push_back({l->object().name(), {l->points, l->closed, l->speedLimitKmh}});
    }
    bool onRoad(Vec3 p, float margin = 0.01f) const {
        for (const Box& b : roads)
            if (b.contains(p, margin)) return true;
        return false;
    }
};

// Points every `step` metres along a lane with the direction of travel there.
std::vector<std::pair<Vec3, Vec3>> samples(const LaneSpec& l, float step, float skipEnds = 0.0f) {
    std::vector<std::pair<Vec3, Vec3>> out;
    const size_t n = l.points.size();
    // A closed lane has one more segment, from the last point back to the first: four points give
    // 4 segments closed and 3 open. An open lane needs at least one point, as n - 1 would wrap at
    // zero.
    const size_t segs = l.closed ? n : n - 1;
    float total = 0;
    // The whole length is needed beforehand to know where the skipped stretch at the far end
    // begins.
    for (size_t i = 0; i < segs; ++i) total += length(l.points[(i + 1) % n] - l.points[i]);
    float at = 0;
    for (size_t i = 0; i < segs; ++i) {
        const Vec3 a = l.points[i], b = l.points[(i + 1) % n];
        const float len = length(b - a);
        const Vec3 d = normalized(b - a);
        // Carries the spacing over corners. With step 2 and 5 m already covered, fmod(5, 2) is 1,
        // so the first point lies 1 m into the segment, at 6 m. The outer fmod turns a full step
        // into 0, which puts a point on the start of the lane. A closed lane has no ends, so
        // `skipEnds` does not apply to it.
        for (float s = std::fmod(step - std::fmod(at, step), step); s < len; s += step)
            if (l.closed || (at + s >= skipEnds && at + s <= total - skipEnds)) out.push_back({a + d * s, d});
        at += len;
    }
    return out;
}

// Facing +z the right is +x: {0, 0, 1} gives {1, 0, 0}. The result is flat and has length 1.
Vec3 rightOf(Vec3 d) { return normalized(Vec3{d.z, 0, -d.x}); }

// The parameter is the map number that the tests hand to `BuiltMap`.
class CityMap : public ::testing::TestWithParam<int> {};

TEST_P(CityMap, BuildsAModestSceneWithLanesForEveryRoad) {
    BuiltMap m(GetParam());
    EXPECT_LE(m.objects, 1500);
    EXPECT_GE(m.roads.size(), 20u);
    EXPECT_GE(m.buildings.size(), 150u);
    EXPECT_GE(m.lanes.size(), 16u);
    for (const LaneData& l : m.lanes) {
        EXPECT_GE(l.spec.points.size(), 2u) << l.name;
        EXPECT_GT(l.spec.speedKmh, 0.0f) << l.name;
    }
    // Every building is solid.
    int solid = 0;
    if (Object* b = findByName("Buildings"))
        for (int i = 0; i < b->childCount(); ++i) solid += b->child(i).getComponent<BoxCollider>() != nullptr;
    // Compares the children with a collider to the children with a renderer, so a drawn building
    // without a collider shows up as a difference.
    EXPECT_EQ(solid, static_cast<int>(m.buildings.size()));
}

TEST_P(CityMap, EveryLaneLiesOnADrawnRoadWideEnoughForACar) {
    BuiltMap m(GetParam());
    int checked = 0;
    for (const LaneData& l : m.lanes)
        for (auto& [p, d] : samples(l.spec, 2.0f)) {
            // The middle of the lane and 1 m to either side, so a strip 2 m wide has to be on some
            // road. Any road will do, which lets a lane cross from one to the next.
            for (float side : {-1.0f, 0.0f, 1.0f}) {
                const Vec3 q = p + rightOf(d) * (side * 1.0f);
                ASSERT_TRUE(m.onRoad(q)) << l.name << " leaves the road at " << q.x << " " << q.z;
            }
            ++checked;
        }
    // Keeps the test from passing with too few lanes: 2000 points 2 m apart are about 4 km.
    EXPECT_GT(checked, 2000);
}

TEST_P(CityMap, OncomingTrafficPassesOnTheLeftOfEveryLane) {
    BuiltMap m(GetParam());
    for (size_t li = 0; li < m.lanes.size(); ++li) {
        const LaneData& l = m.lanes[li];
        // Leaves out 25 m at both ends of an open lane.
        for (auto& [p, d] : samples(l.spec, 20.0f, 25.0f)) {
            // For a lane along +z, a closest point 4 m towards -x gives the dot product -4 with
            // the right-hand direction, so it counts as left. Both flags can become true when
            // several lanes are near.
            bool oncomingLeft = false, oncomingRight = false;
            for (size_t lj = 0; lj < m.lanes.size(); ++lj) {
                if (lj == li) continue;
                Vec3 dir;
                const float dist = distanceToLane(m.lanes[lj].spec, p, &dir);
                // Counts lanes within 8 m that run the opposite way to within about 26 degrees, so
                // crossing roads and lanes in the same direction drop out.
                if (dist > 8.0f || dot(dir, d) > -0.9f) continue;
                // The closest point of that lane: on which side of us?
                const std::vector<Vec3>& q = m.lanes[lj].spec.points;
                Vec3 best = q[0];
                float bestD = 1e30f;
                const size_t n = q.size();
                // An open lane stops one point earlier; a closed one also tries the segment back
                // to its first point.
                for (size_t i = 0; i + (m.lanes[lj].spec.closed ? 0 : 1) < n; ++i) {
                    const Vec3 a = q[i], b = q[(i + 1) % n], ab = b - a;
                    // The share of the segment at which the closest point lies, held between 0 and
                    // 1 in the next line: 13 m along a 10 m segment gives 1.3, hence 1, its end.
                    // Two equal points in a row would divide by zero.
                    float t = dot(p - a, ab) / dot(ab, ab);
                    t = t < 0 ? 0 : (t > 1 ? 1 : t);
                    const Vec3 c = a + ab * t;
                    if (length(c - p) < bestD) {
                        bestD = length(c - p);
                        best = c;
                    }
                }
                (dot(best - p, rightOf(d)) < 0 ? oncomingLeft : oncomingRight) = true;
            }
            EXPECT_TRUE(oncomingLeft) << l.name << " has no oncoming lane at " << p.x << " " << p.z;
            EXPECT_FALSE(oncomingRight) << l.name << " has oncoming traffic on its right at " << p.x << " " << p.z;
        }
    }
}

TEST_P(CityMap, SpawnPointAndRoadPointsLieOnRoadsSpreadOverTheMap) {
    BuiltMap m(GetParam());
    const Vec3 spawn = m.layout.spawnPoint;
    EXPECT_TRUE(m.onRoad(spawn));
    // On a lane, facing along it.
    bool onLane = false;
    for (const LaneData& l : m.lanes) {
        Vec3 dir;
        // Within 0.3 m of the lane's line and turned at most about 11 degrees from it.
        if (distanceToLane(l.spec, spawn, &dir) < 0.3f && dot(dir, rotate(m.layout.spawnRotation, {0, 0, 1})) > 0.98f)
            onLane = true;
    }
    EXPECT_TRUE(onLane);
    const auto& pts = m.layout.roadPoints;
    // Fatal, because the last loop reads the first ten points by index.
    ASSERT_GE(pts.size(), 40u);
    std::set<std::pair<int, int>> distinct;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const Vec3& p : pts) {
        EXPECT_TRUE(m.onRoad(p)) << p.x << " " << p.z;
        // Rounded to whole metres, so two points that land on the same metre count as one and make
        // the set smaller than the list.
        distinct.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))});
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_EQ(distinct.size(), pts.size());
    EXPECT_GT(maxX - minX, 450.0f);
    EXPECT_GT(maxZ - minZ, 450.0f);
    // Any first ten are far apart.
    for (size_t i = 0; i < 10; ++i)
        for (size_t j = i + 1; j < 10; ++j) EXPECT_GT(flatDist(pts[i], pts[j]), 100.0f) << i << " " << j;
}

TEST_P(CityMap, BuildingsStandOffTheLanesAndSafetyGroundLiesUnderTheMap) {
    BuiltMap m(GetParam());
    for (const LaneData& l : m.lanes)
        for (auto& [p, d] : samples(l.spec, 3.0f))
            for (const Box& b : m.buildings) ASSERT_FALSE(b.contains(p, 2.0f)) << l.name << " runs by a building too close";
    // A solid ground at y = 0 and a wide one far below.
    bool ground = false, safety = false;
    for (Object* o : m.colliders) {
        const BoxCollider& c = *o->getComponent<BoxCollider>();
        // Height of the upper face: a box centred at -0.5 with height 1 has its top at 0.
        const float top = o->position().y + c.center.y + 0.5f * c.size.y;
        // A trigger lets things fall through, so it cannot serve as ground.
        if (c.isTrigger) continue;
        if (std::fabs(top) < 0.01f && c.size.x > 800 && c.size.z > 800) ground = true;
        if (top < -20.0f && c.size.x > 2000 && c.size.z > 2000) safety = true;
    }
    EXPECT_TRUE(ground);
    EXPECT_TRUE(safety);
}

TEST_P(CityMap, TrafficDrivesTheMapsLanesAroundThePlayer) {
    BuiltMap m(GetParam());
    Object& player = createObject("PlayerCar");
    player.setTag("Player");
    // Placed before the first frame, so the spawner starts with the player on the map's road.
    player.local().position = m.layout.spawnPoint;
    player.local().rotation = m.layout.spawnRotation;
    auto& spawner = createObject("Traffic", &player).addComponent<TrafficSpawner>();
    m.engine.runFrame();
    // One frame is enough to fill the streets with 20 cars.
    EXPECT_EQ(spawner.liveCars(), 20);
    // Drive the player along its lane for half a minute at 40 km/h.
    const Vec3 fwd = rotate(m.layout.spawnRotation, {0, 0, 1});
    for (int f = 0; f < 900; ++f) {
        // 11 m/s is about 40 km/h, and 900 frames at 30 a second make 30 seconds, so the player
        // ends about 330 m down the road. Its position is set directly, without driving physics.
        player.local().position = m.layout.spawnPoint + fwd * (11.0f * static_cast<float>(f) / 30.0f);
        m.engine.runFrame();
    }
    // Two fewer than at the start are allowed, as cars may be between removal and replacement
    // while the player moves.
    EXPECT_GE(spawner.liveCars(), 18);
    for (Object* car : findAllWithTag("Traffic")) {
        EXPECT_TRUE(m.onRoad(car->position(), 0.5f)) << car->name() << " off the road";
        // Cars left behind have to be removed: a spawn radius of 100 would allow 121 m.
        EXPECT_LE(flatDist(car->position(), player.position()), spawner.spawnRadius * 1.2f + 1.0f);
    }
}

TEST_P(CityMap, TrafficCarsNeverOverlapAtTheMapsJunctions) {
    // The player stands at its spawn point on a lane for two minutes: cars cross, merge onto
    // the ring roads, queue and go round it; no two ever overlap, none overlaps the player.
    BuiltMap m(GetParam());
    Object& player = createObject("PlayerCar");
    player.setTag("Player");
    player.local().position = m.layout.spawnPoint;
    player.local().rotation = m.layout.spawnRotation;
    createObject("Traffic", &player).addComponent<TrafficSpawner>();
    // The player stands still, so its body is computed once, outside the loop.
    const Body you{m.layout.spawnPoint, flatForward(player), 2.3f, 1.0f};
    float worst = 0.0f, worstPlayer = 0.0f;
    std::string pair;
    // 3600 frames, two minutes at 30 a second.
    for (int f = 0; f < 30 * 120; ++f) {
        m.engine.runFrame();
        std::vector<std::pair<std::string, Body>> bodies;
        // Collected anew in each frame, because the set of cars can change as well as their
        // places.
        for (Object* car : findAllWithTag("Traffic"))
            bodies.push_back({car->name(), {car->position(), flatForward(*car), 2.15f, 0.9f}});
        for (size_t a = 0; a < bodies.size(); ++a) {
            worstPlayer = std::max(worstPlayer, overlap(bodies[a].second, you));
            // Starts behind `a`, so a pair is measured once and no car against itself: 20 cars
            // make 190 pairs.
            for (size_t b = a + 1; b < bodies.size(); ++b) {
                const float d = overlap(bodies[a].second, bodies[b].second);
                // Keeps the deepest overlap with its names and frame, so a failure gives one
                // message for the whole run.
                if (d > worst) {
                    worst = d;
                    pair = bodies[a].first + " and " + bodies[b].first + " at frame " + std::to_string(f);
                }
            }
        }
    }
    EXPECT_LE(worst, 0.0f) << pair;
    EXPECT_LE(worstPlayer, 0.0f);
}

TEST(CityMaps, AreTwoDifferentNetworksAndRebuildTheSame) {
    // Each map is built in its own block, so one engine is gone before the next is created; the
    // points are copied out beforehand.
    std::vector<Vec3> first1, first2, again1;
    {
        BuiltMap a(1);
        first1 = a.layout.roadPoints;
    }
    {
        BuiltMap b(2);
        first2 = b.layout.roadPoints;
    }
    {
        BuiltMap c(1);
        again1 = c.layout.roadPoints;
    }
    // Exact equality: building the same map twice must give the same points in the same order.
    EXPECT_EQ(first1, again1);
    EXPECT_NE(first1, first2);
}

// Runs the tests above for both maps; in their names /0 stands for map 1 and /1 for map 2.
INSTANTIATE_TEST_SUITE_P(Maps, CityMap, ::testing::Values(1, 2));

} // namespace
