/*
 * Runs a seven-day reward week from two stored values, the count of days collected and the date of
 * the last collection. Creation loads both and compares the date with today, which settles whether
 * a reward is due and whether the week goes on or starts again. The start step then lays out the
 * tiles and opens or closes the calendar from that result, so it has to come second. A collect
 * press pays out, advances the count, saves both values and blocks further presses.
 */
#include "garage/daily_reward_system.h"

#include <cstdio>

#include "garage/car_ownership.h"
#include "platform/app.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/language.h"
#include "profile/stored_int.h"

namespace {
std::string_view byLanguage(std::string_view turkish, std::string_view german, std::string_view english) {
    return profile::byLanguage(profile::storedLanguage(), turkish, german, english);
}
std::string_view collectedCaption() { return byLanguage("ALINDI", "EMPFANGEN", "RECEIVED"); }

// Ignores the time of day, so a reward collected at 23:50 counts as yesterday's ten minutes after
// midnight.
bool sameDate(const tv::LocalDateTime& a, const tv::LocalDateTime& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

std::string dateTimeText(const tv::LocalDateTime& t) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

// Gives null for an index outside the list, so callers can use lists of different lengths and skip
// what is absent.
template <class T> T* at(const std::vector<tv::Ref<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}
} // namespace

void dailyRewardSystem::onCreate() {
    LoadDate();
    tv::logLine("daysCounter" + dateTimeText(lastGiftDateTime));
    DateControl();
}

void dailyRewardSystem::LoadDate() {
    tv::PreferenceStore& store = tv::store();
    daysCounter = store.getInt(keys::NumberOfDays);
    if (daysCounter < 0 || daysCounter > 7) {
        // Outside the week no day button could be pressed again.
        tv::logLine("daily reward: stored NumberOfDays " + std::to_string(daysCounter) + " is outside 0..7; clamped");
        daysCounter = daysCounter < 0 ? 0 : 7;
    }
    // Without a stored date the initial 1 January of year 1 stays, which DateControl treats as a
    // missed day.
    if (!store.hasKey(keys::LastGiftDateTime)) return;
    const std::string text = store.getString(keys::LastGiftDateTime);
    if (auto parsed = tv::parseLongDate(text)) {
        lastGiftDateTime = *parsed;
    } else {
        // Written under another culture, or damaged: as if nothing was ever collected.
        tv::logLine("daily reward: the last reward date \"" + text + "\" is not a long date of " + tv::currentLocale() +
                    "; treated as never collected");
    }
}

// Both values are written together because DateControl judges them as a pair.
void dailyRewardSystem::SaveDate() {
    tv::PreferenceStore& store = tv::store();
    store.setInt(keys::NumberOfDays, daysCounter);
    store.setString(keys::LastGiftDateTime, tv::formatLongDate(lastGiftDateTime));
}

void dailyRewardSystem::DateControl() {
    const tv::LocalDateTime today = tv::dateOnly(tv::clockNow());
    // Collected yesterday: the week continues, and a full week of 7 wraps to 0 so that day 1 is
    // offered again.
    if (sameDate(lastGiftDateTime, tv::addDays(today, -1))) {
        canUserGetGift = true;
        tv::store().setFloat(keys::TesselAdsTimer, 301.0f);
        if (daysCounter == 7) daysCounter = 0;
    } else if (sameDate(lastGiftDateTime, today)) {
        canUserGetGift = false;
    } else {
        // Neither yesterday nor today, which includes a date in the future: the week restarts at
        // day 1 with a reward due.
        daysCounter = 0;
        canUserGetGift = true;
    }
}

void dailyRewardSystem::markCollected(int day) {
    if (tv::Text* caption = at(winRewardTexts, day)) caption->text = collectedCaption();
    if (tv::Object* button = at(winRewardButtons, day))
        if (auto* b = button->getComponent<tv::Button>()) b->interactable = false;
    if (tv::Image* tile = at(rewardPanels, day)) tile->color = receivedColor;
}

void dailyRewardSystem::SetGamePanel() {
    for (int i = 0; i < static_cast<int>(winRewardButtons.size()); ++i) {
        tv::Object* button = winRewardButtons[static_cast<size_t>(i)].get();
        if (!button) continue;
        // With daysCounter 3, buttons 0 to 2 are marked collected, button 3 shows only while a
        // reward is due, and later ones stay hidden.
        if (i < daysCounter) {
            button->setActive(true);
            markCollected(i);
        } else if (i == daysCounter) {
            button->setActive(canUserGetGift);
        } else {
            button->setActive(false);
        }
    }
    const bool giftOwned = tv::store().getInt(keys::car(10)) != 0;
    if (giftCarPanel) giftCarPanel->setActive(!giftOwned);
    if (moneyPanel) moneyPanel->setActive(giftOwned);
}

void dailyRewardSystem::onStart() {
    SetGamePanel();
    if (panelHeaderText)
        panelHeaderText->text = canUserGetGift ? byLanguage("Günlük Ödül", "Tägliche Belohnung", "Daily Reward") : "Torvaline";
    if (dailyRewardPanel) dailyRewardPanel->setActive(canUserGetGift);
    if (mainButtons) mainButtons->setActive(!canUserGetGift);
    if (dailyRewardButton) dailyRewardButton->setActive(!canUserGetGift);
}

void dailyRewardSystem::GetGift(int money) {
    if (!canUserGetGift) return;
    const int day = daysCounter;
    // Marks the tile under the old count; raising daysCounter first would mark the next day's
    // tile.
    markCollected(day);
    daysCounter = day + 1;

    tv::PreferenceStore& store = tv::store();
    // An amount of 40000 is paid as money only once car 10 is owned; other amounts are always
    // money.
    if (money != kGiftAmount || store.getInt(keys::car(10)) != 0) {
        profile::addToStoredInt(keys::Money, money);
    } else if (store.getInt(keys::ReceivedGiftCar) == 0) {
        if (ownershipController) ownershipController->GiftCar();
        store.setInt(keys::ReceivedGiftCar, 1);
    }
    lastGiftDateTime = tv::clockNow();
    SaveDate();
    canUserGetGift = false;
}

void dailyRewardSystem::paraekle(int money) { profile::addToStoredInt(keys::Money, profile::saturatingAdd(money, 1000)); }

void dailyRewardSystem::Delete() {
    tv::store().deleteAll();
    // The members survive the deletion, so the count and date held in memory are written back to
    // the emptied profile.
    SaveDate();
}
