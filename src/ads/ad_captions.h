// The watch-video caption and the in-game ad countdown, in the stored language.
#pragma once
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/ui.h"

/// The watch-video caption for a language code ("TR", "ALM", anything else English).
std::string watchVideoCaption(std::string_view language);
/// The countdown text for N seconds left: Turkish, or "Ad in .. N" for every other language.
std::string adCountdownText(std::string_view language, int secondsLeft);

/// Captions the watch-video offer on its own object's text each time the object is enabled.
class languageSystemForAd : public tv::Component {
public:
    void onEnable() override;
};

/// Shows, in a driving scene, the last five seconds of a 110-second ad cycle.
class counterInGame : public tv::Component {
public:
    static constexpr float kCycleSeconds = 110.0f;   ///< length of one cycle
    static constexpr float kShowFromSeconds = 105.0f; ///< the countdown shows from here on

    float timer = 0.0f;         ///< seconds into the current cycle
    tv::Ref<tv::Text> sayac;    ///< the countdown text (on another object than this component)

    void onStart() override;    ///< starts at the end of a cycle with the text hidden
    void onUpdate() override;   ///< counts in scaled time, shows or hides the countdown
};
