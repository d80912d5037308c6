/*
 * Words the ad captions in the stored language and drives the two components that show them. The
 * offer's caption is written once per enable, while the countdown is rebuilt each frame near the
 * cycle's end.
 */
#include "ads/ad_captions.h"

#include <cmath>

#include "platform/app.h"
#include "platform/store.h"
#include "platform/time.h"
#include "profile/keys.h"
#include "profile/language.h"

std::string watchVideoCaption(std::string_view language) {
    return std::string(profile::byLanguage<std::string_view>(profile::languageOfCode(language),
                                                             "5,000 PARA KAZANMAK \n İÇİN VİDEO İZLE!",
                                                             "5000 UHR VIDEOS \n GELD VERDIENEN",
                                                             "WATCH A VIDEO AND \n GET 5,000 MONEY!"));
}

std::string adCountdownText(std::string_view language, int secondsLeft) {
    if (profile::languageOfCode(language) == profile::Language::Turkish)
        return std::to_string(secondsLeft) + " saniye içinde reklam";
    return "Ad in .. " + std::to_string(secondsLeft);
}

void languageSystemForAd::onEnable() {
    tv::Text* text = object().getComponent<tv::Text>();
    if (!text) {
        tv::logLine("ads: \"" + object().name() + "\" has no text for the watch-video caption");
        return;
    }
    text->text = watchVideoCaption(tv::store().getString(keys::Language));
}

void counterInGame::onStart() {
    // With a first frame of 0.02 s the timer reaches 110.02, so onUpdate shows 0 seconds left and
    // restarts the cycle; the next frame hides the text.
    timer = kCycleSeconds;
    if (sayac) sayac->object().setActive(false);
}

void counterInGame::onUpdate() {
    timer += tv::deltaTime();
    if (sayac) {
        if (timer >= kShowFromSeconds) {
            sayac->object().setActive(true);
            // Rounded up, so 105.0 gives 5 and 109.2 gives 1 rather than 0.
            int left = static_cast<int>(std::ceil(kCycleSeconds - timer));
            sayac->text = adCountdownText(tv::store().getString(keys::Language), left);
        } else {
            sayac->object().setActive(false);
        }
    }
    // Comes after the text, which needs the timer before its restart.
    if (timer >= kCycleSeconds) timer = 0.0f;
}
