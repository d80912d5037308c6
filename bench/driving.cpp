// Driving costs: a whole 100-second drift run headless (a scripted player holding drifts, so
// the repeating drift calls pile up), and a frame of a city drive with 20 AI cars around.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "app/session.h"
#include "bench_profile.h"
#include "driving/car_drifting.h"
#include "driving/ghost_car.h"
#include "driving/ghost_file.h"
#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "store/sqlite_store.h"

namespace {

std::unique_ptr<app::GameSession> startIn(const std::filesystem::path& dir) {
    app::SessionOptions o = app::offlineOptions(dir);
    std::string error;
    auto s = app::GameSession::start(o, error);
    if (!s) return nullptr;
    for (int i = 0; i < 6; ++i) s->engine().runFrame();   // into the garage
    return s;
}

// The game in a fresh profile, in the garage.
struct Game {
    BenchProfile profile;
    std::unique_ptr<app::GameSession> session = startIn(profile.dir);
    bool started(benchmark::State& state) {
        if (!session) state.SkipWithError("the game did not start");
        return session != nullptr;
    }
};

void enter(tv::Engine& e, const char* scene) {
    e.requestSceneLoad(scene);
    e.runFrame();
}

// A player at the frame rate: run-up, a turn-in with the handbrake, then throttle and
// counter-steer that keep the slip angle near 25 degrees, the next corner the other way
// after half a turn.
class DriftPlayer {
public:
    tv::DriverInput drive(const tv::VehicleController& car) {
        tv::DriverInput in;
        in.throttle = 1.0f;
        const float slip = car.slipAngleDegrees();
        const tv::Vec3 p = car.object().position();
        float heading = lastHeading_;
        if (tv::distance(p, lastPosition_) > 0.05f) heading = std::atan2(p.x - lastPosition_.x, p.z - lastPosition_.z);
        lastPosition_ = p;
        if (phase_ == 0) {
            if (car.speedKmh() > 65.0f) phase_ = 1, entry_ = 0, turned_ = 0;
        } else if (phase_ == 1) {
            in.steer = static_cast<float>(dir_);
            in.handbrake = ++entry_ < 12 ? 1.0f : 0.0f;
            if (slip * static_cast<float>(dir_) < -12.0f || entry_ > 45) phase_ = 2;
        } else {
            const float wheel = slip + (std::fabs(slip) - 28.0f) * 0.8f * (slip >= 0 ? 1.0f : -1.0f);
            in.steer = std::fmax(-1.0f, std::fmin(1.0f, wheel / 30.0f));
            in.handbrake = std::fabs(slip) < 10.0f ? 0.5f : 0.0f;
            float d = heading - lastHeading_;
            d -= 6.2831853f * std::round(d / 6.2831853f);
            turned_ += d;
            if (std::fabs(turned_) > 3.14159f) dir_ = -dir_, phase_ = 1, entry_ = 0, turned_ = 0;
            if (car.speedKmh() < 25.0f) phase_ = 0;
        }
        lastHeading_ = heading;
        return in;
    }

private:
    int phase_ = 0, dir_ = -1, entry_ = 0;
    float turned_ = 0, lastHeading_ = 0;
    tv::Vec3 lastPosition_;
};

// One iteration is a whole run: the arena loads, 3,000 frames of 1/30 s, the game-over frames.
void BM_DriftRun100Seconds(benchmark::State& state) {
    Game game;
    if (!game.started(state)) return;
    tv::Engine& e = game.session->engine();
    double simulated = 0, wall = 0;
    long driftingFrames = 0, peakCalls = 0;
    float score = 0;
    for (auto _ : state) {
        enter(e, "DriftArena1");
        tv::Object* car = tv::findWithTag("Player");
        auto* controller = car->getComponent<tv::VehicleController>();
        auto* drifting = car->getComponent<CarDrifting>();
        DriftPlayer player;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < 3000; ++f) {
            e.holdDriving(tv::InputOrigin::Console, player.drive(*controller));
            e.runFrame();
            driftingFrames += controller->isDrifting() ? 1 : 0;
            peakCalls = std::max(peakCalls, static_cast<long>(e.pendingTimedCalls()));
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += 100.0;
        score = drifting->totalDriftPoint;
    }
    state.counters["faster_than_real_time"] = simulated / wall;
    state.counters["drifting_share"] = static_cast<double>(driftingFrames) / (3000.0 * static_cast<double>(state.iterations()));
    state.counters["peak_pending_calls"] = static_cast<double>(peakCalls);
    state.counters["score"] = score;
}
BENCHMARK(BM_DriftRun100Seconds)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame of "City With Traffic" once the spawner keeps its 20 AI cars, the player driving
// along its road: frame logic, physics steps, traffic, the store's frame commit.
void BM_CityFrameWith20Cars(benchmark::State& state) {
    Game game;
    if (!game.started(state)) return;
    tv::Engine& e = game.session->engine();
    enter(e, "City With Traffic");
    tv::Object* car = tv::findWithTag("Player");
    auto* traffic = car->getComponentInChildren<tv::TrafficSpawner>();
    e.holdDriving(tv::InputOrigin::Console, tv::DriverInput{0.4f, 0, 0, 0});
    for (int f = 0; f < 600 && traffic->liveCars() < 20; ++f) e.runFrame();
    long cars = 0, frames = 0;
    for (auto _ : state) {
        e.runFrame();
        cars += traffic->liveCars();
        ++frames;
    }
    state.counters["ai_cars"] = frames ? static_cast<double>(cars) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_CityFrameWith20Cars)->Unit(benchmark::kMillisecond)->Iterations(900);

// The ghost's share of a drift-arena frame. A kept 100-second run (3001 poses) of "DriftArena":
// placing the see-through car and its wheels at the clock's pose and sampling the player car,
// the two things the ghost adds to every frame; and a whole headless frame with the ghost
// shown (1) and switched off in the settings (0).
bool keepHundredSecondGhost() {
    GhostRecording r;
    r.arena = 0;
    r.score = 1000;
    for (int i = 0; i <= 3000; ++i) {
        const float t = static_cast<float>(i) * r.frameTime, a = t * 0.4f;
        const float spin[4] = {t * 700.0f, t * 700.0f, t * 760.0f, t * 760.0f};
        r.poses.push_back(GhostPose::of({40.0f * std::sin(a), 0.3f, -40.0f + 40.0f * std::cos(a)},
                                        tv::fromEuler(0, a * 57.3f + 90.0f, 0), 10.0f * std::sin(t), spin, i % 2 == 0));
    }
    return ghostfile::save(r);
}

void BM_GhostShareOfAFrame(benchmark::State& state) {
    Game game;
    if (!game.started(state) || !keepHundredSecondGhost()) return state.SkipWithError("no ghost kept");
    tv::Engine& e = game.session->engine();
    enter(e, "DriftArena");
    tv::Object* ghostObject = tv::findWithTag("Ghost");
    auto* ghost = ghostObject ? ghostObject->getComponent<GhostCar>() : nullptr;
    tv::Object* controller = tv::findByName("GameController");
    auto* recorder = controller ? controller->getComponent<GhostRecorder>() : nullptr;
    if (!ghost || !recorder) return state.SkipWithError("the arena shows no ghost");
    int frame = 0;
    for (auto _ : state) {
        ghost->showAt(static_cast<float>(frame % 3000) / 30.0f);
        recorder->recordFrame();
        ++frame;
    }
}
BENCHMARK(BM_GhostShareOfAFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_ArenaFrameWithGhost(benchmark::State& state) {
    Game game;
    if (!game.started(state) || !keepHundredSecondGhost()) return state.SkipWithError("no ghost kept");
    tv::Engine& e = game.session->engine();
    if (state.range(0) == 0) game.session->store().setInt("Ghost", 1);   // switched off
    enter(e, "DriftArena");
    if ((tv::findWithTag("Ghost") != nullptr) != (state.range(0) == 1)) return state.SkipWithError("ghost not as asked");
    e.holdDriving(tv::InputOrigin::Console, tv::DriverInput{0.5f, 0, 0.3f, 0});
    for (auto _ : state) e.runFrame();
}
BENCHMARK(BM_ArenaFrameWithGhost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2400);

} // namespace

BENCHMARK_MAIN();
