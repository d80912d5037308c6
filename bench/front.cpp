// Window frame times at 1280 x 720 on the machine's OpenGL (Mesa's llvmpipe without a GPU;
// TORVALINE_BENCH_SIZE=WxH, TORVALINE_BENCH_SCALE and TORVALINE_BENCH_QUALITY choose another
// window size, the 3D view's share of its sides and the quality level): the garage's main
// menu, a city with traffic while driving, a drift arena while drifting. Each benchmark runs
// the real game in a window (SDL's offscreen driver when there is no display), drives it
// there by console commands, then times frames without the frame-rate wait. Reported: the
// median and the 90th percentile of the frame's own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "app/session.h"
#include "console/console.h"
#include "engine/engine.h"
#include "front/window_session.h"

namespace {

// Processor time of the whole process (the driver's drawing threads included).
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// commands: console lines that bring the game to the measured place (and hold the driving input).
void measure(benchmark::State& state, const char* commands) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto folder = std::filesystem::temp_directory_path() / ("torvaline-bench-front-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    app::SessionOptions o = app::offlineOptions(folder);
    o.headless = false;
    std::string error;
    auto session = app::GameSession::start(o, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto window = std::make_unique<tv::front::WindowSession>(session->engine());
    tv::front::WindowOptions wo;
    wo.pace = false;
    wo.audio = false;
    wo.finishEachFrame = true;   // the frame's drawing finished, not only queued
    wo.fixedFrameSeconds = 1.0f / 60.0f;   // the same frames on every run, however long each takes
    if (const char* q = std::getenv("TORVALINE_BENCH_QUALITY")) session->engine().graphics.qualityLevel = std::atoi(q);
    // Another window size (WxH, e.g. a phone's 2265x945) and a fixed share of it for the 3D view.
    if (const char* size = std::getenv("TORVALINE_BENCH_SIZE")) std::sscanf(size, "%dx%d", &wo.width, &wo.height);
    if (const char* scale = std::getenv("TORVALINE_BENCH_SCALE")) wo.renderScale = std::strtof(scale, nullptr);
    if (!window->open(wo, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::ostringstream out;
    tv::ConsoleHooks hooks;
    hooks.runFrame = [&] { window->frame(); };
    tv::Console console(session->engine(), session->store(), out, hooks);
    std::istringstream script(commands);
    std::ostringstream err;
    if (console.runScript(script, err) != 0) {
        state.SkipWithError(err.str().c_str());
        return;
    }
    std::vector<double> times;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        window->frame();
        times.push_back(window->lastWorkSeconds());
        state.SetIterationTime(window->lastWorkSeconds());
    }
    const double cpuSpent = processCpuSeconds() - cpuBefore;
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["cpu_ms"] = cpuSpent * 1000.0 / static_cast<double>(times.size());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
        state.counters["p90_ms"] = times[times.size() * 9 / 10] * 1000.0;
    }
    state.counters["width"] = window->renderWidth();
    state.counters["height"] = window->renderHeight();
    window.reset();   // the window closes before the game session ends
    session.reset();
    std::filesystem::remove_all(folder);
}

void BM_FrameGarage(benchmark::State& state) {
    measure(state, "set store LastGiftDateTime \"December 23, 2026\"\nwait 1\nframes 30\nexpect scene Garage\n");
}

void BM_FrameCityWithTraffic(benchmark::State& state) {
    measure(state, "set store LastGiftDateTime \"December 23, 2026\"\nwait 1\nclick Button_Drive\n"
                    "click Button_TrafficMode\nclick Button_City\nframes 4\nexpect scene \"City With Traffic\"\n"
                   "drive throttle 0.6\nwait 3\n");
}

void BM_FrameDriftArena(benchmark::State& state) {
    measure(state, "set store LastGiftDateTime \"December 23, 2026\"\nwait 1\nclick Button_Drive\n"
                    "click Button_DriftArena\nframes 4\nexpect scene DriftArena\ndrive throttle 1\nwait 3\n"
                   "drive steer -1\ndrive handbrake 1\nframes 6\ndrive handbrake 0\ndrive steer 0.25\n");
}

} // namespace

BENCHMARK(BM_FrameGarage)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCityWithTraffic)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDriftArena)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
