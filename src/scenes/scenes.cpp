#include "scenes/scenes.h"

#include "platform/scene.h"

namespace scenes {

void registerAllScenes() {
    tv::registerScene(kLoading, buildLoading);
    tv::registerScene("Garage", buildGarage);
}

} // namespace scenes
