// Interface objects of the ads: the watch-video offer, the promotion panel, the ad overlay,
// the in-game ad countdown. Scene builders call these on their canvas.
#pragma once
#include "platform/object.h"

namespace scenes {

/// The objects the garage's menu controller also refers to.
struct GarageAdObjects {
    tv::Object* watchVideoButton = nullptr;   ///< "Button_WatchVideo"
    tv::Object* promotionPanel = nullptr;     ///< "Panel_Promotion" (starts hidden)
};

/// Garage: the watch-video button with its caption and animation, the promotion panel,
/// the ad overlay, and the ad components.
GarageAdObjects buildGarageAds(tv::Object& canvas);
/// Driving scenes: the ad overlay, the countdown text "Text_AdCounter" and the ad components.
void buildDrivingAds(tv::Object& canvas);

} // namespace scenes
