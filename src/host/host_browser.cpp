// The browser host: the page's canvas, tabs for addresses, a WebGL 2 (OpenGL ES 3.0) context,
// the profile folder mounted on the browser's storage by the page (tools/web/page.js), which
// copies it back when told, and the frames run on the browser's display callbacks. The page's
// glue reaches the running loop through the functions exported at the end.
#include "host/host.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace tv::host {
namespace {

struct PageLoop {
    Loop loop;
    bool over = false;
};

PageLoop* page = nullptr;   // lives as long as the page

void frame() {
    if (!page || page->over) return;
    bool more = true;
    try {
        more = page->loop.frame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());   // the next frame goes on
    }
    if (more) return;
    page->over = true;
    emscripten_cancel_main_loop();
    try {
        if (page->loop.end) page->loop.end();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());
    }
    EM_ASM({ if (Module.torvalineQuit) Module.torvalineQuit(); });
}

} // namespace

bool displayAvailable() { return true; }   // the page's canvas

bool openAddress(const std::string& url, std::string&) {
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    return true;
}

GlAttributes glAttributes() {
    GlAttributes a;
    a.major = 3;
    a.minor = 0;
    a.es = true;
    return a;
}

Storage storage() {
    Storage s;
    s.writeAheadLog = false;
    return s;
}

void syncStorage() {
    EM_ASM({ if (Module.torvalineSync) Module.torvalineSync(); });
}

void keepScreenAwake(bool on) {
    EM_ASM({ if (Module.torvalineScreenAwake) Module.torvalineScreenAwake($0 !== 0); }, on ? 1 : 0);
}

void vibrate(int milliseconds) {
    EM_ASM({ if (Module.torvalineVibrate) Module.torvalineVibrate($0); }, milliseconds);
}

Traits traits() {
    Traits t;
    t.displayPaces = true;
    t.loopReturns = false;
    return t;
}

void runLoop(Loop loop) {
    page = new PageLoop{std::move(loop)};
    emscripten_set_main_loop(frame, 0, 1);   // does not return
}

bool scriptEnded(int result) {
    EM_ASM({ if (Module.torvalineScriptDone) Module.torvalineScriptDone($0); }, result);
    return true;
}

} // namespace tv::host

using tv::host::page;

/// The page was hidden or is being closed (the run flushes the profile as at a clean quit); the
/// game goes on if the page comes back.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_page_hidden() {
    if (!page || page->over || !page->loop.pageHidden) return;
    try {
        page->loop.pageHidden(true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());
    }
}

/// The page is shown again after it was hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_page_shown() {
    if (page && !page->over && page->loop.pageHidden) page->loop.pageHidden(false);
}

/// Real frames the page has run, and the 3D view's share of the canvas's sides (for figures).
extern "C" EMSCRIPTEN_KEEPALIVE double torvaline_frames_run() {
    return page && page->loop.framesRun ? page->loop.framesRun() : 0.0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double torvaline_view_share() {
    return page && page->loop.viewShare ? page->loop.viewShare() : 0.0;
}

/// The device's left/right tilt in degrees (clockwise positive) from the page's orientation events.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_device_tilt(float degrees, int available) {
    if (page && page->loop.tilt) page->loop.tilt(degrees, available != 0);
}

/// The page's safe-area insets in canvas pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void torvaline_safe_area(float left, float top, float right, float bottom) {
    if (page && page->loop.safeArea) page->loop.safeArea(left, top, right, bottom);
}
