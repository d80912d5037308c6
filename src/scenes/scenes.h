// Every scene of the game, registered by name; the loading scene comes first.
#pragma once

namespace scenes {

inline constexpr const char* kLoading = "Loading";   ///< the first scene of the build

void registerAllScenes();   ///< makes every scene loadable by name
void buildLoading();        ///< loading caption, music, analytics switch, settings checker
void buildGarage();         ///< main menu and garage

} // namespace scenes
