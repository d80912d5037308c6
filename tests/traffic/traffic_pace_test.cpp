// The package's own AI cars pace themselves by the handling of the body model they show.
#include <gtest/gtest.h>

#include "platform/vehicle.h"
#include "traffic_fixture.h"

namespace traffic_test {
namespace {

CarHandling slowCar() {
    CarHandling h;
    h.massKg = 1500.0f;
    h.powerKw = 60.0f;
    h.topSpeedKmh = 150.0f;
    return h;
}

CarHandling quickCar() {
    CarHandling h;
    h.massKg = 1300.0f;
    h.powerKw = 400.0f;
    h.topSpeedKmh = 300.0f;
    return h;
}

// Mean speed of the cars of one ring lane (radius 120 m round the player, 90 km/h) in the third
// second after they appear at 72 km/h, every body model given the same numbers.
struct PaceRun {
    float metres = 0;   ///< all cars together, in that second
    int cars = 0, paced = 0;
};
PaceRun firstSeconds(const CarHandling& every) {
    std::vector<LaneSpec> lanes{{circle({0, 0, 0}, 120.0f), true, 90.0f}};
    TrafficScene scene(lanes, {0, 0, 0}, {0, 0, 1}, [&](TrafficSpawner& s) {
        s.maxCars = 3;
        for (const char* model : {"sedan.glb", "hatch.glb", "wagon.glb", "suv.glb", "pickup.glb"})
            s.modelHandling.push_back({model, every});
    });
    scene.frames(1);
    PaceRun run;
    for (auto& [name, o] : scene.cars()) {
        const CarModel* m = o->getComponent<CarModel>();
        if (m && m->handling.powerKw == every.powerKw) ++run.paced;   // the spawner gave it its model's numbers
    }
    scene.seconds(2.0f);
    const auto start = scene.positions();
    scene.seconds(1.0f);
    for (auto& [name, p] : scene.positions())
        if (start.count(name)) {
            run.metres += flatDist(p, start.at(name));
            ++run.cars;
        }
    return run;
}

TEST(TrafficPace, EachCarCarriesItsModelsNumbersAndAQuickModelPullsAwayHarder) {
    const PaceRun slow = firstSeconds(slowCar()), quick = firstSeconds(quickCar());
    ASSERT_EQ(slow.cars, 3);
    ASSERT_EQ(quick.cars, 3);
    EXPECT_EQ(slow.paced, 3);
    EXPECT_EQ(quick.paced, 3);
    // From 72 towards 90 km/h (20 towards 25 m/s): the quick cars gain at least half as much
    // again as the slow ones, and none goes beyond the limit.
    const float slowGain = slow.metres / 3.0f - 20.0f, quickGain = quick.metres / 3.0f - 20.0f;
    EXPECT_GT(slowGain, 0.3f);
    EXPECT_GT(quickGain, 1.5f * slowGain);
    EXPECT_LT(quick.metres / 3.0f, 25.0f * 1.05f);
}

} // namespace
} // namespace traffic_test
