/*
 * Runs the garage carousel: one car is active at a time, and the arrows step through either the
 * cars or the current car's spoilers. The start-up code takes the stored car as the first one on
 * show; later steps change only currentCar and leave the stored choice alone. Each car step also
 * hides messages belonging to the previous car and sets up the ownership panel's requirement
 * fields for the new one.
 */
#include "garage/car_select_system.h"

#include "garage/build_car_system.h"
#include "garage/car_info.h"
#include "garage/car_ownership.h"
#include "garage/menu_script.h"
#include "platform/app.h"
#include "platform/store.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

// The flag limits the log to one line, as carAt runs every frame and would otherwise repeat it.
// The fallback 0 is not a usable index when the list is empty, so callers check for that
// themselves.
int CarSelectSystem::validIndex(int index) const {
    if (index >= 0 && index < static_cast<int>(cars.size())) return index;
    if (!reportedBadIndex_) {
        reportedBadIndex_ = true;
        tv::logLine("garage: car index " + std::to_string(index) + " is not in the car list; showing car 0");
    }
    return 0;
}

tv::Object* CarSelectSystem::carAt(int index) const {
    if (cars.empty()) return nullptr;
    return cars[static_cast<size_t>(validIndex(index))].get();
}

void CarSelectSystem::onStart() {
    // Validating here makes currentCar agree with the car that ShowSelectedCar activates, which it
    // looks up from the store.
    currentCar = validIndex(tv::store().getInt(keys::SelectedCar));
    ShowSelectedCar();
    menuScript = object().getComponent<MenuScript>();
    CheckRequirements();   // the car on show when the garage opens, as the arrows would
}

void CarSelectSystem::onUpdate() {
    tv::Object* car = carAt(currentCar);
    // Refreshed each frame so that the spoiler arrows act on the car on show; it is null for a car
    // without a spoiler system.
    buildCarSystem = car ? car->getComponentInChildren<BuildCarSystem>() : nullptr;
}

void CarSelectSystem::ShowSelectedCar() {
    for (auto& car : cars)
        if (car) car->setActive(false);
    if (tv::Object* selected = carAt(tv::store().getInt(keys::SelectedCar))) selected->setActive(true);
    // The saved setup is loaded only into the car at currentCar, and only if it has a vehicle
    // controller.
    if (tv::Object* shown = carAt(currentCar))
        if (auto* controller = shown->getComponent<tv::VehicleController>()) tv::VehicleCustomization::loadCarSetup(*controller);
}

void CarSelectSystem::LeftArrowButton(const std::string& function) { arrow(function, -1); }
void CarSelectSystem::RightArrowButton(const std::string& function) { arrow(function, +1); }

void CarSelectSystem::arrow(const std::string& function, int direction) {
    // The open view decides first, and the garage wins over customize. The function name counts
    // only when neither is open, so "Car" pressed in the customize view still steps the spoiler.
    if (menuScript && menuScript->garageOn) stepCar(direction);
    else if (menuScript && menuScript->customizeOn) stepSpoiler(direction);
    else if (function == "Car") stepCar(direction);
    else if (function == "Spoiler") stepSpoiler(direction);
}

void CarSelectSystem::stepCar(int direction) {
    const int n = static_cast<int>(cars.size());
    if (n == 0) return;
    currentCar = validIndex(currentCar);
    if (tv::Object* car = carAt(currentCar)) car->setActive(false);
    // Wraps at both ends: with five cars, left from 0 gives 4 and right from 4 gives 0.
    if (direction < 0) currentCar = currentCar == 0 ? n - 1 : currentCar - 1;
    else currentCar = currentCar == n - 1 ? 0 : currentCar + 1;
    if (tv::Object* car = carAt(currentCar)) car->setActive(true);
    // The refusal message concerned the car just left, so it must not linger over the next one.
    if (ownershipController && ownershipController->insufficientMoneyText) ownershipController->insufficientMoneyText->setActive(false);
    if (menuScript && menuScript->palette) menuScript->palette->setActive(false);
    CheckRequirements();
}

void CarSelectSystem::stepSpoiler(int direction) {
    if (!buildCarSystem) return;
    if (direction < 0) buildCarSystem->backSpoiler();
    else buildCarSystem->nextSpoiler();
}

// Chooses which requirement fields are visible and the package text's colour; the wording itself
// is written by CarOwnershipController's update. Without a CarInfo on the car, the fields keep
// their previous state.
void CarSelectSystem::CheckRequirements() {
    if (!ownershipController) return;
    CarOwnershipController& panel = *ownershipController;
    tv::Object* car = carAt(currentCar);
    CarInfo* info = car ? car->getComponent<CarInfo>() : nullptr;
    if (!info) return;
    const bool package = info->canBeBoughtWithPackage;
    auto show = [](auto& ref, bool on) {
        if (ref) ref->object().setActive(on);
    };
    show(panel.neededKmText, !package);
    show(panel.neededMoneyText, !package);
    show(panel.neededPackageText, package);
    show(panel.reachText, !package);
    show(panel.separatorText, !package);   // it joins the price and the distance, nothing else
    if (panel.reachMoneyIcon) panel.reachMoneyIcon->setActive(!package);
    // The colour matters only for the package text, so cars bought with money stop here.
    if (!package || !panel.neededPackageText) return;
    switch (info->neededPackageType) {
    case CarInfo::PackageType::Blue: panel.neededPackageText->color = {0, 1, 1, 1}; break;
    case CarInfo::PackageType::Red: panel.neededPackageText->color = {1, 0, 0, 1}; break;
    case CarInfo::PackageType::Green: panel.neededPackageText->color = {0, 1, 0, 1}; break;
    }
}
