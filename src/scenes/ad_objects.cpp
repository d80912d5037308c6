// Ad interface objects and the ad components on them, with the overlay that shows the local ad
// service's adverts over the game.
#include "scenes/ad_objects.h"

#include <cmath>

#include "ads/ad_captions.h"
#include "ads/ads.h"
#include "ads/get_advertisement_system.h"
#include "ads/tessel_ads_timer.h"
#include "platform/config.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/ui_kit.h"
#include "services/services_control.h"

namespace scenes {

namespace {

/// Shows "Panel_Ad" while the ad service shows an advert, with the seconds left of a rewarded
/// video; "Button_CloseAd" closes it. It sits on the overlay's canvas, since the hidden panel
/// itself gets no frame steps.
class AdOverlay : public tv::Component {
public:
    tv::Ref<tv::Object> panel;     ///< "Panel_Ad"
    tv::Ref<tv::Text> countdown;   ///< seconds left of a rewarded video; empty otherwise

    void onUpdate() override {
        tv::AdOverlayState state = tv::adOverlay();
        if (panel && panel->activeSelf() != state.showing) panel->setActive(state.showing);
        if (!countdown) return;
        countdown->text = state.showing && state.rewarded && state.secondsLeft > 0.0
                              ? std::to_string(static_cast<int>(std::ceil(state.secondsLeft)))
                              : std::string();
    }
};

void buildAdOverlay() {
    tv::Object& canvas = kit::canvas("Canvas_Ad", 100);   // over every other canvas
    tv::Object& panel = kit::panel("Panel_Ad", canvas, {0, 0, 1280, 720}, {0, 0, 0, 0.92f});
    // The advert: the game's own picture from the content, the seconds left of a video under it.
    tv::Object& picture = kit::panel("Image_Advert", panel, {280, 90, 720, 450}, {1, 1, 1, 1});
    picture.getComponent<tv::Image>()->sprite = "advert";
    picture.getComponent<tv::Image>()->role = tv::ImageRole::Picture;
    tv::Text& countdown = kit::label("Text_Ad", panel, {340, 560, 600, 80}, "", 48);
    tv::Button& close = kit::button("Button_CloseAd", panel, {1180, 20, 80, 80}, "X");
    close.onClick.push_back([] { tv::closeAdOverlay(); });
    kit::compact(close, {1152, 12, 112, 104}, 40, tv::Anchor::End, tv::Anchor::Start);
    panel.setActive(false);
    auto& overlay = canvas.addComponent<AdOverlay>();
    overlay.panel = &panel;
    overlay.countdown = &countdown;
}

/// The "Ads" object: ShowAdv, and Ads unless the scene should only offer the banner calls.
Ads* buildAdsObject(bool withAds) {
    tv::Object& node = kit::node("Ads");
    node.addComponent<ShowAdv>();
    if (!withAds) return nullptr;
    auto& ads = node.addComponent<Ads>();
    ads.appId = tv::configString("ads.appId");
    ads.rewardedUnitId = tv::configString("ads.rewardedUnitId");
    ads.interstitialUnitId = tv::configString("ads.interstitialUnitId");
    return &ads;
}

} // namespace

GarageAdObjects buildGarageAds(tv::Object& canvas) {
    GarageAdObjects out;
    Ads& ads = *buildAdsObject(true);
    out.ads = &ads;

    tv::Button& watch = kit::button("Button_WatchVideo", canvas, {1010, 600, 250, 90}, "", "Text_WatchVideo");
    watch.interactable = false;   // the watch-video timer decides
    // On a phone: the right column's top button, over the garage's customize and select.
    kit::compact(watch, {1024, 388, 240, 100}, 24, tv::Anchor::End, tv::Anchor::Start);
    watch.object().addComponent<tv::Animation>().clip = "pulse";
    watch.onClick.push_back([ads = tv::Ref<Ads>(&ads)] {
        if (ads) ads->showrewarded();
    });
    if (tv::Object* caption = watch.object().findChild("Text_WatchVideo")) caption->addComponent<languageSystemForAd>();
    out.watchVideoButton = &watch.object();

    kit::node("tesselAdsTimer").addComponent<tesselAdsTimer>().probeUrl = tv::configString("net.probeUrl");

    tv::Object& promo = kit::panel("Panel_Promotion", canvas, {340, 110, 600, 500}, {0, 0, 0, 0.85f});
    tv::Button& image = kit::button("Button_Promotion", promo, {20, 20, 560, 400}, "", "", {1, 1, 1, 0});
    auto& raw = image.object().addComponent<tv::RawImage>();
    tv::Button& close = kit::button("Button_ClosePromotion", promo, {520, 430, 60, 60}, "X");
    // On a phone: right of the menu's strip, under the top bar.
    kit::compact(promo, {804, 112, 460, 596}, 0, tv::Anchor::End, tv::Anchor::Start);
    kit::compact(image, {16, 12, 428, 456});
    kit::compact(close, {340, 480, 104, 104}, 40);
    close.onClick.push_back([panel = tv::Ref<tv::Object>(&promo)] {
        if (panel) panel->setActive(false);
    });
    promo.setActive(false);
    out.promotionPanel = &promo;

    auto& promotion = kit::node("AdvertisementSystem").addComponent<getAdvertisementSystem>();
    promotion.urlForCheck = tv::configString("promotion.checkUrl");
    promotion.urlForGetUrl = tv::configString("promotion.linkUrl");
    promotion.urlForGetImage = tv::configString("promotion.imageUrl");
    promotion.advPanel = &promo;
    promotion.raw = &raw;
    promotion.resimrect = image.object().getComponent<tv::RectLayout>();
    image.onClick.push_back([p = tv::Ref<getAdvertisementSystem>(&promotion)] {
        if (p) p->OpenURL();
    });
    out.promotion = &promotion;

    buildAdOverlay();
    return out;
}

void buildDrivingAds(tv::Object& canvas) {
    buildAdsObject(tv::loadedSceneName().rfind("DriftArena", 0) != 0);
    tv::Text& counter =
        kit::overTheView(kit::label("Text_AdCounter", canvas, {20, 680, 300, 30}, "", 22, {1, 1, 1, 1}, tv::TextAlign::Left));
    kit::compact(counter, {20, 676, 300, 40}, 24);
    kit::node("AdCounter").addComponent<counterInGame>().sayac = &counter;
    buildAdOverlay();
}

} // namespace scenes
