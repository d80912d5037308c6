// Every key the player profile uses, named once. Values, defaults and meanings: see the
// comments; the store itself is platform/store.h.
#pragma once
#include <string>
#include <string_view>

namespace keys {

// -- profile shape --
inline constexpr std::string_view FirstPlay = "FirstPlay";        ///< int: 1 once the first run was set up
inline constexpr std::string_view ChangedCars = "ChangedCars";    ///< int: not 0 once ownership was migrated
// -- economy and progress --
inline constexpr std::string_view Money = "Money";                ///< int: the player's money (1000 on a fresh profile)
inline constexpr std::string_view KM = "KM";                      ///< int: whole kilometres driven, all drives
inline constexpr std::string_view KMMetres = "KMMetres";          ///< int: odometer metres driven past "KM", 0..999
inline constexpr std::string_view SelectedCar = "SelectedCar";    ///< int: car index the player drives
inline constexpr std::string_view IdSpoiler = "idSpoiler";        ///< int: spoiler variant shared by all cars, 0 none
inline constexpr std::string_view CheckPointMode = "CheckPointMode"; ///< int: 1 = the city drive is a checkpoint run
inline constexpr std::string_view HighScore = "HighScore";        ///< int: best drift-run total (ceiling)
// -- settings --
inline constexpr std::string_view Language = "Language";          ///< string: "TR", "ALM" or "ENG"
inline constexpr std::string_view Music = "Music";                ///< int: 1 = music off
inline constexpr std::string_view Sound = "Sound";                ///< int: 1 = all audio paused
inline constexpr std::string_view Gear = "Gear";                  ///< int: 1 = gear-shift control on
inline constexpr std::string_view Units = "Units";                ///< string: "MPH", else km/h
inline constexpr std::string_view ControlType = "ControlType";    ///< string: "Steering Wheel", "Buttons", "Tilt"
inline constexpr std::string_view QualityLevel = "QualityLevel";  ///< int: quality last chosen (written only)
inline constexpr std::string_view ScreenWidth = "ScreenWidth";    ///< int: screen size recorded on a fresh profile
inline constexpr std::string_view ScreenHeight = "ScreenHeight";  ///< int
inline constexpr std::string_view Ghost = "Ghost";                ///< int: 1 = no ghost car in the drift arenas
inline constexpr std::string_view FrameTimes = "FrameTimes";      ///< int: 1 = the frame-time overlay is shown (0 default)
/// int: the quality level a window starts the game at: the device's pick on a first start, then
/// the level last in effect (absent: the engine's own start level)
inline constexpr std::string_view StartQualityLevel = "StartQualityLevel";
// -- daily reward --
inline constexpr std::string_view NumberOfDays = "NumberOfDays";  ///< int: rewards of the current run of days, 0..7
inline constexpr std::string_view LastGiftDateTime = "LastGiftDateTime"; ///< string: long date of the last reward
inline constexpr std::string_view ReceivedGiftCar = "ReceivedGiftCar";   ///< int: not 0 once the gift car was granted
// -- ads --
inline constexpr std::string_view TesselAdsTimer = "TesselAdsTimer"; ///< float: watch-video timer at the last quit
inline constexpr std::string_view Rewarded = "ödüllü";           ///< int: 1 = a rewarded video awaits its money
inline constexpr std::string_view Block = "block";                ///< int: 1 = an interstitial is due
inline constexpr std::string_view AdvertisementCounter = "AdvertisementadvertisementCounter"; ///< int: garage loads since the promotion image

/// The keys whose writes may wait in memory up to a second before they reach the file: they
/// change in nearly every frame of a drive and little is lost with a second of them (a kill
/// loses at most the last second's odometer metres). Every other key is written at the end
/// of the frame that changed it.
inline constexpr std::string_view WritesMayWait[] = {KMMetres};

/// Paint of a car, stored beside the vehicle package's setup under the car object's name
/// (float channels 0..1): "<CarName>.BodyR" ... ".BodyA", "<CarName>.SpoilerR" ... ".SpoilerA".
inline std::string bodyPaint(std::string_view carName, char channel) {
    return std::string(carName) + ".Body" + channel;
}
inline std::string spoilerPaint(std::string_view carName, char channel) {
    return std::string(carName) + ".Spoiler" + channel;
}

/// "Car" + index: ownership flag of a car (1 owned).
inline std::string car(int index) { return "Car" + std::to_string(index); }
/// Package counter of a colour name ("Red" -> "RedPackages").
inline std::string packages(std::string_view colourName) { return std::string(colourName) + "Packages"; }

/// True when a name is one of the fixed keys above or of the form "Car<n>" / "<Colour>Packages"
/// (scene object names that are stored as keys, like pickups, must not be).
bool isCatalogueKey(std::string_view name);

} // namespace keys
