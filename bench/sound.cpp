// Cost of the sound: one 10 ms block at 48 kHz of a busy "City With Traffic" drive (the player
// sliding with every tyre squealing, its wind and engine, the AI cars' engines, the music, a
// crash) with every voice heard (the budget lifted), against the 10 ms the block lasts; and
// the scene's sound following one frame of that drive.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/session.h"
#include "bench_profile.h"
#include "engine/engine.h"
#include "platform/traffic.h"
#include "sound/scene_sound.h"

namespace {

constexpr int kRate = 48000, kBlock = 480;   // 10 ms

// The drive: into the city with traffic, under way, then a slide with the throttle held.
struct BusyCity {
    BenchProfile profile;
    std::unique_ptr<app::GameSession> session;
    tv::sound::SceneSound sound{kRate};
    std::vector<float> block = std::vector<float>(2 * kBlock);
    bool ok = false;
    BusyCity() {
        std::string error;
        session = app::GameSession::start(app::offlineOptions(profile.dir), error);
        if (!session) return;
        tv::Engine& e = session->engine();
        for (int i = 0; i < 6; ++i) e.runFrame();   // into the garage
        e.requestSceneLoad("City With Traffic");
        e.runFrame();
        sound.mixer().setBudget(1000);   // every voice, none dropped
        e.holdDriving(tv::InputOrigin::Console, tv::DriverInput{1.0f, 0, 0, 0});
        for (int i = 0; i < 120; ++i) frame();
        e.holdDriving(tv::InputOrigin::Console, tv::DriverInput{1.0f, 0, -1.0f, 1.0f});
        for (int i = 0; i < 8; ++i) frame();
        e.holdDriving(tv::InputOrigin::Console, tv::DriverInput{1.0f, 0, 0.3f, 0});
        for (int i = 0; i < 10; ++i) frame();
        sound.playOnce(tv::sound::Sound::Crash, 1.0f);
        ok = e.sceneName() == "City With Traffic";
    }
    void frame() {
        session->engine().runFrame();
        sound.update(session->engine().frameView());
        for (int b = 0; b < 3; ++b) sound.render(block.data(), kBlock);
    }
};

void BM_MixerBlockBusyCity(benchmark::State& state) {
    BusyCity city;
    if (!city.ok) {
        state.SkipWithError("the city did not load");
        return;
    }
    for (auto _ : state) {
        city.sound.render(city.block.data(), kBlock);
        benchmark::DoNotOptimize(city.block.data());
    }
    state.counters["voices"] = static_cast<double>(city.sound.mixer().renderedLastBlock());
    state.counters["limiterGain"] = city.sound.mixer().limiter().gain();
    state.counters["cars"] = city.sound.carVoices();
    // The block's share of the 10 ms it plays for.
    state.counters["shareOfBlock"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerBlockBusyCity)->Unit(benchmark::kMicrosecond);

void BM_SceneSoundFollowsAFrame(benchmark::State& state) {
    BusyCity city;
    if (!city.ok) {
        state.SkipWithError("the city did not load");
        return;
    }
    for (auto _ : state) city.sound.update(city.session->engine().frameView());
    state.counters["cars"] = city.sound.carVoices();
}
BENCHMARK(BM_SceneSoundFollowsAFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
