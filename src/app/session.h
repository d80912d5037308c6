// A running game: configuration, profile, services, scenes and the engine, set up the same
// way for the program, its window and in-process tests.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tv {
class Engine;
class SqliteStore;
}

namespace app {

class GameWorld;

/// How a game session starts (the command line's options).
struct SessionOptions {
    bool headless = true;
    std::filesystem::path profileFolder;          ///< empty: $XDG_DATA_HOME/torvaline
    std::filesystem::path configFile;             ///< empty: content/game.json
    std::vector<std::string> overrides;           ///< PATH=VALUE, applied in order
    float frameTime = 1.0f / 30.0f;
    std::string systemLanguage;                   ///< empty: from the environment's locale
    std::string locale;                           ///< empty: from the environment
    std::string now;                              ///< empty: the system clock
    bool echoLog = true;                          ///< log lines also to stderr
};

class GameSession {
public:
    /// Sets everything up and loads the first scene; empty with error set when the
    /// configuration, the clock value or the profile folder is unusable.
    static std::unique_ptr<GameSession> start(const SessionOptions& options, std::string& error);
    ~GameSession();   ///< quit steps, services stopped, the store flushed
    tv::Engine& engine();
    tv::SqliteStore& store();
    GameWorld& world() { return *world_; }   ///< every part of the game, current while the session lives

private:
    GameSession() = default;
    std::unique_ptr<GameWorld> world_;
};

std::filesystem::path defaultProfileFolder();

/// `--set` values that point every network address at a closed loopback port, so a run
/// sends nothing beyond 127.0.0.1.
std::vector<std::string> offlineOverrides();
/// Options for a repeatable run of tests and benchmarks: headless, network on loopback
/// (offlineOverrides), device clock 2026-12-23 10:00, culture en_US, English device, quiet log.
SessionOptions offlineOptions(std::filesystem::path profileFolder);   ///< $XDG_DATA_HOME/torvaline or ~/.local/share/torvaline

} // namespace app
