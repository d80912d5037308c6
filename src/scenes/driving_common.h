// What every driving scene shares: the player car templates, the dashboard, the pause panel,
// the loading screen, the camera, the game controller and the checks on stored names.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/cars.h"

class PauseMenu;
class languageSystemForPause;

namespace scenes {

/// How a scene's car templates are equipped.
struct CarTemplateKit {
    bool drifting = false;        ///< drift scoring (the arenas), else pickups and checkpoints
    bool trafficActive = true;    ///< the TrafficSpawner child starts active
    float driftSeconds = 100.0f;  ///< length of a drift run
};
/// A car's materials in the paint the garage stored for it (authored colours where none).
CarMaterials paintedCarMaterials(int index);
/// One template per car index of the garage, in garage order, under the garage names.
std::vector<tv::Prefab> playerCarTemplates(const CarTemplateKit& kit);

/// The interface and controllers every driving scene holds.
struct DrivingScene {
    tv::Object* hud = nullptr;             ///< "Canvas_Hud": the pause button, the bonus text, ads
    tv::Object* dashboard = nullptr;       ///< "Canvas_Dashboard"
    tv::Object* gearSlot = nullptr;        ///< the pause menu's hidden gear slot
    tv::Object* gearButton = nullptr;      ///< "Button_Gear", the settings checker's gear control
    tv::Object* handbrake = nullptr;       ///< "Button_Handbrake"
    tv::Object* resetButton = nullptr;     ///< "Button_Reset"
    tv::Object* drivingControls = nullptr; ///< the pause button's group
    tv::Button* pauseButton = nullptr;     ///< "Button_Pause"
    tv::Button* resumeButton = nullptr;    ///< "Button_Resume"
    tv::Button* restartButton = nullptr;   ///< "Button_Restart"
    tv::Button* returnButton = nullptr;    ///< "Button_ReturnMenu"
    tv::Object* controller = nullptr;      ///< "GameController": carries the scene's controllers
    tv::Object* cameraTarget = nullptr;    ///< follows the car behind, where the chase camera is
    PauseMenu* pause = nullptr;
    languageSystemForPause* texts = nullptr;
};

/// Camera, sun, dashboard, HUD, pause panel, loading screen, ads, settings
/// checker and the game controller with PauseMenu and languageSystemForPause. The city
/// scenes wire the pause panel's buttons to PauseMenu; the arenas wire their own.
DrivingScene buildDrivingScene();

/// The spawner of the player car at a point, facing along rotation.
void buildCarSpawner(tv::Vec3 at, tv::Quat rotation, const CarTemplateKit& kit);

/// Starts a build of scene: the names it claimed in an earlier build are free again.
void beginStoredNames(const std::string& scene);
/// Claims name for a stored-flag object (pickup, package) of scene: false, with one log
/// line, when it is a key of the profile catalogue or already claimed (by any scene).
bool claimStoredName(const std::string& scene, const std::string& name);
/// Every name claimed so far, with its scene (the scene walk of the tests reads it).
const std::vector<std::pair<std::string, std::string>>& claimedStoredNames();

/// A plain shared material.
std::shared_ptr<tv::Material> paint(const char* name, tv::Color c);

} // namespace scenes
