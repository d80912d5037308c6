// Every scene of the game, registered by name; the loading scene comes first.
#pragma once

namespace scenes {

inline constexpr const char* kLoading = "Loading";   ///< the first scene of the build

void registerAllScenes();   ///< makes every scene loadable by name
void buildLoading();        ///< loading caption, music, analytics switch, settings checker
void buildGarage();         ///< main menu and garage
void buildCity();           ///< city map 1: pickups, checkpoints, packages, signs
void buildCityWithTraffic(); ///< city map 1 with road traffic
void buildCity2();          ///< city map 2
void buildCity2WithTraffic(); ///< city map 2 with road traffic
void buildDriftArena();     ///< walled square drift arena
void buildDriftArena1();    ///< long hall drift arena with cone slaloms
void buildDriftArena2();    ///< octagon drift arena with pillars

} // namespace scenes
