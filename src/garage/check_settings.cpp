/*
 * Copies stored preferences into the global vehicle and graphics settings. Enabling picks the
 * input source by scene name, handles the gear control and loads the steering flags; starting sets
 * the frame and shadow values, records a screen size if FirstPlay is not 1, then applies a
 * resolution. The size arithmetic sits in resolutionFor, which touches no state, so the garage
 * menu can use it as well when the quality changes.
 */
#include "garage/check_settings.h"

#include "garage/control_scheme.h"

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

namespace {
constexpr const char* kDriftArenas[] = {"DriftArena", "DriftArena1", "DriftArena2"};

bool isDriftArena(const std::string& scene) {
    for (const char* name : kDriftArenas)
        if (scene == name) return true;
    return false;
}
} // namespace

bool CheckSettings::resolutionFor(int qualityLevel, int storedWidth, int storedHeight, int& width, int& height) {
    // On false, width and height are left unwritten, so callers may use them only after a true
    // result.
    if (storedWidth <= 0 || storedHeight <= 0) return false;
    // Level 0 halves both sides by integer division: a stored 1920x1080 gives 960x540, and an odd
    // 1081 gives 540.
    width = qualityLevel == 0 ? storedWidth / 2 : storedWidth;
    height = qualityLevel == 0 ? storedHeight / 2 : storedHeight;
    return true;
}

void CheckSettings::onEnable() {
    tv::PreferenceStore& store = tv::store();
    tv::VehicleSettings& settings = tv::vehicleSettings();
    const std::string& scene = tv::loadedSceneName();
    settings.inputSource = scene == "Garage" ? tv::InputSource::Keyboard : tv::InputSource::Touch;

    if (scene != "Garage") {
        for (const char* arena : kDriftArenas) {
            if (scene == arena) continue;
            if (store.getInt(keys::Gear) != 0) {
                if (gear) gear->setActive(true);
                invoke(&CheckSettings::Gear, 0.1f);
            } else if (gear) {
                gear->setActive(false);
            }
        }
    }
    if (isDriftArena(scene)) {
        settings.autoGearbox = true;
        // Only the exact text MPH selects miles; an empty or unknown unit means km/h.
        settings.speedUnit = store.getString(keys::Units) == "MPH" ? tv::SpeedUnit::Mph : tv::SpeedUnit::Kmh;
    }
    controlType = store.getString(keys::ControlType);
    // An unknown or empty scheme name has no row, and the steering flags then keep their previous
    // values.
    if (const ControlScheme* row = controlScheme(controlType)) {
        settings.steerByTilt = row->steerByTilt;
        settings.steerByWheel = row->steerByWheel;
    }
}

void CheckSettings::Gear() {
    if (auto* car = tv::findFirstComponent<tv::VehicleController>()) {
        car->semiAutoShift = true;
        car->driveDirection = 1;
    }
}

void CheckSettings::onStart() {
    tv::GraphicsSettings& g = tv::graphics();
    g.targetFrameRate = 30;
    g.vSyncCount = 0;
    g.antiAliasing = 0;
    g.shadowCascades = 2;
    g.shadowDistance = 80;
    g.neverSleep = true;

    tv::PreferenceStore& store = tv::store();
    // The size is written before it is read back below, so a profile without one gets its
    // resolution in this same pass.
    if (store.getInt(keys::FirstPlay) != 1) {
        store.setInt(keys::ScreenWidth, tv::screenWidth());
        store.setInt(keys::ScreenHeight, tv::screenHeight());
    }
    const int storedWidth = store.getInt(keys::ScreenWidth);
    const int storedHeight = store.getInt(keys::ScreenHeight);
    if (g.qualityLevel == 0) {
        tv::logLine(std::to_string(storedWidth));
        tv::logLine(std::to_string(storedHeight));
    }
    int w = 0, h = 0;
    if (resolutionFor(g.qualityLevel, storedWidth, storedHeight, w, h)) tv::setResolution(w, h, true);
    else tv::logLine("settings: no screen size stored; the resolution stays " + std::to_string(tv::screenWidth()) + "x" +
                     std::to_string(tv::screenHeight()));
    tv::logLine("width" + std::to_string(tv::screenWidth()));
    tv::logLine("height" + std::to_string(tv::screenHeight()));
}
