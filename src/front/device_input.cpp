#include "front/device_input.h"

#include <algorithm>
#include <cmath>

#include "profile/language.h"

namespace tv::front {

namespace {
// The one place the page's glue and the window's sensors write to: both run on the main thread.
DeviceState g_device;

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
float inset(float v) { return std::max(finiteOrZero(v), 0.0f); }
} // namespace

void setDeviceTilt(float degrees, bool available) {
    g_device.tiltAvailable = available;
    g_device.tiltDegrees = available ? finiteOrZero(degrees) : 0.0f;
}

void setSafeAreaInsets(float left, float top, float right, float bottom) {
    g_device.safe = {inset(left), inset(top), inset(right), inset(bottom)};
}

DeviceState deviceState() { return g_device; }

float steeringFromTilt(float degrees) {
    constexpr float kDeadZone = 1.5f, kFullLock = 30.0f;
    const float d = finiteOrZero(degrees);
    const float past = std::max(std::fabs(d) - kDeadZone, 0.0f) / (kFullLock - kDeadZone);
    return std::copysign(std::min(past, 1.0f), d);
}

std::string_view turnYourPhoneSentence(std::string_view language) {
    return profile::byLanguage<std::string_view>(profile::languageOfCode(language), "Oynamak için telefonunu yan çevir.",
                                                 "Dreh dein Handy quer, um zu spielen.", "Turn your phone sideways to play.");
}

} // namespace tv::front
