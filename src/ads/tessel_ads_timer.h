// The watch-video timer: one object kept for the whole run that probes the network once and
// decides when the garage's watch-video button is pressable and animated.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/ui.h"
#include "platform/web.h"

class tesselAdsTimer : public tv::Component {
public:
    static constexpr float kReadySeconds = 30.0f;   ///< the button is held back below this
    static constexpr float kFirstSeconds = 31.0f;   ///< the timer of a profile that stored none

    static tv::Ref<tesselAdsTimer> instance;        ///< the one live instance, kept across scenes
    float timer = 0.0f;                             ///< seconds counted towards the next offer
    tv::Ref<tv::Button> showVideoButton;            ///< the garage's "Button_WatchVideo"
    tv::Ref<tv::Animation> buttonAnim;              ///< the animation on that button's object
    std::shared_ptr<tv::WebRequest> internetConnection; ///< the connectivity probe
    bool internet = false;                          ///< the probe succeeded (never reset in a run)
    std::string probeUrl;                           ///< the probe's address (configuration)

    void onCreate() override;                       ///< becomes the instance and probes, or removes its copy
    void onStart() override;                        ///< stored timer (or 31), then the button rule
    void onSceneLoaded(std::string_view sceneName) override; ///< the button rule in "Garage"
    void onUpdate() override;                       ///< counts while online; arms the button above 30
    void onApplicationQuit() override;              ///< stores the timer when online
    void applyButtonRule();                         ///< finds the shown button and holds it back or arms it

private:
    tv::Sequence probe();
    bool findButton();
    void armButton();
    bool copy_ = false;   // a later copy that removes itself and does nothing else
};
