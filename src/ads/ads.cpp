/*
 * Passes ad events to the game through flags in the store. The reward event sets Rewarded, and the
 * next onUpdate turns that into money and clears the flag. A Block of 1 stays pending until an
 * interstitial is ready to show, and is then cleared. Rewarded videos are requested at the start
 * and again after each reward.
 */
#include "ads/ads.h"

#include "platform/app.h"
#include "platform/services.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/stored_int.h"

void Ads::onStart() {
    tv::AdService& service = tv::adService();
    // The handler outlives this component (nothing unsubscribes), so it holds no reference to it.
    service.subscribeRewardedEvents([unit = rewardedUnitId](const std::string& event, const std::string& message) {
        rewardedVideoEvent(unit, event, message);
    });
    service.initialize(appId, tv::AdProperties{});
    service.requestRewardedVideo(rewardedUnitId);
    service.requestInterstitial(interstitialUnitId);
}

void Ads::rewardedVideoEvent(const std::string& rewardedUnitId, const std::string& event, const std::string& message) {
    if (event == tv::AdService::kRewardEvent) {
        tv::logLine("Rewarding player...rewarded count" + message);
        tv::store().setInt(keys::Rewarded, 1);
        tv::adService().requestRewardedVideo(rewardedUnitId);
    }
    tv::logLine("Event: " + event);
}

void Ads::onUpdate() {
    tv::PreferenceStore& store = tv::store();
    if (store.getInt(keys::Rewarded) == 1) {
        // The credit is the running total, not the step: starting from 0, the first video adds
        // 10000 to Money and the second adds 20000.
        money = profile::saturatingAdd(money, kRewardStep);
        store.setInt(keys::Money, profile::saturatingAdd(store.getInt(keys::Money), money));
        // Left at 1, the flag would pay again on the next frame.
        store.setInt(keys::Rewarded, 0);
    }
    if (store.getInt(keys::Block) == 1) {
        tv::AdService& service = tv::adService();
        if (service.isInterstitialReady()) {
            service.showInterstitial();
            store.setInt(keys::Block, 0);
        }
    }
}

void Ads::showrewarded() {
    tv::AdService& service = tv::adService();
    if (service.isRewardedVideoReady()) service.showRewardedVideo();
}

void Ads::paraeklerr() {}

void ShowAdv::bannerGoster() {}
void ShowAdv::bannerGizle() {}
