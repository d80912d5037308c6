// The in-game text catalogue: pause panel, loading screen and the drift result captions.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"
#include "profile/language.h"

/// Writes one language's texts into the driving scene's fixed labels: the stored language
/// when created and again before the first frame (a missing or unknown code: English, stored
/// as "ENG").
class languageSystemForPause : public tv::Component {
public:
    tv::Ref<tv::Text> gamePausedText;           ///< pause panel title
    tv::Ref<tv::Text> resumeTest;               ///< resume button
    tv::Ref<tv::Text> restartText;              ///< restart button
    tv::Ref<tv::Text> returnToMenuText;         ///< return-to-garage button
    tv::Ref<tv::Text> languageText;             ///< language row label
    tv::Ref<tv::Text> creditsText;              ///< developers item
    tv::Ref<tv::Text> controlsText;             ///< control-scheme row label
    tv::Ref<tv::Text> tiltControlText;          ///< tilt choice
    tv::Ref<tv::Text> steeringWheelControlText; ///< steering-wheel choice
    tv::Ref<tv::Text> buttonsControlText;       ///< buttons choice
    tv::Ref<tv::Text> rateUsText;               ///< rate-us button
    tv::Ref<tv::Text> scoreText;                ///< drift result caption (written in "DriftArena" only)
    tv::Ref<tv::Text> moneyEarnedText;          ///< drift result caption ("DriftArena" only)
    tv::Ref<tv::Text> highScoreText;            ///< drift result caption ("DriftArena" only)
    tv::Ref<tv::Text> loadingText;              ///< loading screen label
    tv::Ref<tv::Text> ghostBeatenText;          ///< drift result line: the run beat the ghost

    void onCreate() override;
    void onStart() override;
    void SetTurkish();                          ///< stores "TR" and applies Turkish
    void SetGerman();                           ///< stores "ALM" and applies German
    void SetEnglish();                          ///< stores "ENG" and applies English

    struct Texts;                               ///< one language's texts

private:
    void applyStored();
    void apply(profile::Language language);   ///< stores its code and writes its texts
};
