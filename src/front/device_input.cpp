/*
 * Keeps the latest tilt and safe-area reports, cleaned of non-finite values as they come in, and
 * turns a tilt into steering with a dead zone and a full lock.
 */
#include "front/device_input.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

namespace {
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
float inset(float v) { return std::max(finiteOrZero(v), 0.0f); }
} // namespace

void DeviceInput::setTilt(float degrees, bool available) {
    state_.tiltAvailable = available;
    state_.tiltDegrees = available ? finiteOrZero(degrees) : 0.0f;
}

void DeviceInput::setSafeArea(float left, float top, float right, float bottom) {
    state_.safe = {inset(left), inset(top), inset(right), inset(bottom)};
}

float steeringFromTilt(float degrees) {
    constexpr float kDeadZone = 1.5f, kFullLock = 30.0f;
    const float d = finiteOrZero(degrees);
    // Measured from the dead zone's edge, so steering starts without a jump: 15.75 degrees gives
    // 14.25 / 28.5 = 0.5.
    const float past = std::max(std::fabs(d) - kDeadZone, 0.0f) / (kFullLock - kDeadZone);
    return std::copysign(std::min(past, 1.0f), d);
}

} // namespace tv::front
