// Interface objects of the ads: the watch-video offer, the promotion panel, the ad overlay,
// the in-game ad countdown, and the ad components on them. Scene builders call these.
#pragma once
#include "platform/object.h"

class Ads;
class getAdvertisementSystem;

namespace scenes {

/// The objects the garage's other builders may refer to.
struct GarageAdObjects {
    tv::Object* watchVideoButton = nullptr;        ///< "Button_WatchVideo"
    tv::Object* promotionPanel = nullptr;          ///< "Panel_Promotion" (starts hidden)
    Ads* ads = nullptr;                            ///< the garage's ad component
    /// The promotion; its dailyRewardPanel may be set by the builder (else found by name at start).
    getAdvertisementSystem* promotion = nullptr;
};

/// Garage: the watch-video button with its caption and animation, the promotion panel, the ad
/// overlay, and the components Ads, ShowAdv, tesselAdsTimer and getAdvertisementSystem.
GarageAdObjects buildGarageAds(tv::Object& canvas);
/// Driving scenes: the countdown text "Text_AdCounter" with counterInGame, the ad overlay and
/// ShowAdv. The city scenes also get Ads; the drift arenas (scenes named "DriftArena...") do not,
/// so the interstitial a drift run makes due is shown back in the garage.
void buildDrivingAds(tv::Object& canvas);

} // namespace scenes
