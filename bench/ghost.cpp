// The ghost's costs: its share of a drift-arena frame (recording the player car and placing
// the ghost car from a 100-second kept run), and reading and writing a 100-second recording.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/session.h"
#include "bench_profile.h"
#include "driving/car_drifting.h"
#include "driving/ghost_car.h"
#include "driving/ghost_file.h"
#include "engine/engine.h"
#include "platform/scene.h"

namespace {

// Poses for i = 0 to 3000 lie on a circle of radius 60 round (0, -40). Heading and wheel spin grow
// with f, which ends at 150, so f * 57 turns radians into roughly the matching degrees.
GhostRecording hundredSeconds() {
    GhostRecording run;
    run.score = 1;
    for (int i = 0; i < 3001; ++i) {
        const float f = static_cast<float>(i) * 0.05f;
        const float spin[4] = {f * 40, f * 41, f * 42, f * 43};
        run.poses.push_back(GhostPose::of({std::sin(f) * 60, 0.3f, std::cos(f) * 60 - 40}, tv::fromEuler(0, f * 57, 0),
                                          std::sin(f) * 20, spin, i % 3 == 0));
    }
    return run;
}

// The two ghost components' work of one frame, the run's clock moved on a frame each time.
void BM_GhostShareOfAFrame(benchmark::State& state) {
    // Declared before the session, so it is destroyed after it: the game ends before its folder is
    // removed.
    BenchProfile profile("torvaline-bench-ghost-");
    {
        std::ofstream f(profile.dir / "DriftArena.ghost", std::ios::binary);
        f << ghostfile::encode(hundredSeconds());
    }
    std::string error;
    auto session = app::GameSession::start(app::offlineOptions(profile.dir), error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    tv::Engine& e = session->engine();
    for (int i = 0; i < 6; ++i) e.runFrame();
    // The request is carried out by the next frame, so the arena's objects can be looked up only
    // after it.
    e.requestSceneLoad("DriftArena");
    e.runFrame();
    tv::Object* ghostObject = tv::findWithTag("Ghost");
    tv::Object* controller = e.findAnyByName("GameController");
    auto* drift = tv::findWithTag("Player")->getComponent<CarDrifting>();
    if (!ghostObject || !controller) {
        state.SkipWithError("no ghost in the arena");
        return;
    }
    auto* ghost = ghostObject->getComponent<GhostCar>();
    auto* recorder = controller->getComponent<GhostRecorder>();
    for (auto _ : state) {
        // No engine frame runs inside the loop, so the clock is stepped by hand. 2990 iterations
        // of 1/30 s come to about 99.7 s, just under the length of the kept run.
        drift->time -= 1.0f / 30.0f;
        recorder->recordFrame();
        ghost->onLateUpdate();
    }
    state.counters["recorded_poses"] = static_cast<double>(recorder->recording().poses.size());
    // Capacity rather than size, so room the vector has reserved but not filled counts too.
    state.counters["recording_bytes_in_memory"] =
        static_cast<double>(recorder->recording().poses.capacity() * sizeof(GhostPose));
}
BENCHMARK(BM_GhostShareOfAFrame)->Unit(benchmark::kMicrosecond)->Iterations(2990);

// Each iteration encodes and decodes in memory, so the time covers both directions and no disk
// access.
void BM_GhostFile100Seconds(benchmark::State& state) {
    const GhostRecording run = hundredSeconds();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = ghostfile::encode(run);
        std::string reason;
        auto back = ghostfile::decode(file, 0, reason);
        benchmark::DoNotOptimize(back);
        bytes = file.size();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GhostFile100Seconds)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
