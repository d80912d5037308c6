// Application settings, the screen, external addresses and the diagnostic log.
#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "host/host.h"
#include "platform/app.h"
#include "platform/audio.h"

namespace tv {

void quitApplication() { Engine::current().requestQuit(); }

namespace {
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // plain char may hold for bytes above 0x7f.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
} // namespace

// Accepts http and https only, with something other than a slash after the scheme and no space or
// control byte anywhere. The rest of the address is not checked.
bool isSafeWebAddress(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false; // a host is needed
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool openAddress(std::string_view url) {
    Engine& e = Engine::current();
    if (!isSafeWebAddress(url)) {
        e.addLog("app: refused to open \"" + std::string(url) + "\": only http and https addresses are opened");
        return false;
    }
    // In a headless run the address is only logged, and that counts as opened.
    if (e.options().headless) {
        e.addLog("open address: " + std::string(url));
        return true;
    }
    std::string error;
    if (host::openAddress(std::string(url), error)) return true;
    e.addLog("app: " + error);
    return false;
}

const std::string& systemLanguage() { return Engine::current().options().systemLanguage; }
bool isHeadless() { return Engine::current().options().headless; }

GraphicsSettings& graphics() { return Engine::current().graphics; }
void setQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    // Levels out of range are pulled in: 5 becomes 2, -1 becomes 0.
    Engine::current().graphics.qualityLevel = std::clamp(level, 0, 2);
}

int screenWidth() { return Engine::current().screenWidth; }
int screenHeight() { return Engine::current().screenHeight; }
void setResolution(int width, int height, bool fullScreen) {
    Engine& e = Engine::current();
    // Recorded even when the size is unusable: a request of 0 by 0 is listed but leaves width and
    // height as they were.
    e.screenRequests.push_back({width, height, fullScreen});
    if (width > 0 && height > 0) {
        e.screenWidth = width;
        e.screenHeight = height;
    }
}
const std::vector<ScreenRequest>& screenRequests() { return Engine::current().screenRequests; }

void logLine(std::string_view line) {
    // With no current engine the line goes to stderr, so logging does not depend on one existing.
    if (Engine* e = Engine::currentOrNull()) e->addLog(line);
    else std::fprintf(stderr, "%s\n", escapeLogText(line).c_str());
}
const std::vector<std::string>& logLines() { return Engine::current().log; }

void setAudioPaused(bool paused) { Engine::current().audioPaused = paused; }
bool audioPaused() { return Engine::current().audioPaused; }

} // namespace tv
