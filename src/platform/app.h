// The application: quit, external addresses, graphics and screen settings, the diagnostic log.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tv {

void quitApplication();                   ///< quit steps run, the store is flushed, the program ends
/// Opens an http or https address in the desktop's browser (headless: logs "open address: URL").
/// Any other address is refused with a log line; returns whether it was handed over.
bool openAddress(std::string_view url);

const std::string& systemLanguage();      ///< the device language: "Turkish", "German", "English", "French", ...
bool isHeadless();                        ///< no window, no audio device

/// Graphics settings that the window honours.
struct GraphicsSettings {
    int qualityLevel = 2;       ///< 0 low, 1 medium, 2 high
    int targetFrameRate = 30;   ///< frames per second the window aims for
    int vSyncCount = 0;
    int antiAliasing = 0;       ///< samples
    int shadowCascades = 2;
    float shadowDistance = 80;
    bool neverSleep = false;    ///< the screen never dims
    bool showFrameTimes = false; ///< the window shows its frame times (F3 flips it)
};
GraphicsSettings& graphics();             ///< the live settings
void setQualityLevel(int level, bool applyExpensiveChanges = true); ///< 0..2, clamped

/// A resolution request made by the game, in order (headless records them).
struct ScreenRequest {
    int width, height;
    bool fullScreen;
};
int screenWidth();                        ///< the current screen size in pixels
int screenHeight();
void setResolution(int width, int height, bool fullScreen); ///< asks the window for a new size
const std::vector<ScreenRequest>& screenRequests();         ///< every request of this run

void logLine(std::string_view line);      ///< one line of the diagnostic log (stderr, and kept)
const std::vector<std::string>& logLines(); ///< the lines logged in this run, oldest first

} // namespace tv
