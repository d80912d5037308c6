// The window: SDL2 + OpenGL drawing of the running scene, input, audio and screenshots.
#pragma once
#include <iosfwd>
#include <string>

#include "ui/display.h"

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

/// Opens the window and runs frames until the game quits (or the script ends).
/// Returns the process exit code; prints one line and returns 2 when no window can be opened.
int runWindowed(WindowRun& run);

} // namespace tv
