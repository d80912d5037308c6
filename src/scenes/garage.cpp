// The garage scene: main menu, showroom and the garage controller.
#include "garage/car_ownership.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

void buildGarage() {
    kit::node("Main Camera", nullptr, {0, 2, -8}).addComponent<tv::Camera>();
    tv::Object& scripts = kit::node("GarageController");
    scripts.setTag("Scripts");
    scripts.addComponent<CarOwnershipController>();
}

} // namespace scenes
