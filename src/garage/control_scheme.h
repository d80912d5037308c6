// The control-scheme table shared by the settings panel and the settings checker.
#pragma once
#include <string_view>

/// One row: the steering flags and which of the six control sprites each of the three
/// control buttons shows (0 tilt, 1 tilt selected, 2 wheel, 3 wheel selected, 4 buttons,
/// 5 buttons selected).
struct ControlScheme {
    std::string_view type;
    bool steerByTilt, steerByWheel;
    int tiltImage, wheelImage, buttonsImage;
};

/// The row of a "ControlType" string (compared exactly), or nullptr for any other string.
inline const ControlScheme* controlScheme(std::string_view type) {
    static constexpr ControlScheme kRows[] = {
        {"Steering Wheel", false, true, 0, 3, 4},
        {"Buttons", false, false, 0, 2, 5},
        {"Tilt", true, false, 1, 2, 4},
    };
    for (const ControlScheme& row : kRows)
        if (row.type == type) return &row;
    return nullptr;
}

/// The row of the steering the flags give: tilt over the wheel, the buttons when neither is set.
inline const ControlScheme& controlSchemeInUse(bool steerByTilt, bool steerByWheel) {
    return *controlScheme(steerByTilt ? "Tilt" : steerByWheel ? "Steering Wheel" : "Buttons");
}
