// The frame's driving input record: how the sources fold into it, and the on-screen controls
// that join the engine's sampling while they are active.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/input.h"

namespace tv {

namespace {
// Keys and on-screen controls share the lowest rank and add up; each rank above replaces
// everything below it.
int rank(InputOrigin o) {
    switch (o) {
    case InputOrigin::None: return 0;
    case InputOrigin::Keys:
    case InputOrigin::Touch: return 1;
    case InputOrigin::Pad: return 2;
    case InputOrigin::Console: return 3;
    }
    return 0;
}

float clampUnit(float v, float low) { return std::isfinite(v) ? std::clamp(v, low, 1.0f) : 0.0f; }
} // namespace

void addDrivingInput(DrivingInput& r, InputOrigin origin, const DriverInput& in) {
    const DriverInput v{clampUnit(in.throttle, 0.0f), clampUnit(in.brake, 0.0f), clampUnit(in.steer, -1.0f),
                        clampUnit(in.handbrake, 0.0f)};
    const int top = std::max({rank(r.throttleFrom), rank(r.brakeFrom), rank(r.steerFrom), rank(r.handbrakeFrom)});
    const int mine = rank(origin);
    if (mine < top || origin == InputOrigin::None) return;
    if (mine > 1) {
        // The pad or the console: all of the input is theirs, untouched parts included.
        r.value = v;
        r.throttleFrom = r.brakeFrom = r.steerFrom = r.handbrakeFrom = origin;
        return;
    }
    auto pedal = [&](float& to, InputOrigin& from, float x) {
        if (x > to) {
            to = x;
            from = origin;
        }
    };
    pedal(r.value.throttle, r.throttleFrom, v.throttle);
    pedal(r.value.brake, r.brakeFrom, v.brake);
    pedal(r.value.handbrake, r.handbrakeFrom, v.handbrake);
    if (r.value.steer == 0.0f && v.steer != 0.0f) {
        r.value.steer = v.steer;
        r.steerFrom = origin;
    }
}

const DrivingInput& drivingInput() { return Engine::current().drivingInput(); }

void DrivingControl::onEnable() {
    if (Engine* e = runningEngine()) e->addDrivingControl(*this);
}
void DrivingControl::onDisable() {
    if (Engine* e = runningEngine()) e->removeDrivingControl(*this);
}

} // namespace tv
