// [SECTION] index: helpers · customize
#include "garage/menu_script.h"

#include "platform/store.h"
#include "profile/keys.h"

// [SECTION] helpers

tv::VehicleSettings& MenuScript::vehicleSettings() const { return tv::vehicleSettings(); }

// [SECTION] customize

void MenuScript::selectedSpoiler(int color, int remove) {
    const bool chosen = color == 1;
    const bool none = remove == 1;
    if (!selectSpoilerButton) return;
    if (auto* image = selectSpoilerButton->getComponent<tv::Image>()) image->color = {chosen ? 1.0f : 0.0f, 0, 0, 0.4f};
    tv::Text* caption = selectSpoilerButton->getComponentInChildren<tv::Text>(true);
    if (!caption) return;
    const std::string language = tv::store().getString(keys::Language);
    const int row = chosen ? (none ? 0 : 1) : (none ? 2 : 3);
    static const char* const kTexts[4][3] = {
        {"Kaldırıldı", "Entfernt", "Removed"},
        {"Seçildi", "Ausgewahlt", "Selected"},
        {"Spoileri Kaldır", "Spoiler Entfernen", "Select Spoiler"},
        {"Spoileri Seç", "Spoiler Auswahlen", "Select Spoiler"},
    };
    const int column = language == "TR" ? 0 : language == "ALM" ? 1 : 2;
    caption->text = kTexts[row][column];
}
