// Keyboard and device input sampled once per frame, and the frame's driving input record that
// every source of driving input writes and the player's car reads.
#pragma once
#include <cstdint>

#include "platform/object.h"

namespace tv {

/// The keys the game and the window use.
enum class Key { Escape, J, R, Space, Up, Down, Left, Right, W, A, S, D, Enter, Count };

bool keyDown(Key key);        ///< went down in this frame
bool keyHeld(Key key);        ///< is down now
float deviceTilt();           ///< left/right tilt of the device, -1..1 (0 on a desktop)

/// The player's driving input, each 0..1 (steer -1..1, right positive).
struct DriverInput {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
};

/// Where driving input comes from, in rising precedence: the pad takes the place of keys and
/// on-screen controls while it is used, the console's `drive` takes the place of all of them.
/// Keys and on-screen controls add up (pedals: the stronger; steering: keys first).
enum class InputOrigin : std::uint8_t { None, Keys, Touch, Pad, Console };

/// One frame's driving input: what the player's car obeys, and which source gave each part
/// (None for a part nobody touched).
struct DrivingInput {
    DriverInput value;
    InputOrigin throttleFrom = InputOrigin::None;
    InputOrigin brakeFrom = InputOrigin::None;
    InputOrigin steerFrom = InputOrigin::None;
    InputOrigin handbrakeFrom = InputOrigin::None;
};

/// This frame's driving input, written by every source when the frame's input is sampled.
const DrivingInput& drivingInput();

/// Folds one source's input into a frame's record by the precedence of InputOrigin.
void addDrivingInput(DrivingInput& record, InputOrigin origin, const DriverInput& input);

/// An on-screen driving control (a pedal, the steering wheel). While it is active and enabled
/// the engine asks it for its part of the touch input each time it samples a frame's input.
class DrivingControl : public Component {
public:
    /// Adds this control's part to the touch input of the frame (steer adds up, pedals take the stronger).
    virtual void addInput(DriverInput& touch) const = 0;
    void onEnable() override;
    void onDisable() override;
};

} // namespace tv
