/*
 * Moves a single lit checkpoint around a ring and points the driver to it. Trigger contacts with
 * objects tagged "Check Point" advance currentPoint, and the guide reads that index and the list
 * from the player car every frame, keeping no copy of its own. The list is filled in onStart;
 * while it is empty, contacts change nothing and the guide stays hidden.
 */
#include "driving/checkpoint_system.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"

namespace {
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

void checkpointSystem::onStart() {
    checkPointObject = tv::findByName("CheckPoints");
    checkPoints.clear();
    if (!checkPointObject) return;
    for (int i = 0; i < checkPointObject->childCount(); ++i) checkPoints.emplace_back(&checkPointObject->child(i));
}

void checkpointSystem::onTriggerEnter(tv::Object& other) {
    if (other.tag() == "Check Point") enableNextCheckPoint();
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
    // An index outside the list gives no target, which hides the guidance just as a missing car
    // does.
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
    // Height is dropped, so the arrow stays level and the caption gives the distance over the
    // ground.
    tv::Vec3 towards{to.x - from.x, 0.0f, to.z - from.z};
    const float distance = tv::length(towards);
    if (arrow) {
        arrow->setPosition(from + tv::Vec3{0, height, 0});
        // Almost on top of the checkpoint there is no usable direction and the division would blow
        // up, so the arrow keeps its last heading.
        if (distance > 0.01f) arrow->setRotation(tv::lookRotation(towards * (1.0f / distance)));
    }
    if (numberText) numberText->text = std::to_string(lit + 1) + "/" + std::to_string(n);
    if (distanceText) distanceText->text = distanceCaption(distance, tv::vehicleSettings().speedUnit);
}
