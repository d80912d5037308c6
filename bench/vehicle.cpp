// Cost of one physics step of the vehicle world: flat ground, 12 static boxes, 1 or 21 cars
// driving circles (each step runs every car's wheels, drivetrain and aids, then Bullet).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "vehicle/vehicle_body.h"
#include "vehicle/vehicle_world.h"

namespace {

constexpr float kStep = 1.0f / 120.0f;

struct Scene {
    tv::VehicleWorld world;
    std::vector<std::unique_ptr<tv::VehicleBody>> cars;
    explicit Scene(int carCount) {
        world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)), btVector3(2000, 1, 2000), false, nullptr);
        for (int i = 0; i < 12; ++i)
            world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(-300.0f + 50.0f * i, 2, 300)),
                         btVector3(5, 2, 5), false, nullptr);
        for (int i = 0; i < carCount; ++i) {
            const btTransform at(btQuaternion::getIdentity(), btVector3(-400.0f + 40.0f * i, 0.02f, 0));
            auto car = std::make_unique<tv::VehicleBody>(world, at, nullptr,
                                                         i % 2 ? tv::HandlingPreset::Drift : tv::HandlingPreset::Default);
            car->input = {0.5f, 0, i % 3 == 0 ? 0.4f : -0.3f, 0};
            cars.push_back(std::move(car));
        }
        for (int i = 0; i < 240; ++i) world.step(kStep);   // settled and under way
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.world.step(kStep);
    state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(21)->Unit(benchmark::kMicrosecond);

// A city's worth of loose props: 600 fixed boxes (buildings) and 700 props standing asleep
// (cones, bins, lamp posts held at their middles), one car driving a line of 40 cones it
// knocks flying, so up to 40 props are awake at once. Arg 0: the same world without props.
void BM_PhysicsStepWithProps(benchmark::State& state) {
    const bool withProps = state.range(0) != 0;
    tv::VehicleWorld world;
    std::vector<int> ids;
    world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)), btVector3(2000, 1, 2000), false, nullptr);
    for (int i = 0; i < 600; ++i)
        world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(-600.0f + 40.0f * (i % 30), 10, 30.0f + 40.0f * (i / 30))),
                     btVector3(8, 10, 8), false, nullptr);
    if (withProps) {
        for (int i = 0; i < 660; ++i) {
            const float x = -600.0f + 40.0f * (i % 30) + 12.0f, z = 30.0f + 40.0f * (i / 30) + 12.0f;
            const bool post = i % 3 == 0;
            ids.push_back(world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(x, post ? 3.25f : 0.5f, z)),
                          post ? btVector3(0.15f, 3.25f, 0.15f) : btVector3(0.3f, 0.5f, 0.35f),
                          post ? tv::PropSpec{120.0f, 4000.0f} : tv::PropSpec{16.0f, 0.0f}, nullptr));
        }
        for (int i = 0; i < 40; ++i)
            ids.push_back(world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.35f, 20.0f + 6.0f * i)),
                                        btVector3(0.2f, 0.35f, 0.2f), tv::PropSpec{3.0f, 0.0f}, nullptr));
    }
    auto car = std::make_unique<tv::VehicleBody>(world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, 0)), nullptr);
    car->input = {1.0f, 0, 0, 0};
    for (int i = 0; i < 240; ++i) world.step(kStep);   // under way, into the cones
    int awake = 0;
    for (auto _ : state) world.step(kStep);
    for (int id : ids) awake += world.propAwake(id);
    state.counters["props"] = static_cast<double>(ids.size());
    state.counters["awake_at_end"] = awake;
}
BENCHMARK(BM_PhysicsStepWithProps)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
