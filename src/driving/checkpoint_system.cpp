#include "driving/checkpoint_system.h"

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
    if (currentPoint == n) {
        setShown(checkPoints[static_cast<size_t>(n - 1)], false);
        currentPoint = 0;
        setShown(checkPoints[0], true);
    } else if (old >= 0 && currentPoint < n) {
        setShown(checkPoints[static_cast<size_t>(old)], false);
        setShown(checkPoints[static_cast<size_t>(currentPoint)], true);
    }
}
