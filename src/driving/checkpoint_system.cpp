#include "driving/checkpoint_system.h"

#include <algorithm>
#include <cmath>

#include "platform/pickup.h"
#include "platform/scene.h"

namespace {
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}
constexpr float kDipLift = 0.3f;   // metres the arrow rises for a point straight down
} // namespace

void checkpointSystem::onStart() {
    checkPointObject = tv::findByName("CheckPoints");
    checkPoints.clear();
    if (!checkPointObject) return;
    for (int i = 0; i < checkPointObject->childCount(); ++i) checkPoints.emplace_back(&checkPointObject->child(i));
}

void checkpointSystem::onTriggerEnter(tv::Object& other) {
    if (other.tag() != "Check Point") return;
    tv::reportPickup(other, tv::PickupKind::Checkpoint);
    enableNextCheckPoint();
}

void checkpointSystem::enableNextCheckPoint() {
    const int n = static_cast<int>(checkPoints.size());
    if (n == 0) return;
    const int old = currentPoint;
    currentPoint = old + 1;
    // With three checkpoints, leaving index 2 gives 3, which wraps to 0. Hiding comes before
    // showing because with a single checkpoint both calls hit the same object, and it must end up
    // shown.
    if (currentPoint == n) {
        setShown(checkPoints[static_cast<size_t>(n - 1)], false);
        currentPoint = 0;
        setShown(checkPoints[0], true);
    } else if (old >= 0 && currentPoint < n) {
        setShown(checkPoints[static_cast<size_t>(old)], false);
        setShown(checkPoints[static_cast<size_t>(currentPoint)], true);
    }
}

// The guidance.

std::string CheckpointGuide::distanceCaption(float metres, tv::SpeedUnit unit) {
    metres = std::max(0.0f, metres);
    auto oneDecimal = [](float v) {
        const long tenths = std::lround(v * 10.0f);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    };
    if (unit == tv::SpeedUnit::Mph) {
        // 170 m is 557.7 ft, shown to the nearest ten as "560 ft".
        const float feet = metres / 0.3048f;
        if (feet < 1000.0f) return std::to_string(std::lround(feet / 10.0f) * 10) + " ft";
        return oneDecimal(metres / 1609.344f) + " mi";
    }
    // The limit is where rounding would reach 1000: 999.4 reads "999 m", while 999.6 goes on to
    // read "1.0 km".
    if (metres < 999.5f) return std::to_string(std::lround(metres)) + " m";
    return oneDecimal(metres / 1000.0f) + " km";
}

tv::Quat CheckpointGuide::arrowTurn(tv::Vec3 carForward, tv::Vec3 towards) {
    // The view follows the car from behind and a little above, so a flat arrow lying along the
    // ground direction would be seen end-on (a disc or a line) whenever the checkpoint is ahead.
    // Its point keeps the checkpoint's side, and the part of the direction that lies ahead is
    // turned upwards (behind: downwards) by kRise: ahead reads as up on the screen, as on a
    // road sign. The flat face is turned as far towards the following view as the point allows.
    constexpr float kRise = 55.0f * 0.0174532925f;
    tv::Vec3 ahead = tv::normalized(tv::Vec3{carForward.x, 0.0f, carForward.z});
    if (tv::length(ahead) < 0.5f) ahead = towards;
    const tv::Vec3 side = tv::normalized(tv::Vec3{ahead.z, 0.0f, -ahead.x});
    const float a = tv::dot(towards, ahead), r = tv::dot(towards, side);
    const tv::Vec3 up{0, 1, 0};
    const tv::Vec3 tip = tv::normalized(side * r + (ahead * std::cos(kRise) + up * std::sin(kRise)) * a);
    const tv::Vec3 viewer = tv::normalized(up * 0.25f - ahead);
    const tv::Vec3 face = tv::normalized(viewer - tip * tv::dot(viewer, tip));
    return tv::lookRotation(tip, face);
}

void CheckpointGuide::show(bool on) {
    // Touches only objects whose state differs, since this runs every frame.
    for (tv::Object* o : {arrow.get(), panel.get()})
        if (o && o->activeSelf() != on) o->setActive(on);
}

void CheckpointGuide::onLateUpdate() {
    if (!car_) car_ = tv::findWithTag("Player");
    const checkpointSystem* cycle = car_ ? car_->getComponent<checkpointSystem>() : nullptr;
    const int n = cycle ? static_cast<int>(cycle->checkPoints.size()) : 0;
    const int lit = cycle ? cycle->currentPoint : -1;
    const tv::Object* target =
        n > 0 && lit >= 0 && lit < n ? cycle->checkPoints[static_cast<size_t>(lit)].get() : nullptr;
    // Only a run whose checkpoints are shown is guided.
    if (!target || !cycle->checkPointObject || !cycle->checkPointObject->isShown()) {
        show(false);
        return;
    }
    show(true);
    const tv::Vec3 from = car_->position();
    const tv::Vec3 to = target->position();
    tv::Vec3 towards{to.x - from.x, 0.0f, to.z - from.z};
    const float distance = tv::length(towards);
    if (arrow) {
        if (distance > 0.01f) arrow->setRotation(arrowTurn(car_->forward(), towards * (1.0f / distance)));
        // An arrow dipping towards a checkpoint behind rides higher, its point clear of the roof.
        const float dip = std::max(0.0f, -arrow->forward().y);
        arrow->setPosition(from + tv::Vec3{0, height + kDipLift * dip, 0});
    }
    if (numberText) numberText->text = std::to_string(lit + 1) + "/" + std::to_string(n);
    if (distanceText) distanceText->text = distanceCaption(distance, tv::vehicleSettings().speedUnit);
}
