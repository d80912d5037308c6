// Window mode entry point (the renderer lands in this folder).
#include "front/window.h"

#include <cstdio>
#include <cstdlib>

namespace tv {

bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int runWindowed(WindowRun&) {
    std::fprintf(stderr, "torvaline: this build has no window yet; run headless: torvaline --headless --script FILE\n");
    return 2;
}

} // namespace tv
