#include "traffic/ai_car.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/car_parts.h"
#include "platform/physics.h"

namespace tv::traffic {

namespace {
constexpr float kMaxAccel = 2.0f;      // m/s^2, comfortable pull-away
constexpr float kComfortBrake = 3.0f;  // m/s^2
constexpr float kMaxBrake = 9.0f;      // m/s^2, emergency stop
constexpr float kHeadway = 1.2f;       // seconds behind the car in front
constexpr float kStandstillGap = 2.5f; // metres left when stopped in a queue
} // namespace

float driverAcceleration(float v, float desired, float gap, float closingSpeed, float maxAccel) {
    float free = 1.0f;
    if (desired > 0.1f) {
        const float r = v / desired;
        free = 1.0f - r * r * r * r;
    } else {
        free = v > 0.0f ? -1.0f : 0.0f;
    }
    float interaction = 0.0f;
    if (gap >= 0.0f) {
        const float wanted =
            kStandstillGap + std::max(0.0f, v * kHeadway + v * closingSpeed / (2.0f * std::sqrt(maxAccel * kComfortBrake)));
        const float q = wanted / std::max(gap, 0.1f);
        interaction = q * q;
    }
    return std::clamp(maxAccel * (free - interaction), -kMaxBrake, maxAccel);
}

void paceByModel(AiCar& car, const CarHandling& handling) {
    // A quick car pulls away harder: the comfortable pull-away of a car that does 0-100 in 8 s,
    // scaled by the square root of how much quicker (or slower) this one is.
    const float sprint = std::max(1.0f, estimatedZeroTo100(handling));
    car.maxAccel = std::clamp(kMaxAccel * std::sqrt(8.0f / sprint), 1.2f, 3.5f);
    car.topSpeed = std::max(5.0f, 0.95f * handling.topSpeedKmh / 3.6f);
}

CarLooks::CarLooks() {
    const Color colours[] = {
        color255(200, 30, 35),  color255(30, 70, 160),  color255(235, 235, 230), color255(25, 25, 28),
        color255(120, 125, 130), color255(230, 170, 20), color255(40, 120, 60),  color255(110, 40, 120),
    };
    int i = 0;
    for (const Color& c : colours) paints.push_back(makeMaterial("TrafficPaint" + std::to_string(i++), c));
    glass = makeMaterial("TrafficGlass", color255(40, 55, 70));
    glass->smoothness = 0.9f;
    tyre = makeMaterial("TrafficTyre", color255(20, 20, 20));
    lights = makeMaterial("TrafficLights", color255(180, 20, 20));
    lights->emission = color255(120, 10, 10);
}

void buildAiCar(Object& root, const CarLooks& looks, int paint) {
    auto part = [&](Shape shape, Vec3 size, Vec3 offset, const std::shared_ptr<Material>& m) {
        Renderer& r = root.addComponent<Renderer>();
        r.shape = shape;
        r.size = size;
        r.offset = offset;
        r.material = m;
    };
    const auto& body = looks.paints[static_cast<size_t>(paint) % looks.paints.size()];
    // The everyday body models of the player's cars, painted; a plain box should a file not do.
    static constexpr const char* kModels[] = {"sedan.glb", "hatch.glb", "wagon.glb", "suv.glb", "pickup.glb"};
    // The model stands on the car's origin (the lane); the plain box, centred there too, shows
    // its upper 1.2 m above the road.
    part(Shape::Box, {1.8f, 2.4f, 4.3f}, {}, body);
    Renderer& model = *root.getComponent<Renderer>();
    model.model = kModels[static_cast<size_t>(paint) % std::size(kModels)];
    model.modelNode = "Car";
    model.overrides.push_back({"Body", body});
    BoxCollider& c = root.addComponent<BoxCollider>();
    c.size = {2.0f * kCarHalfWidth, 1.5f, 2.0f * kCarHalfLength};
    c.center = {0, 0.75f, 0};
    c.kinematic = true;
    root.addComponent<CarParts>();   // a car to the outputs (its wheels are drawn in the model)
}

} // namespace tv::traffic
