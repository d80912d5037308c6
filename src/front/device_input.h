// What the device tells the game besides keys, pointers and pads: its tilt, and the part of
// the screen that controls may use. The browser page's glue reports both (from the device's
// orientation and the page's safe-area insets); on the desktop the window reports an
// accelerometer's tilt when SDL finds one. The window reads the latest reports once a frame.
#pragma once
#include <string_view>

#include "ui/ui_layout.h"

namespace tv::front {

/// The device's left/right tilt in degrees while held in landscape, positive when turned
/// clockwise (steers right), and whether it can tell its tilt at all (false: tilt steering
/// gives 0). Values that are not finite count as 0.
void setDeviceTilt(float degrees, bool available);
/// The safe area's insets in window pixels (the pixels screenshots and `print rect` count);
/// negative or non-finite values count as 0.
void setSafeAreaInsets(float left, float top, float right, float bottom);

/// The latest reports.
struct DeviceState {
    bool tiltAvailable = false;
    float tiltDegrees = 0.0f;
    Insets safe;
};
DeviceState deviceState();

/// The steering a tilt gives, -1..1: nothing within 1.5 degrees, full lock from 30 degrees.
float steeringFromTilt(float degrees);

/// The sentence shown instead of the game while the screen stands upright, in the language of
/// the stored code ("TR", "ALM", anything else English).
std::string_view turnYourPhoneSentence(std::string_view language);

} // namespace tv::front
