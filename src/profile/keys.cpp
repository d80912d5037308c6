/*
 * Tells profile keys from other names by exact, case-sensitive match against the fixed list, then
 * against the two generated forms, without reading the store.
 */
#include "profile/keys.h"

#include <algorithm>
#include <array>

namespace keys {

bool isCatalogueKey(std::string_view name) {
    static constexpr std::array fixed = {FirstPlay, ChangedCars, Money, KM, KMMetres, SelectedCar, IdSpoiler, CheckPointMode,
                                         HighScore, Language, Music, Sound, Gear, Units, ControlType, QualityLevel,
                                         ScreenWidth, ScreenHeight, Ghost, FrameTimes, StartQualityLevel, NumberOfDays, LastGiftDateTime, ReceivedGiftCar,
                                         TesselAdsTimer, Rewarded, Block, AdvertisementCounter};
    if (std::find(fixed.begin(), fixed.end(), name) != fixed.end()) return true;
    // The size test keeps a bare "Car" out, since all_of holds on an empty range; "Car12" passes,
    // "Car1.BodyR" fails at the dot.
    if (name.size() > 3 && name.substr(0, 3) == "Car" &&
        std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    // Built through packages() so the suffix matches the stored counters, as in "RedPackages".
    for (std::string_view colour : {"Red", "Green", "Blue"})
        if (name == packages(colour)) return true;
    return false;
}

} // namespace keys
