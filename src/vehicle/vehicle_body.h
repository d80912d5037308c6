// The physics side of a car: a rigid chassis on four raycast wheels with our own tyre,
// drivetrain, brakes, steering and driving aids.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/vehicle.h"
#include "vehicle/tyre.h"

namespace tv {

class VehicleWorld;

/// Every number of a car's handling. Lengths in metres, forces in newtons, torques in
/// newton-metres, angles in degrees unless the name says otherwise.
struct VehicleTuning {
    // Body. The car's origin is on the ground under its middle; +z forward, +y up.
    float mass = 1200.0f;
    btVector3 inertia{2000.0f, 2300.0f, 700.0f};   ///< pitch, yaw, roll (kg m^2)
    float comHeight = 0.50f;                        ///< centre of mass above the origin
    btVector3 chassisHalfExtents{0.88f, 0.50f, 2.15f};
    float chassisCentreY = 0.80f;

    // Wheels and suspension.
    float wheelRadius = 0.33f;
    float wheelInertia = 1.2f;        ///< kg m^2
    float frontAxleZ = 1.30f, rearAxleZ = -1.30f, halfTrack = 0.78f;
    float hardpointY = 0.55f;         ///< suspension top above the origin
    float suspensionRest = 0.30f;     ///< spring length with no load
    float springRate = 36000.0f;      ///< N/m per wheel
    float bumpDamping = 2600.0f, reboundDamping = 3400.0f;   ///< N s/m
    float antiRoll = 12000.0f;        ///< N/m of compression difference across an axle
    float maxLoad = 12000.0f;         ///< cap on one wheel's load
    float rollInfluence = 0.35f;      ///< 1: tyre forces at the ground, 0: at the centre of mass height

    // Tyres.
    TyreCurve frontTyre{};
    TyreCurve rearTyre{0.12f, 10.0f, 0.90f};   ///< progressive at the back: the car understeers
    float frontGrip = 1.0f, rearGrip = 1.2f;
    float rollingResistance = 0.012f; ///< of the wheel's load
    float tractionAssistGrip = 0.8f;  ///< extra rear grip at full throttle from a standstill (the aid)
    float tractionAssistSpeed = 30.0f; ///< m/s at which that extra grip has faded out
    /// Share of a quarter of the mass whose sliding a tyre may stop within one step: the
    /// force cap that keeps a crawling car from overshooting; below 1 as the load moves.
    float tyreStopShare = 0.9f;

    // Engine and gearbox (rear-wheel drive).
    float idleRpm = 900.0f, redlineRpm = 7000.0f, launchRpm = 3200.0f;
    float peakTorque = 270.0f;        ///< at the crank
    std::vector<float> torqueCurve{0.55f, 0.75f, 0.90f, 0.98f, 1.00f, 0.94f, 0.86f};   ///< as CarHandling's
    float engineBraking = 40.0f;      ///< crank torque at the redline with the throttle shut
    std::vector<float> gearRatios{3.30f, 2.10f, 1.52f, 1.18f, 0.96f, 0.80f};
    float reverseRatio = 3.20f, finalDrive = 3.90f, driveEfficiency = 0.88f;
    float upshiftRpm = 6400.0f, downshiftRpm = 3000.0f, shiftSeconds = 0.18f;
    float diffLock = 0.35f;           ///< 0 open differential, 1 locked axle

    // Brakes.
    float frontBrakeTorque = 2500.0f, rearBrakeTorque = 1400.0f;   ///< per wheel
    float reverseDelay = 0.3f;        ///< seconds stopped with the brake held before reverse engages
    float reverseTopSpeed = 30.0f;    ///< km/h, the engine lets off beyond it
    float reverseEase = 4.0f;         ///< km/h either side of that over which it lets off, for no jerk
    float handbrakeTorque = 3200.0f;  ///< per rear wheel
    float handbrakeGrip = 0.65f;      ///< rear grip while the handbrake is fully on

    // Steering.
    float maxSteer = 36.0f;           ///< lock at standstill
    float steerFalloffSpeed = 20.0f;  ///< m/s at which the limit has halved
    float steerRate = 3.5f;           ///< radians per second the front wheels turn
    float counterSteerMargin = 8.0f;  ///< counter-steer allowed beyond the slip angle
    float maxLock = 48.0f;            ///< mechanical limit

    // Air.
    float dragCoefficient = 0.40f;    ///< N per (m/s)^2

    // Stability control (an aid): against oversteer, less throttle and the outer front brake.
    float escMinSpeed = 5.0f;          ///< m/s; slower, the yaw rate tells nothing worth acting on
    float escYawGripShare = 0.85f;     ///< of the rear grip: the most yaw rate the steering may ask for
    float escYawDeadband = 0.06f;      ///< rad/s the car may turn faster than asked before the aid acts
    float escThrottleCut = 3.0f;       ///< throttle share taken per rad/s beyond the dead band
    float escMinThrottle = 0.3f;       ///< throttle share the aid always leaves (it never stops the drive)
    float escBrakePerYawRate = 9000.0f; ///< front-brake torque per rad/s beyond the dead band, not by mass
    float escMaxBrake = 2500.0f;       ///< most front-brake torque the aid adds, about a full brake's

    // Steering assist (an aid): less steering into a slide, counter-steer, fronts at their peak.
    float assistMinSpeed = 5.0f;       ///< m/s from which it acts
    float assistSlideStart = 3.0f;     ///< degrees of slip where it begins to act
    float assistSlideSpan = 12.0f;     ///< degrees more over which it comes in fully
    float assistCounterSteer = 0.9f;   ///< counter-steer per degree of slip once fully in (1 would aim along the path)
    float assistFrontPeak = 1.15f;     ///< front slip angle it allows, as a share of the front tyre's peak

    // Traction control (an aid): cuts the engine while a driven wheel spins.
    float tcSlipStart = 0.10f;         ///< driven-wheel slip ratio where it begins to cut
    float tcCutPerSlip = 6.0f;         ///< engine share cut per unit of slip ratio beyond that
    float tcMinEngine = 0.1f;          ///< engine share always left
    float tcCutRate = 20.0f;           ///< engine share per second the cut comes in by (fast: the spin grows fast)
    float tcRestoreRate = 4.0f;        ///< engine share per second it gives back by (slow: no surge)

    // Anti-lock brakes (an aid).
    float absSlipShare = 0.8f;         ///< slip held under the tyre's peak slip ratio, as a share of it
    float absMinSpeed = 2.0f;          ///< m/s below which the wheels may lock (the car stops)

    // Drift assist (the drift preset): yaw torque keeping the slip angle in a band.
    bool driftAssist = false;
    float driftBandLow = 15.0f, driftBandHigh = 35.0f;
    float driftSteerSpan = 10.0f;     ///< degrees past the band over which the held front wheels turn to the slide
    float driftSpring = 9000.0f;      ///< N m per radian outside the band
    float driftDamping = 2500.0f;     ///< N m per radian/second of slip-angle change
    float driftMaxTorque = 6000.0f;
    float driftMinSpeed = 6.0f;       ///< m/s
    float driftMinThrottle = 0.3f;    ///< the assist holds a slide only under at least this throttle
    float driftMinSlip = 8.0f;        ///< degrees of slip from which it holds the slide
    float driftThrust = 0.0f;         ///< N pushing along the velocity while the assist holds a slow slide
    float driftThrustSpeed = 20.0f;   ///< m/s from which that push is gone (it fades in over the 40% below)

    static VehicleTuning forPreset(HandlingPreset preset) { return forCar(CarHandling{}, preset); }
    /// A car's numbers under a preset: the drift preset loosens the tail, adds torque and
    /// the slide assist, sized to the car's mass so that every car holds a drift.
    static VehicleTuning forCar(const CarHandling& car, HandlingPreset preset);
};

/// Crank torque of an engine as a share of its peak at an engine speed (the tuning's curve).
float torqueShareAt(const VehicleTuning& t, float rpm);

/// The driving aids of one car (the controller's flags).
struct DrivingAids {
    bool antiLockBrakes = true;
    bool tractionControl = true;
    bool stabilityControl = true;
    bool steeringAssist = true;
    bool tractionAssist = false;
};

/// The drift judgement with hysteresis: starts above 11 degrees of slip at more than
/// 36 km/h with two wheels down, ends below 6 degrees, below 30 km/h or in the air.
class DriftDetector {
public:
    static constexpr float kStartSlip = 11.0f, kEndSlip = 6.0f;
    static constexpr float kStartSpeedKmh = 36.0f, kEndSpeedKmh = 30.0f;
    static constexpr int kMinWheels = 2;
    bool update(float slipDegrees, float speedKmh, int wheelsOnGround);  ///< returns the new state
    bool drifting() const { return drifting_; }
    void reset() { drifting_ = false; }

private:
    bool drifting_ = false;
};

/// One wheel's state, for the aids, the tests and drawing.
struct WheelState {
    btVector3 hardpoint{0, 0, 0};  ///< suspension top, relative to the centre of mass
    bool front = false, left = false;
    bool contact = false;
    float compression = 0.0f;      ///< metres
    float load = 0.0f;             ///< newtons
    float omega = 0.0f;            ///< spin, radians per second (positive rolls forward)
    float spinAngle = 0.0f;        ///< radians, for drawing
    float slipRatio = 0.0f;
    float slipAngle = 0.0f;        ///< radians
    float absFactor = 1.0f;        ///< brake pressure the anti-lock brakes let through
    float brakeTorque = 0.0f;      ///< applied in the last step
    btVector3 contactPoint{0, 0, 0};
    btVector3 contactNormal{0, 1, 0};
};

/// A car in a VehicleWorld. It attaches itself on construction and detaches on destruction.
struct VehicleBody {
    VehicleBody(VehicleWorld& world, const btTransform& origin, void* owner,
                HandlingPreset preset = HandlingPreset::Default, const CarHandling& car = CarHandling{});
    ~VehicleBody();
    VehicleBody(const VehicleBody&) = delete;
    VehicleBody& operator=(const VehicleBody&) = delete;

    // -- set before each step --
    DriverInput input;              ///< pedals, steering, handbrake
    DrivingAids aids;
    bool manualGears = false;       ///< gears change by shiftUp/shiftDown only
    bool hold = false;              ///< no input, every brake on (showroom, garage)
    int driveDirection = 1;         ///< 1 forward, -1 reverse; automatic mode changes it at a standstill
    void setPreset(HandlingPreset preset);   ///< keeps the car's motion
    HandlingPreset preset() const { return preset_; }
    const VehicleTuning& tuning() const { return tuning_; }
    const CarHandling& handling() const { return car_; }
    VehicleTuning& tuning() { return tuning_; }
    /// Called just before and after every step of the world (outside Bullet).
    std::function<void(VehicleBody&)> beforeStep, afterStep;
    /// The pose the controller last wrote to its object, to notice moves made by others.
    Vec3 writtenPosition;
    Quat writtenRotation;

    // -- the world calls these around its Bullet step --
    void preStep(float dt);
    void postStep(float dt);

    // -- state --
    btTransform transform() const;   ///< the car's origin (on the ground under its middle)
    void teleport(const btTransform& origin, bool keepMotion);
    btVector3 velocity() const;
    float speedKmh() const { return speed_ * 3.6f; }
    float slipAngleDegrees() const { return slipDeg_; }   ///< signed: + velocity towards +x
    bool isDrifting() const { return drift_.drifting(); }
    int wheelsOnGround() const { return wheelsOnGround_; }
    int gear() const { return gear_; }            ///< 0 neutral, -1 reverse
    float engineRpm() const { return rpm_; }
    float engineThrottle() const { return engineThrottle_; }   ///< what the engine got in the last step, 0..1
    bool shifting() const { return shiftTimer_ > 0.0f; }      ///< a gear change holds the drive back
    float scrapeSpeed() const { return scrapeSpeed_; }        ///< m/s the body slid along what it touched, last step
    float steerDegrees() const;                    ///< front wheels, + towards +x
    const std::array<WheelState, 4>& wheels() const { return wheels_; }   ///< FL, FR, RL, RR
    float damage() const { return damage_; }       ///< 0..1, from hard hits
    void addDamage(float impulse);                 ///< the world reports each hit
    void repair() { damage_ = 0.0f; }
    void shiftUp();
    void shiftDown();
    void putBackOnWheels();                         ///< upright where it stands, at rest

    btRigidBody& chassis() { return *chassis_; }
    const btRigidBody& chassis() const { return *chassis_; }
    void* owner() const { return owner_; }
    bool attached() const { return world_ != nullptr; }
    void reattach(VehicleWorld& world);            ///< after the world let go of it (clear)
    void leaveWorld();                             ///< out of the simulation, state kept

private:
    friend class VehicleWorld;
    void onDetached() { world_ = nullptr; }
    void updateSteering(float dt, float driveThrottle);
    void updateSuspension();
    float updateDrivetrain(float dt, float throttle);
    void updateTyres(float dt, float axleTorque, float brakePedal, float handbrake, float throttle);
    void applyDriftAssist(float dt, float throttle);
    void applyStabilityControl(float& throttle);

    VehicleWorld* world_ = nullptr;
    void* owner_ = nullptr;
    HandlingPreset preset_;
    CarHandling car_;
    VehicleTuning tuning_;
    std::unique_ptr<btBoxShape> box_;
    std::unique_ptr<btCompoundShape> shape_;
    std::unique_ptr<btRigidBody> chassis_;
    std::unique_ptr<struct BodyTag> tag_;
    std::array<WheelState, 4> wheels_{};
    DriftDetector drift_;

    float steer_ = 0.0f;          // radians, front wheels
    float speed_ = 0.0f;          // m/s over ground
    float slipDeg_ = 0.0f;
    float prevSlipRad_ = 0.0f;    // full-range slip angle, last step
    bool haveSlip_ = false;
    int wheelsOnGround_ = 0;
    int gear_ = 1;
    float rpm_ = 900.0f;
    float engineThrottle_ = 0.0f;
    float scrapeSpeed_ = 0.0f;
    float shiftTimer_ = 0.0f;
    float tcFactor_ = 1.0f;
    float escBrake_[4] = {0, 0, 0, 0};
    float reverseTimer_ = 0.0f;
    float damage_ = 0.0f;
};

} // namespace tv
