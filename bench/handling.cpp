// How the cars handle: a scripted counter-steering drift driver through a 100-second run with
// the first car, the middle one by price and the dearest, on the physics alone (the tests'
// driver, alternate corners on open ground) and in the game's "DriftArena" at the frame rate
// (one long slide round a circle, inside the walls); and each car's full-throttle sprint.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "../tests/vehicle/game_cars.h"
#include "../tests/vehicle/physics_fixture.h"
#include "app/session.h"
#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

namespace {

using tv::testing::GameCar;

// The first car, the middle one by price and the dearest.
const GameCar& pick(int which) {
    static const std::vector<GameCar> cars = [] {
        const std::vector<GameCar> bought = tv::testing::carsByPrice(tv::testing::gameCars());
        return std::vector<GameCar>{bought.front(), bought[bought.size() / 2], bought.back()};
    }();
    return cars[static_cast<size_t>(which)];
}

// The counter-steering driver kept inside an arena: one long drift round the arena's middle.
// It throws the car in as the fixture's driver does, then holds the slide with the same
// counter-steer, aiming for more slip (a tighter line) when the car runs wide of its circle
// and less when it runs inside it.
class OrbitDriver {
public:
    float radius = 32.0f;             ///< metres: about the line a held slide takes at 60 km/h
    float step = 1.0f / 30.0f;

    tv::DriverInput drive(const tv::VehicleBody& car) {
        tv::DriverInput in;
        in.throttle = 1.0f;
        const float slip = car.slipAngleDegrees();
        const btVector3 at = car.transform().getOrigin();
        if (phase_ == 0) {
            // Straight on up to speed, then in to the right; the circle's centre lies there.
            if (car.speedKmh() > 60.0f) {
                btVector3 v = car.velocity();
                v.setY(0);
                const btVector3 right = btVector3(v.z(), 0, -v.x()).normalized();
                centre_ = at + right * radius;
                phase_ = 1;
            }
        } else if (phase_ == 1) {
            in.steer = 1.0f;
            entry_ += step;
            in.handbrake = entry_ < 0.4f ? 1.0f : 0.0f;
            if (slip < -12.0f || entry_ > 1.5f) phase_ = 2;
        } else {
            btVector3 d = at - centre_;
            d.setY(0);
            const float off = d.length() - radius;
            const float target = 25.0f + std::fmax(-7.0f, std::fmin(10.0f, off * 0.5f));
            const float wheel = slip + (std::fabs(slip) - target) * 0.8f * (slip >= 0 ? 1.0f : -1.0f);
            in.steer = std::fmax(-1.0f, std::fmin(1.0f, wheel / car.tuning().maxLock));
            in.handbrake = std::fabs(slip) < 10.0f ? 0.5f : 0.0f;
            if (car.speedKmh() < 25.0f) phase_ = 1, entry_ = 0;
            widest = std::fmax(widest, std::fabs(off));
        }
        return in;
    }
    float widest = 0.0f;              ///< furthest off the circle so far, metres

private:
    int phase_ = 0;
    float entry_ = 0.0f;
    btVector3 centre_{0, 0, 0};
};

// The physics of one car under the drift preset with the arena's aids, 100 s at 120 steps a second.
void BM_DriftHeldOnThePhysics(benchmark::State& state) {
    const GameCar& car = pick(static_cast<int>(state.range(0)));
    state.SetLabel(car.name);
    double share = 0;
    int corners = 0;
    for (auto _ : state) {
        tv::testing::TestTrack t;
        tv::VehicleBody body(t.world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, 0)), nullptr,
                             tv::HandlingPreset::Drift, car.handling);
        body.aids = tv::testing::noAids();
        body.aids.tractionAssist = true;
        tv::testing::DriftDriver driver;
        long drifting = 0, steps = 0;
        t.run(100.0f, [&] {
            driver.drive(body);
            drifting += body.isDrifting() ? 1 : 0;
            ++steps;
        });
        share = static_cast<double>(drifting) / static_cast<double>(steps);
        corners = driver.cornersDone;
    }
    state.counters["drift_share"] = share;
    state.counters["corners"] = corners;
}
BENCHMARK(BM_DriftHeldOnThePhysics)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same driver in the game: the car chosen in the garage, "DriftArena", 3,000 frames of 1/30 s.
void BM_DriftHeldInTheArena(benchmark::State& state) {
    const GameCar& car = pick(static_cast<int>(state.range(0)));
    state.SetLabel(car.name);
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("torvaline-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    double share = 0, widest = 0;
    {
        std::string error;
        auto session = app::GameSession::start(app::offlineOptions(dir), error);
        if (!session) {
            state.SkipWithError("the game did not start");
            return;
        }
        tv::Engine& e = session->engine();
        for (int i = 0; i < 6; ++i) e.runFrame();
        tv::store().setInt(keys::SelectedCar, car.index);
        for (auto _ : state) {
            e.requestSceneLoad("DriftArena");
            e.runFrame();
            auto* controller = tv::findWithTag("Player")->getComponent<tv::VehicleController>();
            OrbitDriver driver;
            long drifting = 0;
            for (int f = 0; f < 3000; ++f) {
                tv::VehicleBody* body = controller->body();
                e.holdDriving(tv::InputOrigin::Console, body ? driver.drive(*body) : tv::DriverInput{});
                e.runFrame();
                drifting += controller->isDrifting() ? 1 : 0;
            }
            widest = driver.widest;
            share = static_cast<double>(drifting) / 3000.0;
        }
        e.holdDriving(tv::InputOrigin::Console, std::nullopt);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["drift_share"] = share;
    state.counters["widest_m"] = widest;
}
BENCHMARK(BM_DriftHeldInTheArena)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every car of the game at full throttle for 90 s: 0-100 km/h and the speed it tops out at.
void BM_Sprint(benchmark::State& state) {
    const std::vector<GameCar> cars = tv::testing::gameCars();
    const GameCar& car = cars[static_cast<size_t>(state.range(0))];
    state.SetLabel(car.name);
    float to100 = -1, top = 0;
    for (auto _ : state) {
        tv::testing::TestTrack t;
        tv::VehicleBody body(t.world, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.02f, -3900)), nullptr,
                             tv::HandlingPreset::Default, car.handling);
        body.aids = tv::testing::noAids();
        body.aids.tractionAssist = true;
        float time = 0;
        to100 = -1;
        t.run(90.0f, [&] {
            body.input = {1, 0, 0, 0};
            time += tv::testing::kStep;
            if (to100 < 0 && body.speedKmh() >= 100.0f) to100 = time;
        });
        top = body.speedKmh();
    }
    state.counters["zero_to_100_s"] = to100;
    state.counters["top_kmh"] = top;
}
BENCHMARK(BM_Sprint)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
