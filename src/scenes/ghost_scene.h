// The ghost of the drift arenas in the scenes: the recorder, the ghost car of the arena's kept
// run, its line on the game-over panel, and the settings' switch.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"

class languageSystem;
class languageSystemForPause;

namespace scenes {

/// Alpha the ghost car is drawn with.
inline constexpr float kGhostOpacity = 0.4f;

/// The recorder on controller and, when the arena has a usable kept run, the ghost car
/// "GhostCar" (tagged "Ghost") of that run's car and paint; the game-over line
/// "Text_GhostBeaten" on panel.
void buildGhost(int arena, float runSeconds, tv::Object& controller, tv::Object& panel, languageSystemForPause& texts);

/// The settings' ghost switch "Toggle_Ghost" at r on panel, on unless switched off; returns it.
tv::Toggle* buildGhostToggle(tv::Object& panel, float x, float y, languageSystem& texts);

} // namespace scenes
