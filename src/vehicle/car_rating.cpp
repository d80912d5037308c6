// Ratings of a car for the garage's bars, worked out from its handling numbers.
#include <algorithm>
#include <cmath>

#include "platform/vehicle.h"

namespace tv {

namespace {
float unit(float v, float lo, float hi) { return std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f); }

} // namespace

// 0-100 km/h on flat ground at full throttle: the engine's power, capped by what the rear
// tyres can put down (with the weight that moves onto them), against drag and rolling.
float estimatedZeroTo100(const CarHandling& c) {
    constexpr float kGravity = 9.81f, kEfficiency = 0.88f, kRolling = 0.012f;
    const float m = std::max(100.0f, c.massKg);
    const float top = std::max(10.0f, c.topSpeedKmh / 3.6f);
    const float power = std::max(1.0f, c.powerKw) * 1000.0f * kEfficiency;
    const float drag = std::max(0.05f, (power / top - kRolling * m * kGravity) / (top * top));
    const float traction = c.rearGrip * m * kGravity * 0.62f;
    float v = 0.0f, t = 0.0f;
    constexpr float dt = 0.01f;
    while (v < 27.78f && t < 60.0f) {
        const float drive = std::min(traction, power / std::max(v, 2.0f));
        v += dt * (drive - drag * v * v - kRolling * m * kGravity) / m;
        t += dt;
    }
    return t;
}

CarRatings rateCar(const CarHandling& c) {
    CarRatings r;
    r.topSpeed = unit(c.topSpeedKmh, 120.0f, 340.0f);
    r.acceleration = unit(1.0f / estimatedZeroTo100(c), 1.0f / 16.0f, 1.0f / 3.0f);
    const float grip = 0.5f * (c.frontGrip + c.rearGrip);
    r.handling = std::clamp(0.6f * unit(grip, 0.85f, 1.45f) + 0.2f * unit(c.steeringLock, 30.0f, 44.0f) +
                                0.2f * unit(2000.0f - c.massKg, 0.0f, 1000.0f),
                            0.0f, 1.0f);
    const float perKg = c.powerKw * 1000.0f / std::max(100.0f, c.massKg);
    r.drift = std::clamp(0.6f * c.slide + 0.4f * unit(perKg, 50.0f, 330.0f), 0.0f, 1.0f);
    return r;
}

} // namespace tv
