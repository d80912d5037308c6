// Small helpers of the vehicle physics tests: a flat test ground, scripted drivers.
#pragma once
#include <cmath>
#include <functional>
#include <memory>

#include "vehicle/vehicle_body.h"
#include "vehicle/vehicle_world.h"

namespace tv::testing {

constexpr float kStep = 1.0f / 120.0f;

/// A world with an 8 km square of flat ground whose top is at y = 0.
struct TestTrack {
    VehicleWorld world;
    int ground = 0;
    TestTrack() {
        ground = world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)),
                              btVector3(4000, 1, 4000), false, nullptr);
    }
    /// A car standing at (x, 0, z), facing +z turned by yawDegrees.
    std::unique_ptr<VehicleBody> car(float x = 0, float z = 0, HandlingPreset preset = HandlingPreset::Default,
                                     float yawDegrees = 0, void* owner = nullptr) {
        btTransform t(btQuaternion(btVector3(0, 1, 0), yawDegrees * 0.017453293f), btVector3(x, 0.02f, z));
        return std::make_unique<VehicleBody>(world, t, owner, preset);
    }
    void run(float seconds, const std::function<void()>& eachStep = {}) {
        const int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n; ++i) {
            if (eachStep) eachStep();
            world.step(kStep);
        }
    }
};

/// Every aid off: the raw car.
inline DrivingAids noAids() { return {false, false, false, false, false}; }

/// Heading of a car's velocity over the ground, radians (atan2(x, z)).
inline float velocityHeading(const VehicleBody& car) {
    const btVector3 v = car.velocity();
    return std::atan2(v.x(), v.z());
}

/// A scripted drift player: builds up speed, throws the car into a corner with steer and
/// handbrake, then holds the slide with full throttle and counter-steer until the car's
/// path has turned through the corner, and throws it the other way (alternate corners).
class DriftDriver {
public:
    float cornerDegrees = 180.0f;     ///< how far the path turns in each corner
    float targetSlip = 25.0f;         ///< slip angle the player aims for
    int cornersDone = 0;
    int cornersLeft = 0, cornersRight = 0;
    float step = kStep;               ///< seconds between two calls of drive()

    void drive(VehicleBody& car) {
        DriverInput in;
        const float slip = car.slipAngleDegrees();
        const float kmh = car.speedKmh();
        const float heading = velocityHeading(car);
        switch (phase_) {
        case Phase::RunUp:
            in.throttle = 1.0f;
            in.steer = 0.0f;
            if (kmh > 65.0f) begin(car, heading);
            break;
        case Phase::Entry:
            // Turn in hard (the handbrake at first) until the tail steps out towards the new
            // corner: a slide turning towards +x has the velocity on the heading's -x side.
            in.throttle = 1.0f;
            in.steer = static_cast<float>(dir_);
            entryTime_ += step;
            in.handbrake = entryTime_ < 0.4f ? 1.0f : 0.0f;
            if (slip * static_cast<float>(dir_) < -12.0f || entryTime_ > 1.5f) phase_ = Phase::Hold;
            break;
        case Phase::Hold: {
            // Counter-steer: front wheels towards the slide, more when it grows past the
            // target, less (into the corner) when it shrinks.
            in.throttle = 1.0f;
            const float wheelAngle = slip + (std::fabs(slip) - targetSlip) * 0.8f * (slip >= 0 ? 1.0f : -1.0f);
            const float lock = car.tuning().maxLock;
            in.steer = std::fmax(-1.0f, std::fmin(1.0f, wheelAngle / lock));
            // Tap the handbrake when the slide dies away.
            in.handbrake = std::fabs(slip) < 10.0f ? 0.5f : 0.0f;
            float turned = heading - startHeading_;
            while (turned > 3.14159265f) turned -= 6.2831853f;
            while (turned < -3.14159265f) turned += 6.2831853f;
            accumulated_ += turned;
            startHeading_ = heading;
            if (std::fabs(accumulated_) > cornerDegrees * 0.017453293f) {
                ++cornersDone;
                (accumulated_ > 0 ? cornersRight : cornersLeft) += 1;   // + turns towards +x, the right
                dir_ = -dir_;
                begin(car, heading);
            }
            if (kmh < 25.0f) phase_ = Phase::RunUp;
            break;
        }
        }
        car.input = in;
    }

private:
    enum class Phase { RunUp, Entry, Hold };
    void begin(VehicleBody&, float heading) {
        phase_ = Phase::Entry;
        entryTime_ = 0.0f;
        startHeading_ = heading;
        accumulated_ = 0.0f;
    }
    Phase phase_ = Phase::RunUp;
    int dir_ = 1;
    float entryTime_ = 0.0f, startHeading_ = 0.0f, accumulated_ = 0.0f;
};

} // namespace tv::testing
