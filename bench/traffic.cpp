// Cost of the city with traffic: a whole frame of map 1 (about 1,300 objects, their
// colliders in the Bullet world, 4 physics steps a frame) with 20 AI cars round a player
// driving along a street, against the same frame without traffic; and the spawner's own
// work for a frame of 20 cars.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/traffic.h"
#include "scenes/city_map.h"
#include "app/game_world.h"

using namespace tv;

namespace {

// A world of its own with a fresh Bullet world for one benchmark run.
struct FreshPhysics {
    app::GameWorld world;
    FreshPhysics() { world.startPhysics(); }
};

struct CityWithTraffic {
    FreshPhysics physics;
    Engine engine{options()};
    Object* player = nullptr;
    TrafficSpawner* spawner = nullptr;
    scenes::CityLayout layout;
    Vec3 forward;
    int frame = 0;

    static EngineOptions options() {
        EngineOptions o;
        o.echoLog = false;
        return o;
    }
    explicit CityWithTraffic(bool traffic) {
        engine.registerScene("City", [&] {
            layout = scenes::buildCityMap(1);
            player = &createObject("PlayerCar");
            player->setTag("Player");
            player->local().position = layout.spawnPoint;
            player->local().rotation = layout.spawnRotation;
            Object& holder = createObject("Traffic", player);
            spawner = &holder.addComponent<TrafficSpawner>();
            holder.setActive(traffic);
        });
        engine.loadSceneNow("City");
        forward = rotate(layout.spawnRotation, {0, 0, 1});
        for (int i = 0; i < 90; ++i) step();   // traffic filled and under way
    }
    // The player drives up and down its street at 40 km/h.
    void step() {
        const float t = static_cast<float>(frame++ % 1200) / 30.0f;
        const float along = t < 20.0f ? t : 40.0f - t;
        player->local().position = layout.spawnPoint + forward * (11.0f * along);
        engine.runFrame();
    }
};

void BM_CityFrame(benchmark::State& state) {
    CityWithTraffic city(state.range(0) != 0);
    for (auto _ : state) city.step();
    state.counters["aiCars"] = city.spawner->liveCars();
}
BENCHMARK(BM_CityFrame)->ArgName("traffic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The spawner's work alone for a frame: lanes, spacing, braking, moving 20 cars.
void BM_TrafficUpdate20Cars(benchmark::State& state) {
    CityWithTraffic city(true);
    for (auto _ : state) city.spawner->onUpdate();
    state.counters["aiCars"] = city.spawner->liveCars();
}
BENCHMARK(BM_TrafficUpdate20Cars)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
