// The garage's cross-promotion panel: a count of garage starts spaces the promotions out, a
// check request switches them on, then a link and an image are fetched and the panel shown.
#pragma once
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"
#include "platform/web.h"

class getAdvertisementSystem : public tv::Component {
public:
    static constexpr int kFirstCount = 7;           ///< the count a fresh profile stores; checks start above it

    std::string urlForCheck;                        ///< the check endpoint ("Show" switches the promotion on)
    std::string urlForGetUrl;                       ///< the link endpoint
    std::string urlForGetImage;                     ///< the image endpoint
    std::shared_ptr<tv::WebRequest> checkGet;       ///< the check request
    tv::Ref<tv::Object> advPanel;                   ///< the promotion panel
    std::shared_ptr<tv::WebRequest> www;            ///< the link request
    std::shared_ptr<tv::WebRequest> www2;           ///< the image request
    std::string advURL;                             ///< the promoted link; empty until it arrives
    std::shared_ptr<tv::Texture> advImage;          ///< the promotion image
    tv::Ref<tv::RawImage> raw;                      ///< the element that shows the image
    int advertisementCounter = 0;                   ///< the count of this garage start
    tv::Ref<tv::Object> dailyRewardPanel;           ///< unset: "Panel_DailyReward" of the scene, if any
    bool show = false;                              ///< the image arrived and the panel is still to be shown
    tv::Ref<tv::RectLayout> resimrect;              ///< the image's rectangle, sized to the image

    void onStart() override;    ///< counts this garage start; above 7 the check starts
    void onUpdate() override;   ///< shows an arrived promotion once the daily reward panel is not shown
    void GetADV();              ///< after the check: fetch link and image on "Show", else hide the panel
    void OpenURL();             ///< the promotion's button: opens the link (nothing while there is none)

private:
    tv::Sequence checkSequence();
    tv::Sequence linkSequence();
    tv::Sequence imageSequence();
};
