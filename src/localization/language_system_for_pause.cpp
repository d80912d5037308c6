/*
 * Writes the pause menu's and result texts in the stored or newly chosen language. Each language
 * is one constant Texts record; apply stores the language code, picks the record and copies its
 * strings into the labels that are set. The code goes under the same store key the garage's menu
 * uses, so a choice made in one place holds in the other.
 */
#include "localization/language_system_for_pause.h"

#include <string>

#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/language.h"

// The three records below are filled by position, so field order is part of their meaning. All
// fields have the same type: a new field put in the middle, or two swapped strings, would compile
// and show texts on the wrong labels.
struct languageSystemForPause::Texts {
    const char* gamePaused;
    const char* resume;
    const char* restart;
    const char* returnToMenu;
    const char* language;
    const char* credits;
    const char* controls;
    const char* tilt;
    const char* steeringWheel;
    const char* buttons;
    const char* rateUs;
    const char* score;
    const char* moneyEarned;
    const char* highScore;
    const char* loading;
    const char* ghostBeaten;
};

namespace {

constexpr languageSystemForPause::Texts kTurkish{
    "OYUN DURDU", "Devam et", "Yeniden Başlat", "Menüye Dön", "DİL", "GELİŞTİRİCİLER", "KONTROLLER",
    "Sensör", "Direksiyon", "Buton", "BİZİ OYLA!", "Skor :", "Kazanılan Para :", "Yüksek Skor :",
    "Yükleniyor...", "Hayaletini geçtin!"};
constexpr languageSystemForPause::Texts kGerman{
    "SPIEL PAUSIERT", "Fortsetzen", "Neustart", "Zurück zum Menü", "SPRACHE", "ENTWICKLER", "KONTROLLEN",
    "Neigung", "Lenkrad", "Taste", "BEWERTEN SIE UNS!", "Ergebnis :", "Verdientes Geld :", "Highscore :",
    "Laden...", "Du hast deinen Geist geschlagen!"};
constexpr languageSystemForPause::Texts kEnglish{
    "GAME PAUSED", "Resume", "Restart", "Return to Menu", "LANGUAGE", "DEVELOPERS", "CONTROLS",
    "Tilt", "Steering Wheel", "Button", "RATE US!", "Score :", "Money Earned :", "High Score :",
    "Loading...", "You beat your ghost!"};

// Lets apply run with any label missing, as can happen on the first pass from onCreate.
void put(const tv::Ref<tv::Text>& label, const char* text) {
    if (label) label->text = text;
}

} // namespace

void languageSystemForPause::onCreate() { applyStored(); }

// Again before the first frame, for the texts found after this component was created.
void languageSystemForPause::onStart() { applyStored(); }

void languageSystemForPause::applyStored() {
    // A missing or unknown code becomes English (and is stored so); a known one is kept.
    apply(profile::storedLanguage());
}

void languageSystemForPause::SetTurkish() { apply(profile::Language::Turkish); }
void languageSystemForPause::SetGerman() { apply(profile::Language::German); }
void languageSystemForPause::SetEnglish() { apply(profile::Language::English); }

void languageSystemForPause::apply(profile::Language language) {
    tv::store().setString(keys::Language, profile::languageCode(language));
    // The records must be passed in the order Turkish, German, English. They are constants with
    // static lifetime, so the reference stays valid and nothing is copied.
    const Texts& t = *profile::byLanguage(language, &kTurkish, &kGerman, &kEnglish);
    put(gamePausedText, t.gamePaused);
    put(resumeTest, t.resume);
    put(restartText, t.restart);
    put(returnToMenuText, t.returnToMenu);
    put(languageText, t.language);
    put(creditsText, t.credits);
    put(controlsText, t.controls);
    put(tiltControlText, t.tilt);
    put(steeringWheelControlText, t.steeringWheel);
    put(buttonsControlText, t.buttons);
    put(rateUsText, t.rateUs);
    put(loadingText, t.loading);
    put(ghostBeatenText, t.ghostBeaten);
    // The three result captions are written in the DriftArena scene alone; in other scenes these
    // labels keep their text even when they are set.
    if (tv::loadedSceneName() == "DriftArena") {
        put(scoreText, t.score);
        put(moneyEarnedText, t.moneyEarned);
        put(highScoreText, t.highScore);
    }
}
