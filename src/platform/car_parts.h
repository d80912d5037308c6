// The parts of a car its builder names for the outputs: which objects are its wheels and where
// its exhausts end. Drawing turns the wheels and the effects light the exhausts by these.
#pragma once
#include <array>
#include <vector>

#include "platform/object.h"

namespace tv {

/// On a car's root object, set where the car is built.
class CarParts : public Component {
public:
    std::array<Ref<Object>, 4> wheels;   ///< front left, front right, rear left, rear right (empty: none)
    std::vector<Vec3> exhausts;          ///< the exhaust outlets, car space (empty: at the rear of its bounds)
};

} // namespace tv
