// Application settings, the screen, external addresses and the diagnostic log.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <thread>

#include "engine/engine.h"
#include "platform/app.h"
#include "platform/audio.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace tv {

void quitApplication() { Engine::current().requestQuit(); }

namespace {
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
} // namespace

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
    if (e.options().headless) {
        e.addLog("open address: " + std::string(url));
        return true;
    }
    std::string arg(url);
#ifdef __EMSCRIPTEN__
    // The browser has no programs to start: a new tab, which gets no handle back to the game's page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, arg.c_str());
    return true;
#else
    // The desktop's opener, started directly (no shell sees the address).
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        e.addLog("app: could not start xdg-open for " + arg);
        return false;
    }
    // Reap it off the main thread, so the frame never waits and no zombie is left behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
#endif
}

const std::string& systemLanguage() { return Engine::current().options().systemLanguage; }
bool isHeadless() { return Engine::current().options().headless; }

GraphicsSettings& graphics() { return Engine::current().graphics; }
void setQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    Engine::current().graphics.qualityLevel = std::clamp(level, 0, 2);
}

int screenWidth() { return Engine::current().screenWidth; }
int screenHeight() { return Engine::current().screenHeight; }
void setResolution(int width, int height, bool fullScreen) {
    Engine& e = Engine::current();
    e.screenRequests.push_back({width, height, fullScreen});
    if (width > 0 && height > 0) {
        e.screenWidth = width;
        e.screenHeight = height;
    }
}
const std::vector<ScreenRequest>& screenRequests() { return Engine::current().screenRequests; }

void logLine(std::string_view line) {
    if (Engine* e = Engine::currentOrNull()) e->addLog(line);
    else std::fprintf(stderr, "%s\n", escapeLogText(line).c_str());
}
const std::vector<std::string>& logLines() { return Engine::current().log; }

void setAudioPaused(bool paused) { Engine::current().audioPaused = paused; }
bool audioPaused() { return Engine::current().audioPaused; }

} // namespace tv
