// The desktop host: a display from the environment, the desktop's opener for addresses, an
// OpenGL 3.3 core context, the profile on a local disk, and a run loop that returns.
#include "host/host.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace tv::host {

bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

bool openAddress(const std::string& url, std::string& error) {
    // The desktop's opener, started directly (no shell sees the address).
    std::string arg = url;
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        error = "could not start xdg-open for " + url;
        return false;
    }
    // Reaped off the main thread, so the frame never waits and no zombie is left behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

GlAttributes glAttributes() { return {}; }

Storage storage() { return {}; }
void syncStorage() {}

void keepScreenAwake(bool) {}
void vibrate(int) {}

Traits traits() { return {}; }

void runLoop(Loop loop) {
    while (loop.frame()) {
    }
    if (loop.end) loop.end();
}

bool scriptEnded(int) { return false; }

} // namespace tv::host
