/*
 * Pays money when the car touches a bonus pickup or, in a checkpoint run, a checkpoint, and shows
 * the amount for a few seconds. The flag getBonus links the two components: BonusEarner sets it on
 * payment and activates the text while it holds, and a delayed CloseText clears it. BonusTextHider
 * then deactivates the text.
 */
#include "driving/bonus_earner.h"

#include <string>

#include "platform/app.h"
#include "platform/pickup.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/stored_int.h"

namespace {
bool inGarage() { return tv::loadedSceneName() == "Garage"; }
void addMoney(int value) { profile::addToStoredInt(keys::Money, value); }
} // namespace

void BonusEarner::onStart() {
    if (!inGarage()) {
        tv::Object* o = tv::findByName("Bonus_Text");
        moneyAddText = o ? o->getComponent<tv::Text>() : nullptr;
        if (!moneyAddText) tv::logLine("driving: no shown \"Bonus_Text\" with a text in \"" + tv::loadedSceneName() + "\"");
    }
    // Read once here, so a later change of the stored mode does not reach this component.
    checkPointMode = tv::store().getInt(keys::CheckPointMode) == 1;
}

void BonusEarner::onUpdate() {
    if (!inGarage() && getBonus && moneyAddText) moneyAddText->object().setActive(true);
}

void BonusEarner::onTriggerEnter(tv::Object& other) {
    if (other.tag() == "MoneyBonus") {
        getBonus = true;
        addMoney(moneyBonus);
        if (moneyAddText) moneyAddText->text = "+" + std::to_string(moneyBonus);
        tv::reportPickup(other, tv::PickupKind::Money);
        tv::destroy(other);
        tv::store().setInt(other.name(), 1);
        invoke(&BonusEarner::CloseText, 4.0f);
    } else {
        // Touching any other trigger ends a bonus text early.
        getBonus = false;
    }
    // Comes after the branch above, which has just cleared getBonus for a checkpoint;
    // AddCheckPointMoney sets it again.
    if (checkPointMode && other.tag() == "Check Point") AddCheckPointMoney(checkPointBonus_);
}

void BonusEarner::AddCheckPointMoney(int value) {
    getBonus = true;
    addMoney(value);
    if (moneyAddText) moneyAddText->text = "+" + std::to_string(value);
    invoke(&BonusEarner::CloseText, 2.0f);
}

void BonusEarner::CloseText() { getBonus = false; }

void BonusTextHider::onStart() {
    if (tv::Object* car = tv::findWithTag("Player")) earner_ = car->getComponent<BonusEarner>();
}

void BonusTextHider::onUpdate() {
    if (!earner_ || !earner_->getBonus) object().setActive(false);
}
