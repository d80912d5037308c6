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

} // namespace

BENCHMARK_MAIN();
