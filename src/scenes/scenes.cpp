/*
 * Binds each scene name to the function that builds it; a scene has to be registered here before
 * it can be loaded by that name.
 */
#include "scenes/scenes.h"

#include "platform/scene.h"

namespace scenes {

void registerAllScenes() {
    tv::registerScene(kLoading, buildLoading);
    tv::registerScene("Garage", buildGarage);
    tv::registerScene("City", buildCity);
    tv::registerScene("City With Traffic", buildCityWithTraffic);
    tv::registerScene("City2", buildCity2);
    tv::registerScene("City2 With Traffic", buildCity2WithTraffic);
    tv::registerScene("DriftArena", buildDriftArena);
    tv::registerScene("DriftArena1", buildDriftArena1);
    tv::registerScene("DriftArena2", buildDriftArena2);
}

} // namespace scenes
