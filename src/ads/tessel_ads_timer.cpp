/*
 * Keeps one object alive across scenes that counts seconds while online and makes the garage
 * button pressable. A successful probe sets internet; until then onUpdate neither counts nor arms,
 * and the timer is not saved at quit. applyButtonRule settles the button at the start and on
 * entering the garage, and onUpdate arms it once the timer passes 30.
 */
#include "ads/tessel_ads_timer.h"

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "profile/keys.h"

namespace {
constexpr std::string_view kGarage = "Garage";
constexpr std::string_view kButtonName = "Button_WatchVideo";
} // namespace

tv::Ref<tesselAdsTimer> tesselAdsTimer::instance;

void tesselAdsTimer::onCreate() {
    if (instance) {
        // The other callbacks test this flag, so a duplicate leaves the timer, the button and the
        // store alone.
        copy_ = true;
        tv::destroy(object());
        return;
    }
    instance = this;
    object().keepAcrossSceneLoads();
    startSequence(probe());
}

tv::Sequence tesselAdsTimer::probe() {
    internetConnection = tv::WebRequest::get(probeUrl);
    co_await *internetConnection;
    if (!internetConnection->error()) internet = true;
}

void tesselAdsTimer::onStart() {
    if (copy_) return;
    tv::PreferenceStore& store = tv::store();
    // With nothing stored the timer starts at 31, already past the limit of 30, so the first offer
    // waits only for the probe.
    timer = store.hasKey(keys::TesselAdsTimer) ? store.getFloat(keys::TesselAdsTimer, timer) : kFirstSeconds;
    applyButtonRule();
}

void tesselAdsTimer::onSceneLoaded(std::string_view sceneName) {
    if (copy_ || sceneName != kGarage) return;
    applyButtonRule();
}

bool tesselAdsTimer::findButton() {
    tv::Object* found = tv::findByName(kButtonName);
    // Both references are overwritten even when nothing is found, which lets onUpdate search
    // again.
    showVideoButton = found ? found->getComponent<tv::Button>() : nullptr;
    buttonAnim = found ? found->getComponent<tv::Animation>() : nullptr;
    return static_cast<bool>(showVideoButton);
}

void tesselAdsTimer::applyButtonRule() {
    if (!findButton()) return;   // hidden (the calendar is open): found once it shows
    if (!internet || timer < kReadySeconds) {
        showVideoButton->interactable = false;
        if (buttonAnim) buttonAnim->stop();
    } else {
        armButton();
    }
}

void tesselAdsTimer::armButton() {
    if (showVideoButton) showVideoButton->interactable = true;
    if (buttonAnim && !buttonAnim->isPlaying()) buttonAnim->play(); // a playing pulse goes on
}

void tesselAdsTimer::onUpdate() {
    if (copy_ || !internet) return;
    bool inGarage = tv::loadedSceneName() == kGarage;
    if (inGarage && !showVideoButton && findButton()) applyButtonRule();   // it was hidden at the load
    // Counting stops just past 30 (29.99 plus 0.02 gives 30.01), and also while the garage button
    // is already pressable.
    if (timer <= kReadySeconds && !(inGarage && showVideoButton && showVideoButton->interactable))
        timer += tv::deltaTime();
    if (timer > kReadySeconds && inGarage) armButton();
}

void tesselAdsTimer::onApplicationQuit() {
    if (copy_ || !internet) return;
    tv::store().setFloat(keys::TesselAdsTimer, timer);
}
