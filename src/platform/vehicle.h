// The vehicle package: per-car controller, global settings, customization and setup store,
// and the on-screen dashboard controls.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"

namespace tv {

/// Where the player's driving input comes from.
enum class InputSource { Keyboard = 0, Touch = 1 };
/// Unit of the speed display.
enum class SpeedUnit { Kmh = 0, Mph = 1 };
/// Handling tuning of every car.
enum class HandlingPreset { Default = 0, Drift = 1 };

/// Settings shared by every car for the whole run of the application.
struct VehicleSettings {
    InputSource inputSource = InputSource::Touch;
    bool autoGearbox = true;          ///< gears change automatically
    SpeedUnit speedUnit = SpeedUnit::Kmh;
    bool steerByTilt = false;         ///< steering follows the device tilt
    bool steerByWheel = true;         ///< steering follows the on-screen wheel (both false: buttons)
    HandlingPreset handlingPreset = HandlingPreset::Default;
};
VehicleSettings& vehicleSettings();   ///< the current world's settings

/// The handling numbers of one car model. Masses in kilograms, power in kilowatts,
/// speeds in km/h, angles in degrees; grips are friction coefficients of the tyres.
struct CarHandling {
    float massKg = 1200.0f;
    float powerKw = 170.0f;           ///< peak engine power
    float redlineRpm = 7000.0f;
    /// Share of the peak torque at engine speeds spread evenly from 1000 rpm to the redline.
    std::vector<float> torqueCurve{0.55f, 0.75f, 0.90f, 0.98f, 1.00f, 0.94f, 0.86f};
    std::vector<float> gearRatios{3.30f, 2.10f, 1.52f, 1.18f, 0.96f, 0.80f};   ///< first gear first
    float finalDrive = 3.90f;
    float topSpeedKmh = 235.0f;       ///< where the engine's power meets the air's drag
    float frontGrip = 1.0f, rearGrip = 1.2f;
    float steeringLock = 36.0f;       ///< front wheels at a standstill
    float slide = 0.35f;              ///< how readily the tail steps out: 0 planted, 1 loose
};

/// The handling of the car model an object shows: the car's controller builds its physics
/// from it, the traffic package paces its AI cars by it, the garage rates the car by it.
class CarModel : public Component {
public:
    CarHandling handling;
};

/// What a car is like to drive, each 0..1 across the range of the game's cars.
struct CarRatings {
    float topSpeed = 0, acceleration = 0, handling = 0, drift = 0;
};
CarRatings rateCar(const CarHandling& car);   ///< from the numbers alone, no simulation
float estimatedZeroTo100(const CarHandling& car); ///< seconds on the flat at full throttle, from the numbers alone

struct VehicleBody;   // the physics side, private to the package

/// One wheel as the car's sound hears it.
struct WheelSound {
    bool onGround = false;
    float slipRatio = 0.0f;           ///< spin against travel: + spinning, - locking
    float slipAngleDegrees = 0.0f;    ///< between the wheel's heading and its travel
    float loadShare = 0.0f;           ///< the wheel's load over its share of the car's weight
    Vec3 contact;                     ///< world point under the tyre
};

/// A drivable car: a rigid body on four raycast wheels with engine, gears, brakes and aids.
class VehicleController : public Component {
public:
    VehicleController();
    ~VehicleController() override;
    // Driving aids, each with a real effect on the handling.
    bool antiLockBrakes = true;
    bool tractionControl = true;
    bool stabilityControl = true;
    bool steeringAssist = true;
    bool tractionAssist = false;
    bool semiAutoShift = false;       ///< gear changes by the gear button instead of automatically
    int driveDirection = 1;           ///< 1 forward, -1 reverse
    bool repairRequested = false;     ///< set to ask for the body to be repaired; cleared when done
    bool playerControlled = true;     ///< false while in showroom mode or standing in the garage

    bool isDrifting() const;          ///< the car is sliding (with hysteresis)
    float speedKmh() const;           ///< speed over ground
    int gear() const;                 ///< current gear, 0 neutral, -1 reverse
    float engineRpm() const;
    float slipAngleDegrees() const;   ///< angle between heading and velocity
    int wheelsOnGround() const;
    WheelSound wheelSound(int wheel) const; ///< 0..3: FL, FR, RL, RR
    float engineThrottle() const;     ///< 0..1, what the engine got in the last step (after the aids)
    bool shifting() const;            ///< a gear change holds the drive back
    float scrapeSpeed() const;        ///< m/s the body slides along what it touches, 0 when free
    float redlineRpm() const;         ///< where the engine's limiter sits
    float wheelSteerDegrees() const;  ///< for drawing the front wheels
    float wheelSpinDegrees(int wheel) const; ///< for drawing wheel rotation
    void putBackOnWheels();           ///< upright the car where it stands, at rest
    void placeAt(Vec3 position);      ///< moves the car's body to a world position, at rest
    void shiftUp();                   ///< the gear button
    void shiftDown();

    // Visual state the window draws.
    Color wheelSmokeColour{0.8f, 0.8f, 0.8f, 1};
    bool smokePreview = false;        ///< standing car shows its wheel smoke
    bool exhaustFlamePreview = false; ///< standing car shows exhaust flames
    bool showroom = false;            ///< out of the player's control, showroom camera
    float damage = 0;                 ///< 0..1, visual damage since the last repair

    VehicleBody* body() const { return body_.get(); }
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onUpdate() override;

private:
    std::unique_ptr<VehicleBody> body_;
};

/// Customization and setup store of the package (setups are kept under keys formed from
/// the car object's name).
namespace VehicleCustomization {
void loadCarSetup(VehicleController& car);   ///< puts the stored setup back; what was never stored stays
void saveCarSetup(VehicleController& car);   ///< stores the car's setup, the wheel-smoke colour among it
void setWheelSmokeColour(VehicleController& car, int surfaceIndex, Color colour);
void previewWheelSmoke(VehicleController& car, bool on);
void previewExhaustFlame(VehicleController& car, bool on);
void setShowroomMode(VehicleController& car, bool on); ///< takes the car out of the player's control
} // namespace VehicleCustomization

/// What an on-screen pedal button drives (None: a plain held button).
enum class PedalRole { None, Gas, Brake, Handbrake, SteerLeft, SteerRight };

/// An on-screen pedal (gas or brake), the handbrake or a steer button: held while pressed. It gives its part of
/// the driving input while the settings take input from the touch controls, and shows as held
/// whenever the car gets that part, from whichever source.
class PedalButton : public DrivingControl {
public:
    PedalRole role = PedalRole::None;
    bool isHeld() const;                          ///< pressed, or its part of this frame's driving input is on
    bool isPressed() const { return pressed_; }   ///< a pointer holds it down
    void setHeld(bool held) { pressed_ = held; }  ///< the window's pointer input presses it
    void addInput(DriverInput& touch) const override;
private:
    bool pressed_ = false;
};

/// The on-screen steering wheel: a value -1..1. With tilt steering chosen it steers by the
/// device's tilt instead.
class SteeringControl : public DrivingControl {
public:
    float value = 0;
    float shownValue() const;                     ///< the steering the car gets this frame, from any source
    void addInput(DriverInput& touch) const override;
};

} // namespace tv
