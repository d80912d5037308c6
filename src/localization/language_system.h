// The main menu's text catalogue: writes the labels of the garage's panels in Turkish,
// German or English and stores the language code. Each garage load shows the stored
// language; a missing or unknown code becomes English.
#pragma once
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"
#include "profile/language.h"

class languageSystem : public tv::Component {
public:
    tv::Ref<tv::Object> settingsPanel;       ///< while shown, the header is relabelled
    tv::Ref<tv::Text> panelHeaderText;
    tv::Ref<tv::Text> creditsText, optionsText, driveText, garageText, moreGamesText, aboutUsText;
    tv::Ref<tv::Text> settingsText, languageText, soundText, controlsText;
    tv::Ref<tv::Text> tiltControlText, steeringWheelControlText, buttonsControlText, gearText;
    tv::Ref<tv::Text> onText, offText, graphicText, lowText, mediumText, highText, unitsText;
    tv::Ref<tv::Text> checkPointModeText, freeModeText, trafficModeText, driftModeText, city1, city2;
    tv::Ref<tv::Text> selectText, selectedText, buyText, customizeText, wheelSmokeText, saveText;
    tv::Ref<tv::Text> toUnlockText, reachText, orText, fiveDayText, insufficientMoneyText;
    tv::Ref<tv::Object> dailyRewardsPanel;   ///< while shown, the collect buttons are relabelled
    std::vector<tv::Ref<tv::Text>> days;     ///< the seven day names, day 1 first
    std::vector<tv::Ref<tv::Text>> winRewardButtonsText; ///< captions of the collect buttons
    tv::Ref<tv::Text> carText, loadingText;
    tv::Ref<tv::Text> topSpeedText, accelerationText, handlingText, driftText;   ///< the car card's captions
    tv::Ref<tv::Text> ghostText;             ///< caption of the settings' ghost switch

    void onCreate() override;    ///< the stored language
    void onStart() override;     ///< the stored language again
    void changeLanguage(const std::string& language); ///< "Turkish", "German", anything else English
    void SetTurkish();
    void SetGerman();
    void SetEnglish();

private:
    void applyStored();          ///< "TR", "ALM", else English (stored as "ENG")
    void apply(profile::Language language);   ///< stores its code and writes its texts
};
