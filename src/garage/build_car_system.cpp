/*
 * Shows one spoiler variant at a time and lets the player browse them without saving anything. The
 * stored index is read when the car is created or enabled, and the step methods then move only
 * currentSpoiler. After each step the garage menu is told how the variant on show compares with
 * the stored one.
 */
#include "garage/build_car_system.h"

#include "garage/menu_script.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"

namespace {
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

void BuildCarSystem::onCreate() {
    ShowSelectedSpoiler();
    if (tv::loadedSceneName() == "Garage")
        if (tv::Object* scripts = tv::findWithTag("Scripts")) menuScript = scripts->getComponent<MenuScript>();
}

void BuildCarSystem::onEnable() {
    tv::logLine("test");
    // ShowSelectedSpoiler only switches a variant on, so one left over from browsing would stay
    // visible beside the stored one without this loop.
    for (auto& s : spoilers) setShown(s, false);
    ShowSelectedSpoiler();
}

void BuildCarSystem::ShowSelectedSpoiler() {
    currentSpoiler = tv::store().getInt(keys::IdSpoiler);
    // A stored index this car does not have shows the car without a spoiler.
    if (currentSpoiler < 0 || currentSpoiler >= static_cast<int>(spoilers.size())) currentSpoiler = 0;
    if (!spoilers.empty()) setShown(spoilers[static_cast<size_t>(currentSpoiler)], true);
}

void BuildCarSystem::nextSpoiler() {
    const int n = static_cast<int>(spoilers.size());
    if (n == 0) return;
    // Indexing is unchecked here and relies on ShowSelectedSpoiler having brought currentSpoiler
    // into range.
    setShown(spoilers[static_cast<size_t>(currentSpoiler)], false);
    currentSpoiler = currentSpoiler == n - 1 ? 0 : currentSpoiler + 1;
    setShown(spoilers[static_cast<size_t>(currentSpoiler)], true);
    selectedSpoiler();
}

void BuildCarSystem::backSpoiler() {
    const int n = static_cast<int>(spoilers.size());
    if (n == 0) return;
    setShown(spoilers[static_cast<size_t>(currentSpoiler)], false);
    currentSpoiler = currentSpoiler == 0 ? n - 1 : currentSpoiler - 1;
    setShown(spoilers[static_cast<size_t>(currentSpoiler)], true);
    selectedSpoiler();
}

void BuildCarSystem::selectedSpoiler() {
    if (!menuScript) return;
    // With variant 2 stored and variant 0 on show, the flags are 0 and 1.
    menuScript->selectedSpoiler(currentSpoiler == tv::store().getInt(keys::IdSpoiler) ? 1 : 0, currentSpoiler == 0 ? 1 : 0);
}
