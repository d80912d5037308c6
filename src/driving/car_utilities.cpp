/*
 * Ties small driving helpers to the object tagged "Player": the buttons, the tail lights and the
 * look-at objects fetch it or its controller once at start and skip their work on it when it is
 * missing. The odometer takes the stored totals at start as a fixed base and rewrites the store
 * from that base plus the drive so far, so repeated writes add nothing twice. One lifting helper
 * serves both the jump key and the rescue of a fallen car.
 */
#include "driving/car_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/stored_int.h"

namespace {
tv::VehicleController* playerController() {
    tv::Object* car = tv::findWithTag("Player");
    return car ? car->getComponent<tv::VehicleController>() : nullptr;
}
void lift(tv::Object& o, float up) {
    tv::Vec3 p = o.position();
    p.y += up;
    o.setPosition(p);
}
} // namespace

void DistanceCalculator::onStart() {
    lastPosition = object().position();
    tv::logLine("Distance : " + std::to_string(tv::store().getInt(keys::KM)));
    KM = tv::store().getInt(keys::KM);
    // The carry in onUpdate counts on a remainder below one kilometre, so a stored 1500 starts as
    // 999.
    metresBefore = std::clamp(tv::store().getInt(keys::KMMetres), 0, 999);
    tv::Object* label = tv::findByName("Text_Distance");
    distanceText = label ? label->getComponent<tv::Text>() : nullptr;
    if (distanceText) distanceText->text = distanceLabel(0);
}

void DistanceCalculator::onUpdate() {
    const tv::Vec3 now = object().position();
    distanceTravelled += tv::distance(now, lastPosition);
    lastPosition = now;
    iDistance = static_cast<int>(std::ceil(distanceTravelled * 1.2f));
    // The metres carried from earlier drives count towards the next whole kilometre.
    const std::int64_t metres = static_cast<std::int64_t>(metresBefore) + iDistance;
    // With 900 metres carried and 250 driven, the sum of 1150 adds one kilometre to the starting
    // KM and leaves 150 for KMMetres.
    tv::store().setInt(keys::KM, profile::saturatingAdd(KM, static_cast<int>(std::min<std::int64_t>(metres / 1000, INT32_MAX))));
    // shownMetres starts at -1, so the first frame gets through; later the text and the metres are
    // written only when the rounded-up count changes.
    if (iDistance != shownMetres) {
        shownMetres = iDistance;
        tv::store().setInt(keys::KMMetres, static_cast<int>(metres % 1000));
        if (distanceText) distanceText->text = distanceLabel(iDistance);
    }
    // A car at -15 comes back at 25.
    if (now.y <= -15.0f && tv::loadedSceneName() != "DriftArena") lift(object(), 40.0f);
}

std::string DistanceCalculator::distanceLabel(int metres) {
    // Integer division cuts instead of rounding: 1499 metres are 14 tenths and read "1.4 KM".
    const int tenths = std::max(metres, 0) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " KM";
}

void CarJumper::onUpdate() {
    if (tv::keyDown(tv::Key::J)) lift(object(), static_cast<float>(jumpDistance));
}

void ManualResetCar::onStart() { script = playerController(); }

void ManualResetCar::resetCarButton() {
    if (script) script->putBackOnWheels();
}

void RepairScript::onStart() { script = playerController(); }

void RepairScript::RepairCar() {
    if (script) script->repairRequested = true;
}

void Fren::onStart() {
    car = playerController();
    tv::Object* lights = tv::findByName("Taillights");
    lightMesh = lights ? lights->getComponent<tv::Renderer>() : nullptr;
    if (!lightMesh) tv::logLine("driving: no shown \"Taillights\" with a renderer in \"" + tv::loadedSceneName() + "\"");
}

void Fren::onUpdate() {
    if (!lightMesh || !lightMesh->material) return;
    // Either source is enough, and a missing pedal or car counts as not braking.
    const bool braking = (target && target->isHeld()) || (car && car->driveDirection < 0);
    lightMesh->material->color = braking ? tv::Color{1, 0, 0, 1} : tv::color255(150, 150, 150, 255);
}

void LookAtTarget::onStart() {
    minDistance = 35.0f;
    player = tv::findWithTag("Player");
}

void LookAtTarget::onUpdate() {
    if (looking_ || !player) return;
    if (tv::distance(object().position(), player->position()) > minDistance) return;
    if (tv::store().getInt(keys::CheckPointMode) == 1) {
        object().setActive(false);
        return;
    }
    // Set before the repeating call starts, so later frames return early and do not start a second
    // one. The distance is not tested again, so the object keeps turning after the player has
    // left.
    looking_ = true;
    invokeRepeating(&LookAtTarget::LookAtPlayer, 0.1f, 0.1f);
}

void LookAtTarget::LookAtPlayer() {
    if (cameraObject) object().lookAt(cameraObject->position());
}
