// Keyboard keys and game controllers to the game's input: the engine's keys, and the pad's
// sticks and triggers as driving input with a dead zone.
#pragma once
#include <SDL.h>

#include <optional>

#include "platform/input.h"

namespace tv::front {

/// The game key a keyboard key stands for (arrows, WASD, space, Escape and the back key, J, R, Enter).
std::optional<Key> keyForScancode(SDL_Scancode code);

/// An axis value -1..1 with the dead zone taken out and the rest stretched back to -1..1.
float applyDeadZone(float value, float deadZone);

/// A pad's driving input this frame, or nothing when it is left alone (so keyboard and
/// dashboard keep control).
std::optional<DriverInput> padDriving(float leftX, float rightTrigger, float leftTrigger, bool handbrake);

inline constexpr float kStickDeadZone = 0.18f;
inline constexpr float kTriggerDeadZone = 0.06f;

} // namespace tv::front
