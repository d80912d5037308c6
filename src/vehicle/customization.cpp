// The package's customization and setup store. A car's setup lives in the profile store
// under keys formed from the car object's name ("<CarName>.SmokeR" ... "<CarName>.SmokeA"),
// so a car spawned in a driving scene under the garage car's name finds it again.
#include <string>

#include "platform/app.h"
#include "platform/store.h"
#include "platform/vehicle.h"

namespace tv::VehicleCustomization {

namespace {
constexpr const char* kSmokeChannels[] = {".SmokeR", ".SmokeG", ".SmokeB", ".SmokeA"};

std::string setupKey(const VehicleController& car, const char* field) { return car.object().name() + field; }
} // namespace

void loadCarSetup(VehicleController& car) {
    PreferenceStore& s = store();
    float* channels[] = {&car.wheelSmokeColour.r, &car.wheelSmokeColour.g, &car.wheelSmokeColour.b, &car.wheelSmokeColour.a};
    for (int i = 0; i < 4; ++i) *channels[i] = s.getFloat(setupKey(car, kSmokeChannels[i]), *channels[i]);
}

void saveCarSetup(VehicleController& car) {
    PreferenceStore& s = store();
    const float channels[] = {car.wheelSmokeColour.r, car.wheelSmokeColour.g, car.wheelSmokeColour.b, car.wheelSmokeColour.a};
    for (int i = 0; i < 4; ++i) s.setFloat(setupKey(car, kSmokeChannels[i]), channels[i]);
}

void setWheelSmokeColour(VehicleController& car, int surfaceIndex, Color colour) {
    // The cars smoke alike on every ground; surface 0 is the one surface there is.
    if (surfaceIndex != 0) {
        logLine("vehicle: no ground surface " + std::to_string(surfaceIndex) + "; the smoke colour of \"" +
                car.object().name() + "\" is unchanged");
        return;
    }
    car.wheelSmokeColour = colour;
}

void previewWheelSmoke(VehicleController& car, bool on) { car.smokePreview = on; }

void previewExhaustFlame(VehicleController& car, bool on) { car.exhaustFlamePreview = on; }

void setShowroomMode(VehicleController& car, bool on) {
    car.showroom = on;
    car.playerControlled = !on;
}

} // namespace tv::VehicleCustomization
