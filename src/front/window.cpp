// Window mode: the game in a window, driven by the host's run loop (host/host.h: a loop that
// returns on the desktop, the browser's display callbacks in a page), optionally by a console
// script whose `frames N` runs N real window frames. In a page a script hands over to the
// player at its end, every batch of profile writes is synced to the browser's storage
// (SyncSchedule: at once after a change that may not wait, every few seconds while only the
// odometer's metres are written), and a hidden or closed page flushes the profile as at a
// clean quit (the last good copy refreshed).
#include "front/window.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "engine/engine.h"
#include "front/window_session.h"
#include "host/host.h"
#include "store/sqlite_store.h"
#include "store/sync_schedule.h"

namespace tv {
namespace {

// What the frames use; on the heap, for a page's loop outlives the call that starts it.
struct WindowedRun {
    Engine* engine = nullptr;
    SqliteStore* store = nullptr;
    host::Traits host;
    std::unique_ptr<front::WindowSession> window;
    std::unique_ptr<std::istringstream> scriptCopy;   // a page's script, read whole at the start
    std::unique_ptr<Console> console;
    SyncSchedule syncs;
    std::chrono::steady_clock::time_point lastFrame{};
    int result = 0;
    int screenAwakeTold = -1;   // the wake lock last told to the host (-1: tell it again)
    std::size_t vibrationsTold = 0;

    static double seconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sync() {
        syncs.synced(*store, seconds());
        host::syncStorage();
    }
    // What the game asks of the device (the screen kept on, vibrations), told as it changes.
    void tellDevice() {
        if (static_cast<int>(engine->screenAwake) != screenAwakeTold) {
            screenAwakeTold = engine->screenAwake ? 1 : 0;
            host::keepScreenAwake(screenAwakeTold != 0);
        }
        for (; vibrationsTold < engine->vibrations.size(); ++vibrationsTold) host::vibrate(engine->vibrations[vibrationsTold]);
    }
    // One display frame; false once the run is over.
    bool frame() {
        if (host.displayPaces) window->displayCallback();   // the last frame's cost, the GPU's included
        if (console) {
            // The script drives the frames until it ends; then the player does, or the run ends.
            if (!host.displayPaces) std::this_thread::sleep_until(console->nextStepDue());
            if (!console->step()) {
                result = console->scriptResult();
                console.reset();
                if (!host::scriptEnded(result)) return false;
            }
        } else {
            // A display that calls at its own rate: the game's target rate may be lower.
            using Clock = std::chrono::steady_clock;
            const int target = engine->graphics.targetFrameRate;
            const auto now = Clock::now();
            if (host.displayPaces && target > 0 && now - lastFrame < std::chrono::duration<double>(1.0 / target - 0.004))
                return true;
            lastFrame = now;
            window->frame();
        }
        if (syncs.due(*store, seconds())) host::syncStorage();
        tellDevice();
        return console || (!engine->quitRequested() && !window->closeRequested());
    }
    void end() {
        engine->runQuitSteps();   // the profile flushed (the program's own call finds them run)
        sync();
    }
    void pageHidden(bool hidden) {
        engine->reportPageHidden(hidden);
        if (!hidden) return;
        screenAwakeTold = -1;   // the next frame decides the wake lock afresh (the browser let go of it)
        try {
            store->flushAtQuit();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "torvaline: %s\n", e.what());
        }
        sync();
    }
};

} // namespace

int runWindowed(WindowRun& run) {
    auto r = std::make_shared<WindowedRun>();
    r->engine = &run.engine;
    r->store = &run.store;
    r->host = host::traits();
    r->window = std::make_unique<front::WindowSession>(run.engine);
    front::WindowOptions options;
    options.title = run.title;
    options.width = run.engine.screenWidth > 0 ? run.engine.screenWidth : 1280;
    options.height = run.engine.screenHeight > 0 ? run.engine.screenHeight : 720;
    options.pace = !r->host.displayPaces;   // else the display's callbacks pace
    std::string error;
    if (!r->window->open(options, error)) {
        std::fprintf(stderr, "torvaline: %s\n", error.c_str());
        if (r->host.loopReturns) std::fprintf(stderr, "  to play without a window run: torvaline --headless --script FILE\n");
        return 2;
    }
    if (run.script) {
        std::istream* script = run.script;
        if (!r->host.loopReturns) {
            std::ostringstream text;
            text << run.script->rdbuf();
            r->scriptCopy = std::make_unique<std::istringstream>(text.str());
            script = r->scriptCopy.get();
        }
        front::WindowSession* window = r->window.get();
        ConsoleHooks hooks;
        hooks.runFrame = [window] { window->frame(); };
        hooks.screenshot = [window](const std::string& file, std::string& e) { return window->screenshot(file, e); };
        hooks.view = [window](const std::vector<std::string>& w, std::string& a, std::string& e) { return window->viewCommand(w, a, e); };
        r->console = std::make_unique<Console>(run.engine, run.store, std::cout, hooks);
        r->console->beginScript(*script, std::cerr);
    }
    r->sync();   // what the start wrote (first run, migrations)
    host::Loop loop;
    loop.frame = [r] { return r->frame(); };
    loop.end = [r] { r->end(); };
    loop.pageHidden = [r](bool hidden) { r->pageHidden(hidden); };
    loop.tilt = [r](float degrees, bool available) { r->window->device().setTilt(degrees, available); };
    loop.safeArea = [r](float l, float t, float rt, float b) { r->window->device().setSafeArea(l, t, rt, b); };
    loop.framesRun = [r] { return static_cast<double>(r->window->framesRun()); };
    loop.viewShare = [r] { return static_cast<double>(r->window->renderScale()); };
    host::runLoop(std::move(loop));   // a page's does not return
    return r->result;
}

} // namespace tv
