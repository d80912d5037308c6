/*
 * Prepares a driving scene from the stored choices. CarSpawner builds the car during the creation
 * steps, which the engine runs before the start steps, so GameModeController can look for it in
 * onStart and switch the traffic spawner it carries. ModeDetector hides the pickups whose stored
 * int is 1.
 */
#include "driving/scene_setup.h"

#include <string>

#include "driving/pause_menu.h"
#include "platform/app.h"
#include "platform/store.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

void CarSpawner::onCreate() {
    // The handling settings outlive the scene: each drive sets the one it needs.
    tv::vehicleSettings().handlingPreset =
        isDriftArena(tv::loadedSceneName()) ? tv::HandlingPreset::Drift : tv::HandlingPreset::Default;
    carNumber = tv::store().getInt(keys::SelectedCar);
    if (cars.empty()) {
        tv::logLine("driving: the car spawner of \"" + tv::loadedSceneName() + "\" holds no car templates");
        return;
    }
    int index = carNumber;
    // Catches negative and too large values: with five templates, 5 spawns car 0. The stored
    // choice is not rewritten.
    if (index < 0 || index >= static_cast<int>(cars.size())) {
        tv::logLine("driving: stored SelectedCar " + std::to_string(carNumber) + " is not a car of \"" +
                    tv::loadedSceneName() + "\"; spawning car 0");
        index = 0;
    }
    const tv::Prefab& chosen = cars[static_cast<size_t>(index)];
    const tv::Vec3 at = spawnTransform ? spawnTransform->position() : object().position();
    // Engine::instantiate appends "(Clone)" to the template's name, so the plain name is set again
    // below.
    tv::Object& instance = tv::instantiate(chosen, at, object().rotation());
    car = &instance;
    // The setup store keys by the car's name: it must be the garage car's name exactly.
    instance.setName(chosen.name);
    auto* controller = instance.getComponent<tv::VehicleController>();
    if (!controller) {
        tv::logLine("driving: car template \"" + chosen.name + "\" has no VehicleController");
        return;
    }
    tv::VehicleCustomization::loadCarSetup(*controller);
    // Set after the stored setup is loaded, so these five values hold whatever it contains.
    controller->antiLockBrakes = false;
    controller->tractionControl = false;
    controller->stabilityControl = false;
    controller->steeringAssist = false;
    controller->tractionAssist = true;
}

void GameModeController::onCreate() {
    // Done at creation, so objects hidden here do not reach their start steps.
    if (checkpointObjects) checkpointObjects->setActive(tv::store().getInt(keys::CheckPointMode) == 1);
}

void GameModeController::onStart() {
    playerCar = tv::findWithTag("Player");
    if (!playerCar) return;
    const std::string& scene = tv::loadedSceneName();
    // In other scenes the car's traffic spawner keeps the state its template gave it.
    if (scene != "City With Traffic" && scene != "City") return;
    auto* spawner = playerCar->getComponentInChildren<tv::TrafficSpawner>();
    if (!spawner) return;
    spawner->object().setActive(scene == "City With Traffic");
}

void ModeDetector::onStart() {
    if (tv::loadedSceneName() != "City" || !moneyBonus) return;
    const int n = moneyBonus->childCount();
    // Sized first, so that entry i is child i.
    moneyBonusObjects.assign(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        tv::Object& pickup = moneyBonus->child(i);
        moneyBonusObjects[static_cast<size_t>(i)] = &pickup;
        pickup.setActive(tv::store().getInt(pickup.name()) != 1);
    }
}
