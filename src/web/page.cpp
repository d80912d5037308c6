// The browser's frame loop. The page (tools/web/page.js) mounts the profile folder on the
// browser's storage before the game starts; here each display frame runs one game frame (or
// one step of a console script), and every batch of profile writes is handed to the page to
// be synced (at once after a change that may not wait, every few seconds while only the
// odometer's metres are written: SyncSchedule), as is the moment the page is hidden or closed (the profile is flushed as at a
// clean quit then: the last good copy is refreshed).
#include "web/page.h"

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "console/console.h"
#include "engine/engine.h"
#include "front/window.h"
#include "front/window_session.h"
#include "store/sqlite_store.h"
#include "store/sync_schedule.h"

namespace tv::web {
namespace {

struct PageRun {
    Engine* engine = nullptr;
    SqliteStore* store = nullptr;
    std::unique_ptr<front::WindowSession> window;
    std::unique_ptr<std::istringstream> script;   // the console script, read whole at the start
    std::unique_ptr<Console> console;
    SyncSchedule syncs;
    std::chrono::steady_clock::time_point lastFrame{};
    bool over = false;
    int screenAwakeTold = -1;          // the wake lock last told to the page (-1: tell it again)
    std::size_t vibrationsTold = 0;
};

PageRun* page = nullptr;   // lives as long as the page

// The page's storage sync, told that the profile folder changed.
void syncProfile() {
    EM_ASM({ if (Module.torvalineSync) Module.torvalineSync(); });
}

double pageSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void syncIfWritten() {
    if (page->syncs.due(*page->store, pageSeconds())) syncProfile();
}

// What the game asks of the device (the screen kept on, vibrations), told to the page's glue
// as it changes.
void tellDevice() {
    const Engine& e = *page->engine;
    if (static_cast<int>(e.screenAwake) != page->screenAwakeTold) {
        page->screenAwakeTold = e.screenAwake ? 1 : 0;
        EM_ASM({ if (Module.torvalineScreenAwake) Module.torvalineScreenAwake($0 !== 0); }, page->screenAwakeTold);
    }
    for (; page->vibrationsTold < e.vibrations.size(); ++page->vibrationsTold)
        EM_ASM({ if (Module.torvalineVibrate) Module.torvalineVibrate($0); }, e.vibrations[page->vibrationsTold]);
}

void endRun() {
    page->over = true;
    emscripten_cancel_main_loop();
    page->engine->runQuitSteps();
    page->syncs.synced(*page->store, pageSeconds());
    syncProfile();
    EM_ASM({ if (Module.torvalineQuit) Module.torvalineQuit(); });
}

void frame() {
    if (page->over) return;
    page->window->displayCallback();   // the last frame's cost, what the browser's GPU took included
    try {
        if (page->console) {
            // The script drives the frames until it ends; then the player does.
            if (!page->console->step()) {
                const int result = page->console->scriptResult();
                page->console.reset();
                EM_ASM({ if (Module.torvalineScriptDone) Module.torvalineScriptDone($0); }, result);
            }
        } else {
            // The browser calls at the display's rate; the game's own target rate may be lower.
            using Clock = std::chrono::steady_clock;
            const int target = page->engine->graphics.targetFrameRate;
            const auto now = Clock::now();
            if (target > 0 && now - page->lastFrame < std::chrono::duration<double>(1.0 / target - 0.004)) return;
            page->lastFrame = now;
            page->window->frame();
        }
        syncIfWritten();
        tellDevice();
        if (page->engine->quitRequested() || page->window->closeRequested()) endRun();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());   // the next frame goes on
    }
}

} // namespace

int runInPage(WindowRun& run) {
    page = new PageRun;
    page->engine = &run.engine;
    page->store = &run.store;
    page->window = std::make_unique<front::WindowSession>(run.engine);
    front::WindowOptions options;
    options.title = run.title;
    options.width = run.engine.screenWidth > 0 ? run.engine.screenWidth : 1280;
    options.height = run.engine.screenHeight > 0 ? run.engine.screenHeight : 720;
    options.pace = false;   // the browser's frame callback paces
    std::string error;
    if (!page->window->open(options, error)) {
        std::fprintf(stderr, "torvaline: %s\n", error.c_str());
        return 2;
    }
    if (run.script) {
        std::ostringstream text;
        text << run.script->rdbuf();
        page->script = std::make_unique<std::istringstream>(text.str());
        ConsoleHooks hooks;
        hooks.runFrame = [] { page->window->frame(); };
        hooks.screenshot = [](const std::string& file, std::string& e) { return page->window->screenshot(file, e); };
        hooks.view = [](const std::vector<std::string>& w, std::string& a, std::string& e) { return page->window->viewCommand(w, a, e); };
        page->console = std::make_unique<Console>(run.engine, run.store, std::cout, hooks);
        page->console->beginScript(*page->script, std::cerr);
    }
    page->syncs.synced(run.store, pageSeconds());
    syncProfile();   // what the start wrote (first run, migrations)
    emscripten_set_main_loop(frame, 0, 1);   // does not return
    return 0;
}

} // namespace tv::web

/// The page was hidden or is being closed: the profile is written as at a clean quit (the last
/// good copy refreshed) and synced. The game goes on if the page comes back.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_page_hidden() {
    using namespace tv::web;
    if (!page || page->over) return;
    // The next frame decides the wake lock afresh (the browser has let go of it already).
    page->engine->reportPageHidden(true);
    page->screenAwakeTold = -1;
    try {
        page->store->flushAtQuit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());
    }
    page->syncs.synced(*page->store, pageSeconds());
    syncProfile();
}

/// Real frames the page has run, and the 3D view's share of the canvas's sides (for figures).
extern "C" EMSCRIPTEN_KEEPALIVE double torvaline_frames_run() {
    return tv::web::page && tv::web::page->window ? static_cast<double>(tv::web::page->window->framesRun()) : 0.0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double torvaline_view_share() {
    return tv::web::page && tv::web::page->window ? static_cast<double>(tv::web::page->window->renderScale()) : 0.0;
}

/// The page is shown again after it was hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_page_shown() {
    using namespace tv::web;
    if (page && !page->over) page->engine->reportPageHidden(false);
}

#if __has_include("front/device_input.h")
#include "front/device_input.h"

/// The device's left/right tilt in degrees (clockwise positive) from the page's orientation events.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_device_tilt(float degrees, int available) {
    tv::front::setDeviceTilt(degrees, available != 0);
}

/// The page's safe-area insets in canvas pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_safe_area(float left, float top, float right, float bottom) {
    tv::front::setSafeAreaInsets(left, top, right, bottom);
}
#endif
