// The device's reports (page hidden, screen upright) and the game's requests to it (the screen
// kept on, vibrations), kept by the engine so that a headless run decides the same.
#include <algorithm>

#include "engine/engine.h"
#include "platform/device.h"

namespace tv {

void Engine::reportPageHidden(bool hidden) {
    pageHidden_ = hidden;
    if (hidden) awayReportedAt_ = frame_;
}

void Engine::reportScreenUpright(bool upright) {
    screenUpright_ = upright;
    if (upright) awayReportedAt_ = frame_;
}

// A report between frames comes while frame_ still counts the last one: it holds through the next.
bool Engine::deviceAway() const { return pageHidden_ || screenUpright_ || awayReportedAt_ + 1 >= frame_; }

bool deviceAway() { return Engine::current().deviceAway(); }
void keepScreenAwake(bool on) { Engine::current().screenAwake = on; }
void vibrate(int milliseconds) { Engine::current().vibrations.push_back(std::clamp(milliseconds, 1, 1000)); }

} // namespace tv
