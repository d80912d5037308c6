/*
 * Stateless translation of raw device values: scancodes become game keys, and pad axes become
 * driving input once their dead zones are removed. Scancodes name places on the keyboard, so W, A,
 * S and D keep their positions on other layouts.
 */
#include "front/input_map.h"

#include <cmath>

namespace tv::front {

std::optional<Key> keyForScancode(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return Key::Escape;
    case SDL_SCANCODE_J: return Key::J;
    case SDL_SCANCODE_R: return Key::R;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    default: return std::nullopt;
    }
}

float applyDeadZone(float v, float dz) {
    float a = std::fabs(v);
    if (a <= dz) return 0.0f;
    // Output starts at 0 on the edge of the dead zone, so there is no jump: 0.59 with a zone of
    // 0.18 gives 0.41 / 0.82 = 0.5. Values beyond 1 are capped first; dz must stay below 1.
    float out = (std::fmin(a, 1.0f) - dz) / (1.0f - dz);
    return v < 0 ? -out : out;
}

std::optional<DriverInput> padDriving(float leftX, float rightTrigger, float leftTrigger, bool handbrake) {
    DriverInput in;
    in.steer = applyDeadZone(leftX, kStickDeadZone);
    in.throttle = applyDeadZone(rightTrigger, kTriggerDeadZone);
    in.brake = applyDeadZone(leftTrigger, kTriggerDeadZone);
    in.handbrake = handbrake ? 1.0f : 0.0f;
    // Comparing with exact zero works because applyDeadZone returns exactly 0 inside the zone.
    if (in.steer == 0 && in.throttle == 0 && in.brake == 0 && in.handbrake == 0) return std::nullopt;
    return in;
}

} // namespace tv::front
