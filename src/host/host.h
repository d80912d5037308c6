// What the game needs of the system it runs on, one implementation a build: the desktop's
// (host_desktop.cpp) or a browser page's (host_browser.cpp), picked by CMake as net/ picks its
// transport. No window library here: the headless program links it too, and the window applies
// what it is told (the GL attributes) itself.
#pragma once
#include <functional>
#include <string>

namespace tv::host {

/// True when a window can be opened: on the desktop an X11 or Wayland display, or SDL's
/// offscreen driver asked for, read from the environment alone; in a page its canvas.
bool displayAvailable();

/// Hands an http(s) address to the system (the desktop's opener, started without a shell; a
/// page opens a tab with no handle back to the game). The caller checks the address first.
/// False with a sentence in error when it could not be handed over.
bool openAddress(const std::string& url, std::string& error);

/// The OpenGL context a window asks for.
struct GlAttributes {
    int major = 3, minor = 3;   ///< the version
    bool es = false;            ///< OpenGL ES (WebGL 2) instead of the core profile
    int depthBits = 24;         ///< of the window's depth buffer
    bool doubleBuffer = true;
};
GlAttributes glAttributes();

/// How the profile's database is kept in the profile folder.
struct Storage {
    /// A write-ahead log with the file locked for this program (the desktop); false: a
    /// rollback journal, for a file system without shared memory or locks (a page's).
    bool writeAheadLog = true;
};
Storage storage();
/// The profile folder's files changed: a page copies them to the browser's storage; the
/// desktop's are on disk already.
void syncStorage();

/// What the game asks of the device, told as it changes: the screen kept on, one vibration
/// (milliseconds). The desktop's window keeps its own screen saver off; these are a page's.
void keepScreenAwake(bool on);
void vibrate(int milliseconds);

/// A windowed run as the host drives it. The functions live as long as the run (in a page
/// that is the page's life: what they use must live on the heap).
struct Loop {
    std::function<bool()> frame;                    ///< one display frame; false once the run is over
    std::function<void()> end;                      ///< after the last frame (the profile flushed and synced)
    std::function<void(bool hidden)> pageHidden;    ///< the page was hidden (true) or shown again
    std::function<void(float degrees, bool available)> tilt;              ///< the device's tilt, from the page
    std::function<void(float left, float top, float right, float bottom)> safeArea;   ///< the page's safe-area insets
    std::function<double()> framesRun, viewShare;   ///< figures the page reads
};

/// What a windowed run on this host can count on.
struct Traits {
    bool displayPaces = false;   ///< the display calls each frame at its refresh: no pacing wait, no swap interval
    bool loopReturns = true;     ///< runLoop returns after the run's end (a page's does not: its stack is gone)
};
Traits traits();

/// Calls loop.frame until it returns false, then loop.end. On the desktop it returns then; in
/// a page the frames run on the browser's callbacks and it does not return.
void runLoop(Loop loop);

/// A console script run in a window ended with this result (0 or 1). True when the player
/// plays on (a page tells its glue); false ends the run with it (the desktop).
bool scriptEnded(int result);

} // namespace tv::host
