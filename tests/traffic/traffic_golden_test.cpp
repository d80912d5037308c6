// Traffic is the same on every run and every machine: scripted scenes and player drives, a
// hash of every AI car's pose in every frame, against the hash this code gave when it was
// recorded. A change that moves any car by one bit in any frame changes the hash; a change
// meant to alter the traffic records the new hashes and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "scenes/city_map.h"
#include "traffic/traffic_sim.h"
#include "traffic_fixture.h"

using namespace traffic_test;

namespace {

// FNV-1a over the poses, frame by frame.
struct PoseHash {
    std::uint64_t h = 1469598103934665603ull;
    void mix(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void pose(long id, Vec3 position, Quat rotation) {
        mix(&id, sizeof id);
        const float f[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
        mix(f, sizeof f);
    }
    // Every AI car of the scene by its number ("TrafficCar12" is 12), lowest first.
    void frame() {
        std::vector<std::pair<long, Object*>> cars;
        for (Object* o : findAllWithTag("Traffic")) cars.push_back({std::stol(o->name().substr(10)), o});
        std::sort(cars.begin(), cars.end());
        const long count = static_cast<long>(cars.size());
        mix(&count, sizeof count);
        for (auto& [id, o] : cars) pose(id, o->local().position, o->local().rotation);
    }
};

// Where the scripted player is at a frame: stands, drives, stands again.
struct Leg {
    int frames = 0;
    Vec3 from, to;   // straight from one point to the other over the leg's frames
};
Vec3 playerAt(const std::vector<Leg>& legs, int frame, Vec3* facing) {
    for (const Leg& l : legs) {
        if (frame < l.frames) {
            const Vec3 d = l.to - l.from;
            if (length(d) > 1e-3f) *facing = normalized(d);
            return l.from + d * (static_cast<float>(frame) / static_cast<float>(l.frames));
        }
        frame -= l.frames;
        if (length(l.to - l.from) > 1e-3f) *facing = normalized(l.to - l.from);
    }
    return legs.back().to;
}

struct Drive {
    const char* name;
    std::function<std::vector<Leg>()> build;   // the scene's lanes and props, no player; the player's course
    std::function<void(Object& player, TrafficSpawner&)> configure;
    std::uint64_t expected;
};

// The scripted player's pose frame by frame, as the drive sets it on its object.
struct Course {
    std::vector<Leg> legs;
    Vec3 position;
    Quat rotation;
    explicit Course(std::vector<Leg> l) : legs(std::move(l)) {
        Vec3 facing{0, 0, 1};
        position = playerAt(legs, 0, &facing);
        rotation = lookRotation(facing);
    }
    int frames() const {
        int n = 0;
        for (const Leg& l : legs) n += l.frames;
        return n;
    }
    void at(int frame) {
        Vec3 facing = rotate(rotation, {0, 0, 1});
        position = playerAt(legs, frame, &facing);
        rotation = lookRotation(facing);
    }
};

std::uint64_t run(const Drive& d) {
    Engine engine{TrafficScene::quiet()};
    Object* player = nullptr;
    std::optional<Course> course;
    engine.registerScene("Golden", [&] {
        course.emplace(d.build());
        player = &createObject("PlayerCar");
        player->setTag("Player");
        player->local().position = course->position;
        player->local().rotation = course->rotation;
        Object& holder = createObject("Traffic", player);
        auto& spawner = holder.addComponent<TrafficSpawner>();
        if (d.configure) d.configure(*player, spawner);
    });
    engine.loadSceneNow("Golden");
    PoseHash hash;
    for (int f = 0; f < course->frames(); ++f) {
        course->at(f);
        player->local().position = course->position;
        player->local().rotation = course->rotation;
        engine.runFrame();
        hash.frame();
    }
    return hash.h;
}

// The player waits short of the crossing, drives into its middle and stands there (the cars
// queue, go round it or back off), then drives off along the eastbound road and out past the ring.
const std::vector<Leg> kThroughTheCrossing{
    {300, {1.75f, 0, -14.0f}, {1.75f, 0, -14.0f}},
    {60, {1.75f, 0, -14.0f}, {0.0f, 0, 0.0f}},
    {450, {0.0f, 0, 0.0f}, {0.0f, 0, 0.0f}},
    {90, {0.0f, 0, 0.0f}, {0.5f, 0, -1.75f}},
    {300, {0.5f, 0, -1.75f}, {0.5f, 0, -1.75f}},
    {600, {0.5f, 0, -1.75f}, {230.0f, 0, -1.75f}},
};

// The crossroads' lanes into the scene; the player drives through the crossing.
std::vector<Leg> lanes(const std::vector<LaneSpec>& specs) {
    Object& group = createObject("Lanes");
    int i = 0;
    for (const LaneSpec& l : specs) {
        auto& lane = createObject("Lane" + std::to_string(i++), &group).addComponent<TrafficLane>();
        lane.points = l.points;
        lane.closed = l.closed;
        lane.speedLimitKmh = l.speedKmh;
    }
    return kThroughTheCrossing;
}

// Two two-way roads crossing at the origin, a ring round them that a street ends on, and a
// street that ends in the open.
std::vector<LaneSpec> crossroads() {
    const float r = 250.0f, o = 1.75f;
    return {{{{-r, 0, -o}, {r, 0, -o}}, false, 50.0f},
            {{{r, 0, o}, {-r, 0, o}}, false, 50.0f},
            {{{o, 0, -r}, {o, 0, r}}, false, 60.0f},
            {{{-o, 0, r}, {-o, 0, -r}}, false, 40.0f},
            {circle({0, 0, 0}, 140.0f, 120, true), true, 50.0f},
            {{{-200, 0, -60}, {-150, 0, -90}, {-120, 0, -80}}, false, 50.0f}};
}

// A car template of its own size, and one without a collider (the spawner gives it one).
Prefab bigCar() {
    return {"Bus", [](Object& root) {
                auto& c = root.addComponent<BoxCollider>();
                c.size = {2.5f, 3.0f, 11.0f};
                c.center = {0, 1.5f, 0};
                CarHandling h;
                h.massKg = 9000.0f;
                h.powerKw = 180.0f;
                h.topSpeedKmh = 90.0f;
                root.addComponent<CarModel>().handling = h;
            }};
}
Prefab bareCar() {
    return {"Bare", [](Object&) {}};
}

CarHandling quick() {
    CarHandling h;
    h.massKg = 1300.0f;
    h.powerKw = 400.0f;
    h.topSpeedKmh = 300.0f;
    return h;
}

std::vector<Drive> drives() {
    std::vector<Drive> out;
    out.push_back({"CrossroadsThePlayerStandsIn", [] { return lanes(crossroads()); },
                   [](Object&, TrafficSpawner& s) { s.maxCars = 18; }, 0xc08154f711f4004cull});
    out.push_back({"CrossroadsWithTemplatesAndABoxedPlayer", [] { return lanes(crossroads()); },
                   [](Object& player, TrafficSpawner& s) {
                       s.maxCars = 14;
                       s.carTemplates = {bigCar(), bareCar()};
                       auto& box = player.addComponent<BoxCollider>();
                       box.size = {2.2f, 1.4f, 5.2f};
                       box.kinematic = true;
                   },
                   0xad6c868e6580bf3bull});
    out.push_back({"CrossroadsWithPacedModels", [] { return lanes(crossroads()); },
                   [](Object&, TrafficSpawner& s) {
                       s.maxCars = 16;
                       s.spawnRadius = 150.0f;
                       s.minSpawnDistance = 40.0f;
                       for (const char* model : {"sedan.glb", "wagon.glb", "pickup.glb"}) s.modelHandling.push_back({model, quick()});
                   },
                   0x14b092d6bde48c53ull});
    // The first city map: the player stands at its spawn point for a minute, then drives up its
    // street and back.
    out.push_back({"CityMapOne",
                   [] {
                       const scenes::CityLayout city = scenes::buildCityMap(1);
                       const Vec3 ahead = city.spawnPoint + rotate(city.spawnRotation, {0, 0, 1}) * 220.0f;
                       return std::vector<Leg>{{1800, city.spawnPoint, city.spawnPoint},
                                               {600, city.spawnPoint, ahead},
                                               {600, ahead, city.spawnPoint}};
                   },
                   {}, 0x2651603b5b7671ffull});
    return out;
}

// Names a run in gtest's messages instead of dumping its bytes.
void PrintTo(const Drive& d, std::ostream* os) { *os << d.name; }

class GoldenTraffic : public ::testing::TestWithParam<Drive> {};

TEST_P(GoldenTraffic, EveryCarsPoseInEveryFrameHashesAsRecorded) {
    const Drive& d = GetParam();
    const std::uint64_t h = run(d);
    char got[32];
    std::snprintf(got, sizeof got, "0x%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(h, d.expected) << d.name << " hashes as " << got;
}

INSTANTIATE_TEST_SUITE_P(Drives, GoldenTraffic, ::testing::ValuesIn(drives()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoldenTraffic, TheSimulationAloneDrivesTheCrossroadsAsTheSceneDoes) {
    // No engine and no objects: the crossroads' lanes, the same player course and frame time,
    // the package's eight looks; the poses it gives hash as the scene's cars did.
    const Drive scene = drives().front();
    std::vector<traffic::LanePath> paths;
    for (const LaneSpec& l : crossroads()) paths.emplace_back(l.points, l.closed, l.speedKmh);
    traffic::TrafficSim sim;
    sim.setLanes(std::move(paths));
    sim.restart();
    const traffic::TrafficLimits limits{18, 180.0f, 60.0f, 8};
    Course course(kThroughTheCrossing);
    PoseHash hash;
    for (int f = 0; f < course.frames(); ++f) {
        course.at(f);
        traffic::PlayerInput player;
        player.position = course.position;
        player.forward = rotate(course.rotation, {0, 0, 1});
        sim.step(player, (1.0f / 30.0f) * 1.0f, limits);
        const long count = static_cast<long>(sim.cars().size());
        hash.mix(&count, sizeof count);
        for (const traffic::AiCar& car : sim.cars()) hash.pose(car.id, car.drawnPosition, car.drawnRotation);
    }
    EXPECT_EQ(hash.h, scene.expected);
}

} // namespace
