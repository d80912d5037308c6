// Window mode: the game in an SDL2 window, optionally driven by a console script whose
// `frames N` runs N real window frames.
#include "front/window.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "console/console.h"
#include "engine/engine.h"
#include "front/window_session.h"
#ifdef __EMSCRIPTEN__
#include "web/page.h"
#endif

namespace tv {

int runWindowed(WindowRun& run) {
#ifdef __EMSCRIPTEN__
    return web::runInPage(run);   // the browser calls the frames
#endif
    front::WindowSession window(run.engine);
    front::WindowOptions options;
    options.title = run.title;
    options.width = run.engine.screenWidth > 0 ? run.engine.screenWidth : 1280;
    options.height = run.engine.screenHeight > 0 ? run.engine.screenHeight : 720;
    std::string error;
    if (!window.open(options, error)) {
        std::fprintf(stderr, "torvaline: %s\n  to play without a window run: torvaline --headless --script FILE\n",
                     error.c_str());
        return 2;
    }
    if (run.script) {
        ConsoleHooks hooks;
        hooks.runFrame = [&window] { window.frame(); };
        hooks.screenshot = [&window](const std::string& file, std::string& e) { return window.screenshot(file, e); };
        hooks.view = [&window](const std::vector<std::string>& w, std::string& a, std::string& e) { return window.viewCommand(w, a, e); };
        Console console(run.engine, run.store, std::cout, hooks);
        return console.runScript(*run.script, std::cerr);
    }
    while (!run.engine.quitRequested() && !window.closeRequested()) window.frame();
    return 0;
}

} // namespace tv
