// Rewarded videos and interstitials: starting the ad service, crediting a watched video and
// showing the interstitial that a finished drift run made due.
#pragma once
#include <string>

#include "platform/object.h"

/// Starts the ad service, credits watched videos and shows a due interstitial.
class Ads : public tv::Component {
public:
    static constexpr int kRewardStep = 10000;   ///< money added to the running total per credited video

    int money = 0;                     ///< running reward total of this instance, never lowered
    std::string appId;                 ///< the ad account's application id (configuration)
    std::string rewardedUnitId;        ///< rewarded-video ad unit (configuration)
    std::string interstitialUnitId;    ///< interstitial ad unit (configuration)

    void onStart() override;           ///< subscribes, initialises the service, requests both formats
    void onUpdate() override;          ///< credits a pending reward, then shows a due interstitial
    void showrewarded();               ///< the watch-video button: shows a rewarded video if one is ready
    void paraeklerr();                 ///< offered to the scenes; has no effect

    /// The rewarded-video event handler. Runs in the ad service's own context, so it only marks
    /// the reward in the store and asks for the next video; the money is credited by onUpdate.
    static void rewardedVideoEvent(const std::string& rewardedUnitId, const std::string& event,
                                   const std::string& message);
};

/// The banner operations the scenes may bind; no banner is ever shown.
class ShowAdv : public tv::Component {
public:
    void bannerGoster();   ///< does nothing
    void bannerGizle();    ///< does nothing
};
