// What the device tells the window besides keys, pointers and pads: its tilt, and the part of
// the screen that controls may use. A browser page's glue reports both (from the device's
// orientation and the page's safe-area insets, through the host's run loop); on the desktop
// the window reports an accelerometer's tilt when SDL finds one. Each window keeps its own
// reports and reads the latest once a frame.
#pragma once
#include "ui/ui_layout.h"

namespace tv::front {

/// The latest reports.
struct DeviceState {
    bool tiltAvailable = false;
    float tiltDegrees = 0.0f;
    Insets safe;
};

class DeviceInput {
public:
    /// The device's left/right tilt in degrees while held in landscape, positive when turned
    /// clockwise (steers right), and whether it can tell its tilt at all (false: tilt steering
    /// gives 0). Values that are not finite count as 0.
    void setTilt(float degrees, bool available);
    /// The safe area's insets in window pixels (the pixels screenshots and `print rect` count);
    /// negative or non-finite values count as 0.
    void setSafeArea(float left, float top, float right, float bottom);
    const DeviceState& state() const { return state_; }   ///< the latest reports

private:
    DeviceState state_;
};

/// The steering a tilt gives, -1..1: nothing within 1.5 degrees, full lock from 30 degrees.
float steeringFromTilt(float degrees);

} // namespace tv::front
