// The window: SDL2 + OpenGL drawing of the running scene, input, audio and screenshots.
#pragma once
#include <iosfwd>
#include <string>

namespace tv {

class Engine;
class SqliteStore;

/// What the window runs: the engine with its loaded first scene, and optionally a console script.
struct WindowRun {
    Engine& engine;
    SqliteStore& store;
    std::istream* script = nullptr;   ///< console commands to run in window mode, or none
    std::string title = "Torvaline";
};

/// Opens the window and runs frames on the host's loop until the game quits (or the script
/// ends, where the host ends a run with its script). Returns the process exit code; prints one
/// line and returns 2 when no window can be opened. In a browser page it does not return.
int runWindowed(WindowRun& run);

} // namespace tv
