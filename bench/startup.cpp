// Start-up and scene loading in a window at 1280 x 720 on the machine's OpenGL (Mesa's llvmpipe
// without a GPU; SDL's offscreen driver when there is no display).
//  - BM_FirstGarageFrame: the game program (torvaline beside this benchmark) started afresh on a
//    profile that has been used once; the time from starting the process to the first frame of
//    the garage shown in its window. The program runs a console script that prints the scene
//    after each frame; this side reads those lines through a terminal, so each comes at once.
//  - BM_LoadScene/<scene>: in this process, a window session in the garage, then the scene
//    loaded and its first frame drawn with every model read for the first time (each run on a
//    fresh session, so nothing is read from an earlier run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "app/session.h"
#include "console/console.h"
#include "engine/engine.h"
#include "front/window_session.h"

namespace {

using Clock = std::chrono::steady_clock;

void windowEnvironment() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

std::filesystem::path gameProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "torvaline";
}

// Runs the game on the script; with a clock, the seconds from the start to the frame after the
// one that ended in the garage (the garage loads at the end of a frame, the next one draws it).
// Returns a negative number when the garage never came.
double runGame(const std::filesystem::path& profile, const std::filesystem::path& script) {
    const std::string program = gameProgram().string();
    std::vector<std::string> args = {program, "--profile", profile.string(), "--script", script.string(),
                                     "--system-language", "English", "--locale", "en_US", "--now", "2026-12-23T10:00:00"};
    for (const std::string& o : app::offlineOverrides()) {
        args.emplace_back("--set");
        args.push_back(o);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = Clock::now();
    int master = -1;
    termios raw{};
    cfmakeraw(&raw);
    const pid_t child = forkpty(&master, nullptr, &raw, nullptr);
    if (child < 0) return -1;
    if (child == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    double seconds = -1;
    bool garage = false;
    std::string line;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\r') continue;
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            // The scene's name alone on a line is the script's print (log lines have a prefix).
            if (seconds < 0 && (line == "Loading" || line == "Garage")) {
                if (garage) seconds = std::chrono::duration<double>(Clock::now() - start).count();
                garage = garage || line == "Garage";
            }
            line.clear();
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

void BM_FirstGarageFrame(benchmark::State& state) {
    windowEnvironment();
    if (!std::filesystem::exists(gameProgram())) {
        state.SkipWithError("the game program is not built beside this benchmark");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("torvaline-bench-startup-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto script = folder / "first-frame.tvs";
    {
        std::ofstream s(script);
        for (int i = 0; i < 12; ++i) s << "frames 1\nprint scene\n";
        s << "quit\n";
    }
    // A first run sets the profile up; the timed runs start on it like a player's second start.
    if (runGame(folder / "profile", script) < 0) {
        state.SkipWithError("the game did not reach the garage (see its output)");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = runGame(folder / "profile", script);
        if (seconds < 0) {
            state.SkipWithError("the game did not reach the garage");
            break;
        }
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
        state.counters["min_ms"] = times.front() * 1000.0;
    }
    std::filesystem::remove_all(folder);
}

void BM_LoadScene(benchmark::State& state, const char* scene) {
    windowEnvironment();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = std::filesystem::temp_directory_path() / ("torvaline-bench-load-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::string error;
        auto session = app::GameSession::start(app::offlineOptions(folder), error);
        if (!session) {
            state.SkipWithError(error.c_str());
            break;
        }
        auto window = std::make_unique<tv::front::WindowSession>(session->engine());
        tv::front::WindowOptions wo;
        wo.pace = false;
        wo.audio = false;
        wo.finishEachFrame = true;
        wo.fixedFrameSeconds = 1.0f / 60.0f;
        if (!window->open(wo, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::ostringstream out, err;
        tv::ConsoleHooks hooks;
        hooks.runFrame = [&] { window->frame(); };
        tv::Console console(session->engine(), session->store(), out, hooks);
        std::istringstream toGarage("set store LastGiftDateTime \"December 23, 2026\"\nwait 1\nexpect scene Garage\n");
        if (console.runScript(toGarage, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        session->engine().loadSceneNow(scene);
        window->frame();   // the first frame of the scene reads its models and textures
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        window.reset();
        session.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1000.0;
        state.counters["min_ms"] = times.front() * 1000.0;
    }
}

} // namespace

BENCHMARK(BM_FirstGarageFrame)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, Garage, "Garage")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, City, "City")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, CityWithTraffic, "City With Traffic")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, City2, "City2")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, City2WithTraffic, "City2 With Traffic")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, DriftArena, "DriftArena")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, DriftArena1, "DriftArena1")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, DriftArena2, "DriftArena2")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
