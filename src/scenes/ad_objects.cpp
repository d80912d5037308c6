// Ad interface objects; the ad components themselves are attached here as they are written.
#include "scenes/ad_objects.h"

#include "platform/ui.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {
void buildAdOverlay(tv::Object& canvas) {
    tv::Object& overlay = kit::panel("Panel_Ad", canvas, {0, 0, 1280, 720}, {0, 0, 0, 0.92f});
    kit::label("Text_Ad", overlay, {340, 300, 600, 80}, "", 36);
    kit::button("Button_CloseAd", overlay, {1180, 20, 80, 80}, "X");
    overlay.setActive(false);
}
} // namespace

GarageAdObjects buildGarageAds(tv::Object& canvas) {
    GarageAdObjects out;
    tv::Button& watch = kit::button("Button_WatchVideo", canvas, {1010, 600, 250, 90}, "", "Text_WatchVideo");
    watch.object().addComponent<tv::Animation>().clip = "pulse";
    out.watchVideoButton = &watch.object();

    tv::Object& promo = kit::panel("Panel_Promotion", canvas, {340, 110, 600, 500}, {0, 0, 0, 0.85f});
    kit::button("Button_Promotion", promo, {20, 20, 560, 400}).object().addComponent<tv::RawImage>();
    kit::button("Button_ClosePromotion", promo, {520, 430, 60, 60}, "X");
    promo.setActive(false);
    out.promotionPanel = &promo;

    buildAdOverlay(canvas);
    return out;
}

void buildDrivingAds(tv::Object& canvas) {
    kit::label("Text_AdCounter", canvas, {20, 680, 300, 30}, "", 22, {1, 1, 1, 1}, tv::TextAlign::Left);
    buildAdOverlay(canvas);
}

} // namespace scenes
