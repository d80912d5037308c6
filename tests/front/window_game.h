// The real game in a window (SDL's offscreen driver, or the one TORVALINE_TEST_VIDEODRIVER
// names) with a fresh profile, driven by console lines: the set-up the window tests share.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/session.h"
#include "console/console.h"
#include "front/window_session.h"

namespace tv::testing {

/// The video driver the window tests open their windows with.
inline std::string testVideoDriver() {
    const char* d = std::getenv("TORVALINE_TEST_VIDEODRIVER");
    return d && *d ? d : "offscreen";
}

/// Runs the game program in a window on a console script, with a fresh profile in folder and
/// the offline settings; its output goes to out.txt and err.txt there. The program's exit status.
inline int runWindowScript(const std::filesystem::path& folder, const std::string& script) {
    std::ofstream(folder / "script.tvs") << script;
    std::string command = "SDL_VIDEODRIVER=" + testVideoDriver() + " SDL_AUDIODRIVER=dummy " + std::string(TORVALINE_BINARY) +
                          " --profile " + (folder / "profile").string() +
                          " --now 2026-12-23T10:00:00 --locale en_US --system-language English";
    for (auto& over : app::offlineOverrides()) command += " --set " + over;
    command += " --script " + (folder / "script.tvs").string() + " > " + (folder / "out.txt").string() + " 2> " +
               (folder / "err.txt").string();
    return std::system(command.c_str());
}

/// The diagnostics of the last runWindowScript in folder.
inline std::string windowScriptErrors(const std::filesystem::path& folder) {
    std::ifstream in(folder / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A game session with its window and console; closes them in order and removes its profile.
struct WindowGame {
    std::filesystem::path folder;
    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<front::WindowSession> window;
    std::unique_ptr<Console> console;
    std::ostringstream out, err;   ///< the console's output and diagnostics

    /// name: a word for the profile folder (one folder a test and process).
    explicit WindowGame(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / ("torvaline-window-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(folder);
    }
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;
    ~WindowGame() {
        console.reset();
        window.reset();   // the window closes before the game session ends
        session.reset();
        std::filesystem::remove_all(folder);
    }

    /// Starts the game and opens its window; returns what failed, empty on success.
    /// overrides: more PATH=VALUE settings (screen.pixelRatio=2 stands in for a phone).
    std::string open(const front::WindowOptions& options, const std::vector<std::string>& overrides = {}) {
        setenv("SDL_VIDEODRIVER", testVideoDriver().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        app::SessionOptions o = app::offlineOptions(folder);
        o.headless = false;
        o.overrides.insert(o.overrides.end(), overrides.begin(), overrides.end());
        std::string error;
        session = app::GameSession::start(o, error);
        if (!session) return error.empty() ? "the game did not start" : error;
        window = std::make_unique<front::WindowSession>(session->engine());
        if (!window->open(options, error)) return error.empty() ? "the window did not open" : error;
        ConsoleHooks hooks;
        hooks.runFrame = [w = window.get()] { w->frame(); };
        hooks.view = [w = window.get()](const std::vector<std::string>& words, std::string& a, std::string& e) {
            return w->viewCommand(words, a, e);
        };
        console = std::make_unique<Console>(session->engine(), session->store(), out, hooks);
        return {};
    }

    /// Runs console lines in the window; 0 when all passed (what failed is in err).
    int run(const std::string& lines) {
        std::istringstream script(lines);
        return console->runScript(script, err);
    }
};

} // namespace tv::testing
