// Whether a window can be opened: read from the environment only, so that the main program
// can tell without loading the window's libraries.
#include <cstdlib>

#include "ui/display.h"

namespace tv {

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;   // the page's canvas
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace tv
