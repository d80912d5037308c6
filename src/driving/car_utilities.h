// Small components of the driving scenes: odometer, jump, reset and repair buttons, tail
// lights, look-at objects.
#pragma once
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

/// The odometer on the player car: adds the drive's distance to "KM" (whole kilometres) and
/// "KMMetres" (the metres past them, carried into the next drive), shows this drive's
/// distance on "Text_Distance"; lifts a car that fell under the map.
class DistanceCalculator : public tv::Component {
public:
    float distanceTravelled = 0.0f;       ///< world distance this drive, metres
    int iDistance = 0;                    ///< ceiling(distanceTravelled * 1.2), odometer metres
    tv::Ref<tv::Text> distanceText;       ///< this drive's distance, "1.4 KM" (found at start)
    void onStart() override;
    void onUpdate() override;

    /// Odometer metres as the driving screen shows them: tenths of a kilometre, "0.9 KM".
    static std::string distanceLabel(int metres);

private:
    tv::Vec3 lastPosition;
    int KM = 0;                           ///< "KM" when the drive began
    int metresBefore = 0;                 ///< "KMMetres" when the drive began, 0..999
    int shownMetres = -1;                 ///< the distance the text and "KMMetres" last got
};

/// Lifts its object by jumpDistance when J goes down.
class CarJumper : public tv::Component {
public:
    int jumpDistance = 10;                ///< world units
    void onUpdate() override;
};

/// The reset button: puts the player car back on its wheels.
class ManualResetCar : public tv::Component {
public:
    void onStart() override;
    void resetCarButton();

private:
    tv::Ref<tv::VehicleController> script;
};

/// The repair button: asks the vehicle package to repair the player car.
class RepairScript : public tv::Component {
public:
    void onStart() override;
    void RepairCar();

private:
    tv::Ref<tv::VehicleController> script;
};

/// Tail lights red while the brake pedal is held or the car reverses, grey otherwise.
class Fren : public tv::Component {
public:
    tv::Ref<tv::PedalButton> target;      ///< the dashboard's brake pedal
    tv::Ref<tv::VehicleController> car;   ///< the player car's controller (found at start)
    tv::Ref<tv::Renderer> lightMesh;      ///< the renderer of "Taillights" (found at start)
    void onStart() override;
    void onUpdate() override;
};

/// Once the player car comes within 35 units: keeps facing cameraObject, or in a checkpoint
/// run disappears.
class LookAtTarget : public tv::Component {
public:
    float minDistance = 35.0f;
    tv::Ref<tv::Object> cameraObject;     ///< what this object turns to face
    void onStart() override;
    void onUpdate() override;
    void LookAtPlayer();                  ///< turns towards cameraObject (repeating call)

private:
    tv::Ref<tv::Object> player;
    bool looking_ = false;                ///< the repeating call runs
};

/// A marker component without behaviour.
class FlyingCar : public tv::Component {};
