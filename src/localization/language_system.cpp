/*
 * Fills the labels of the garage's panels from fixed three-column text tables and keeps the chosen
 * language in the store. Both lifecycle hooks read the stored language, while the setters and
 * changeLanguage take a new one; either way the value ends in apply, which saves its code and then
 * writes the texts. Labels without a reference are skipped, so a scene may wire only part of them.
 * The captions of the daily reward and settings panels are written only while their panel is
 * shown.
 */
#include "localization/language_system.h"

#include "platform/store.h"
#include "profile/keys.h"
#include "profile/language.h"

namespace {

// Ties one label to its texts through a pointer to member, so the constant table belongs to no
// instance and apply resolves each row against its own object.
struct Entry {
    tv::Ref<tv::Text> languageSystem::*field;
    const char* text[3];   // Turkish, German, English
};

using L = languageSystem;
// Row order is free because each row names its field, but the three strings must keep the column
// order. A row given fewer strings would still compile and leave null pointers in the remaining
// columns.
const Entry kLabels[] = {
    // main menu and settings panel
    {&L::creditsText, {"HAKKINDA", "KREDITEN", "CREDITS"}},
    {&L::optionsText, {"AYARLAR", "EINSTELLUNGEN", "SETTINGS"}},
    {&L::driveText, {"BAŞLA", "FAHRT", "DRIVE"}},
    {&L::garageText, {"GARAJ", "GARAGE", "GARAGE"}},
    {&L::moreGamesText, {"DAHA FAZLA", "MEHR SPIELE", "MORE GAMES"}},
    {&L::aboutUsText, {"GELİŞTİRİCİLER", "ENTWICKLER", "DEVELOPERS"}},
    {&L::settingsText, {"AYARLAR", "EINSTELLUNGEN", "SETTINGS"}},
    {&L::languageText, {"DİL", "SPRACHE", "LANGUAGE"}},
    {&L::soundText, {"SES", "KLINGEN", "SOUND"}},
    {&L::controlsText, {"KONTROLLER", "KONTROLLEN", "CONTROLS"}},
    {&L::tiltControlText, {"EĞİM", "NEIGUNG", "TILT"}},
    {&L::steeringWheelControlText, {"DİREKSİYON", "LENKRAD", "STEERING WHEEL"}},
    {&L::buttonsControlText, {"BUTON", "TASTE", "BUTTON"}},
    {&L::gearText, {"VİTES", "GANG", "GEAR"}},
    {&L::onText, {"AÇIK", "AN", "ON"}},
    {&L::offText, {"KAPALI", "AUS", "OFF"}},
    {&L::graphicText, {"GRAFİK", "GRAFIK", "GRAPHIC"}},
    {&L::lowText, {"DÜŞÜK", "NIEDRIG", "LOW"}},
    {&L::mediumText, {"ORTA", "MITTEL", "MEDIUM"}},
    {&L::highText, {"YÜKSEK", "HOCH", "HIGH"}},
    {&L::unitsText, {"BİRİMLER", "EINHEITEN", "UNITS"}},
    {&L::ghostText, {"Hayalet", "Geist", "Ghost"}},
    // game modes, maps, car garage and customization
    {&L::checkPointModeText, {"CHECKPOİNT MODU", "CHECKPOINT MODUS", "CHECKPOINT MODE"}},
    {&L::freeModeText, {"SERBEST MOD", "FREIER MODUS", "FREE MODE"}},
    {&L::trafficModeText, {"TRAFİK MODU", "VERKEHRSMODUS", "TRAFFIC MODE"}},
    {&L::driftModeText, {"DRİFT MODU", "DRIFTMODUS", "DRIFT MODE"}},
    {&L::city1, {"ŞEHİR 1", "STADT 1", "CITY 1"}},
    {&L::city2, {"ŞEHİR 2", "STADT 2", "CITY 2"}},
    {&L::selectText, {"SEÇ", "WÄHLEN", "SELECT"}},
    {&L::selectedText, {"SEÇİLDİ", "AUSGEWÄHLT", "SELECTED"}},
    {&L::buyText, {"SATIN AL", "KAUFEN", "BUY"}},
    {&L::customizeText, {"ÖZELLEŞTİR", "ANPASSEN", "CUSTOMIZE"}},
    {&L::wheelSmokeText, {"Tekerlek Dumanı", "Rad Rauch", "Wheel Smoke"}},
    {&L::saveText, {"Kaydet", "Sparen", "Save"}},
    {&L::toUnlockText, {"AÇMAK iÇiN", "AUFSCHLIESSEN", "TO UNLOCK"}},
    {&L::reachText, {"-Ulaş", "-Erreichen", "-Reach"}},
    {&L::orText, {"ve", "und", "and"}},
    {&L::fiveDayText, {"5 gün ard arda oyuna giriş yapın.", "Melden Sie sich am Spiel für 5 Tage an.", "Log in to the game for 5 days."}},
    {&L::insufficientMoneyText, {"Yetersiz para ya da KM", "Nicht genügend geld oder KM", "Insufficient money or KM"}},
    {&L::carText, {"Araba", "Auto", "Car"}},
    {&L::loadingText, {"Yükleniyor...", "Laden...", "Loading..."}},
    // the car card of the garage
    {&L::topSpeedText, {"Azami hız", "Höchsttempo", "Top speed"}},
    {&L::accelerationText, {"Hızlanma", "Beschleunigung", "Acceleration"}},
    {&L::handlingText, {"Yol tutuş", "Fahrverhalten", "Handling"}},
    {&L::driftText, {"Drift", "Drift", "Drift"}},
};

// The row is the index into days, so days[0] gets "First Day" and days[6] "Seventh Day".
const char* const kDays[7][3] = {
    {"İlk Gün", "Erster Tag", "First Day"},
    {"İkinci Gün", "Zweiter Tag", "Second Day"},
    {"Üçüncü Gün", "Dritter Tag", "Third Day"},
    {"Dördüncü Gün", "Vierter Tag", "Fourth Day"},
    {"Beşinci Gün", "Fünfter Tag", "Fifth Day"},
    {"Altıncı Gün", "Sechster Tag", "Sixth Day"},
    {"Yedinci Gün", "Siebte Tag", "Seventh Day"},
};
const char* const kCollect[3] = {"ÖDÜLÜ AL", "GEWINNEN", "WIN REWARD"};
const char* const kSettingsTitle[3] = {"Ayarlar", "Einstellungen", "Settings"};

} // namespace

// Labels not yet set at this point are passed over by the null checks in apply; the second pass in
// onStart reaches them.
void languageSystem::onCreate() { applyStored(); }

// Again before the first frame, for the panels built after this component.
void languageSystem::onStart() { applyStored(); }

void languageSystem::applyStored() {
    // A missing or unknown code becomes English (and is stored so); a known one is kept.
    apply(profile::storedLanguage());
}

// Expects a language name, not the stored code: "German" selects German, but "ALM" matches no name
// and ends as English.
void languageSystem::changeLanguage(const std::string& language) {
    apply(profile::languageOfName(language));
}

void languageSystem::SetTurkish() { apply(profile::Language::Turkish); }
void languageSystem::SetGerman() { apply(profile::Language::German); }
void languageSystem::SetEnglish() { apply(profile::Language::English); }

void languageSystem::apply(profile::Language shown) {
    tv::store().setString(keys::Language, profile::languageCode(shown));
    // Relies on the enumerators being Turkish 0, German 1 and English 2; reordering them would
    // show the wrong language without a compile error. With German, the garage label reads column
    // 1, "GARAGE".
    const auto language = static_cast<size_t>(shown);   // the column of the text tables
    for (const Entry& e : kLabels)
        if (tv::Text* t = (this->*e.field).get()) t->text = e.text[language];
    // Bounded by both the table and the vector: with five entries only the first five names are
    // written, and entries past the seventh keep their text.
    for (size_t i = 0; i < 7 && i < days.size(); ++i)
        if (days[i]) days[i]->text = kDays[i][language];
    // Every collect button gets the same caption. While the panel is hidden they keep their old
    // text, so a language change made then reaches them only through a later apply with the panel
    // open.
    if (dailyRewardsPanel && dailyRewardsPanel->isShown())
        for (auto& caption : winRewardButtonsText)
            if (caption) caption->text = kCollect[language];
    // The header line is shared by several views, so the settings title may replace it only while
    // the settings panel is up.
    if (settingsPanel && settingsPanel->isShown() && panelHeaderText) panelHeaderText->text = kSettingsTitle[language];
}
