// The car models every scene shares: the garage's showroom cars and the driving scenes'
// templates are the same cars, in the same order, under the same names.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace scenes {

/// The paint a car model uses (the garage shares these with its colour buttons).
struct CarMaterials {
    std::shared_ptr<tv::Material> body;
    std::shared_ptr<tv::Material> spoiler[2];
    std::shared_ptr<tv::Material> tyre;   ///< the four wheels'
};

int carCount();                    ///< number of cars (content/game.json garage.cars)
std::string carName(int index);    ///< the car object's name, the same in every scene
CarMaterials defaultCarMaterials(int index); ///< fresh materials in the car's authored colours
tv::CarHandling carHandling(int index); ///< the car's handling numbers (garage.cars[index].handling)
tv::EngineDescription carEngine(int index); ///< what the car's engine is built like (garage.cars[index].engine)
/// Each body model's file ("sedan.glb") with the handling of the cheapest car of that model
/// bought with money (the everyday one), for the traffic's cars.
std::vector<std::pair<std::string, tv::CarHandling>> modelHandling();

/// Builds car `index`'s look under root: body and cabin of its model, four wheels
/// ("Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"), "Taillights", and, for cars that take
/// spoilers, the spoiler variants (element 0 = none) with their spoiler selector and flag,
/// and the car's handling as a CarModel on root.
void buildCarModel(tv::Object& root, int index, const CarMaterials& materials);

} // namespace scenes
