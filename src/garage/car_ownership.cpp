/*
 * Redraws the ownership panel every frame from the preference store and carries out buying and
 * selecting. The update copies the carousel's index, switches the panel's parts by ownership and
 * open view, then refreshes the money, distance and car record. BuyCar works from those copies, so
 * it depends on an update having run. Its result shows on the panel at the next update, when the
 * store is read again.
 */
#include "garage/car_ownership.h"

#include <string>

#include "garage/car_info.h"
#include "garage/car_select_system.h"
#include "garage/menu_script.h"
#include "platform/app.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/profile_steps.h"

namespace {
// Works for both kinds of reference: an Object is switched directly, while for a component the
// whole object that carries it is switched.
template <class T> void setShown(const tv::Ref<T>& ref, bool on) {
    if (!ref) return;
    if constexpr (std::is_same_v<T, tv::Object>) ref->setActive(on);
    else ref->object().setActive(on);
}

// A car index beyond the list reads as 0 instead of failing: with three entries, index 3 gives 0.
int entry(const std::vector<int>& values, int index) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<size_t>(index)] : 0;
}
} // namespace

void CarOwnershipController::onCreate() {
    // This must come before the first update, which can replace the scene's currentCar with the
    // carousel's index.
    profile::runFirstRunOrMigration(currentCar);
    carSelectSystemScript = object().getComponent<CarSelectSystem>();
    menuScript = object().getComponent<MenuScript>();
}

void CarOwnershipController::onUpdate() {
    tv::PreferenceStore& store = tv::store();
    if (carSelectSystemScript) currentCar = carSelectSystemScript->currentCar;
    const bool garageView = menuScript && menuScript->garageOn;
    const bool customizeView = menuScript && menuScript->customizeOn;

    // Ownership is the exact value 1 under the car's key; any other value is treated as locked.
    if (store.getInt(keys::car(currentCar)) == 1) {
        setShown(lockImage, false);
        setShown(requirementsPanel, false);
        setShown(buyButton, false);
        if (garageView) {
            setShown(colors, true);
            setShown(customizeButton, true);
        } else if (customizeView) {
            setShown(customizeButton, false);
            setShown(customizeMenu, true);
        }
        if (store.getInt(keys::SelectedCar) == currentCar && garageView) {
            setShown(selectButton, false);
            setShown(selectedIcon, true);
        } else if (store.getInt(keys::SelectedCar) == currentCar && customizeView) {
            // In the customize view the driven car shows neither the button nor the icon, as both
            // belong to the garage view.
            setShown(selectButton, false);
            setShown(selectedIcon, false);
            setShown(customizeButton, false);
        } else {
            // Reached by an owned car that is not the driven one, or when neither view is open.
            // With car 3 driven and car 5 on show in the garage, the button appears and the icon
            // stays hidden.
            setShown(selectButton, !customizeView);
            setShown(selectedIcon, false);
        }
    } else {
        setShown(colors, false);
        setShown(lockImage, true);
        setShown(requirementsPanel, true);
        setShown(selectButton, false);
        setShown(buyButton, true);
        setShown(customizeButton, false);
        setShown(selectedIcon, false);
    }

    money = store.getInt(keys::Money);
    km = store.getInt(keys::KM);
    if (kmText) kmText->text = std::to_string(store.getInt(keys::KM)) + " KM";
    if (moneyText) moneyText->text = std::to_string(store.getInt(keys::Money));
    if (neededKmText) neededKmText->text = std::to_string(entry(neededKm, currentCar)) + " KM";
    if (neededMoneyText) neededMoneyText->text = std::to_string(entry(neededMoney, currentCar));
    tv::Object* car = carSelectSystemScript ? carSelectSystemScript->carAt(currentCar) : nullptr;
    // Looked up again each frame because the carousel may have moved to another car; it becomes
    // null when there is no car.
    carInfoScript = car ? car->getComponent<CarInfo>() : nullptr;
    if (carInfoScript && neededPackageText) {
        const std::string quantity = std::to_string(carInfoScript->packageQuantity);
        const std::string_view colour = CarInfo::packageTypeName(carInfoScript->neededPackageType);
        // Three red packages needed with one collected reads "Collect 3 Red packages.(1/3)".
        neededPackageText->text = "Collect " + quantity + " " + std::string(colour) + " packages.(" +
                                  std::to_string(store.getInt(keys::packages(colour))) + "/" + quantity + ")";
    }
    setShown(giftCarText, currentCar == 10);
}

void CarOwnershipController::SelectCar() { tv::store().setInt(keys::SelectedCar, currentCar); }

void CarOwnershipController::BuyCar() {
    tv::PreferenceStore& store = tv::store();
    if (!carInfoScript) return;
    if (carInfoScript->canBeBoughtWithPackage) {
        // The count is only compared with the requirement; unlocking does not reduce it.
        const int count = store.getInt(keys::packages(CarInfo::packageTypeName(carInfoScript->neededPackageType)));
        if (count >= carInfoScript->packageQuantity) store.setInt(keys::car(currentCar), 1);
        else tv::logLine("Not worked");
        return;
    }
    const int price = entry(neededMoney, currentCar);
    // Both conditions must hold. With 500 money against a price of 400, but 10 km against 20, the
    // purchase is refused.
    if (money < price || km < entry(neededKm, currentCar)) {
        setShown(insufficientMoneyText, true);
        return;
    }
    // Only money is spent; the distance is a threshold and stays as it was. The field is lowered
    // along with the store so the two agree before the next update.
    money -= price;
    store.setInt(keys::Money, money);
    store.setInt(keys::car(currentCar), 1);
}

void CarOwnershipController::GiftCar() { tv::store().setInt(keys::car(10), 1); }
