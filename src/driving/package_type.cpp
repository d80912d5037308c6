/*
 * Shows or hides a package by the integer stored under its object's name, and on the player's
 * touch sets that integer, raises the colour's counter and destroys the object. The stored 1 ties
 * the two methods together: what the trigger writes, the next start reads.
 */
#include "driving/package_type.h"

#include "platform/pickup.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"

std::string_view PackageType::colourName(Package p) {
    switch (p) {
    case Package::Green: return "Green";
    case Package::Blue: return "Blue";
    case Package::Red: return "Red";
    }
    return "Green";
}

void PackageType::onStart() {
    const bool collected = tv::store().getInt(object().name()) == 1;
    object().setActive(!collected);
    isCollected = collected;
    auto* renderer = object().getComponent<tv::Renderer>();
    if (!renderer) return;
    switch (_packageType) {
    case Package::Green: renderer->material = greenPackageMat; break;
    case Package::Blue: renderer->material = bluePackageMat; break;
    case Package::Red: renderer->material = redPackageMat; break;
    }
}

void PackageType::onTriggerEnter(tv::Object& other) {
    if (other.tag() != "Player" || object().isDestroyed()) return;
    tv::PreferenceStore& s = tv::store();
    // Stops a second count: a package whose flag is already 1 changes no counter, whatever
    // isCollected says.
    if (s.getInt(object().name()) == 1) return;
    s.setInt(object().name(), 1);
    const std::string counter = keys::packages(colourName(_packageType));
    s.setInt(counter, s.getInt(counter) + 1);
    tv::reportPickup(object(), tv::PickupKind::Package);
    tv::destroy(object());
}
