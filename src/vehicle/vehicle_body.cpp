// [SECTION] index: tuning presets, drift judgement, construction, the step (input, steering,
// suspension, drivetrain, tyres, aids), state and utilities.
#include "vehicle/vehicle_body.h"

#include <algorithm>
#include <cmath>

#include "vehicle/vehicle_world.h"

namespace tv {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kRpmPerRadS = 60.0f / (2.0f * kPi);
constexpr float kGravity = 9.81f;
constexpr float kMinSlipSpeed = 1.0f;   // m/s floor of the slip denominators

float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
float signf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
float moveTowards(float v, float target, float maxDelta) {
    return v + clampf(target - v, -maxDelta, maxDelta);
}
float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

btTransform comOffset(const VehicleTuning& t) {
    return btTransform(btQuaternion::getIdentity(), btVector3(0, t.comHeight, 0));
}
} // namespace

// [SECTION] tuning presets

float torqueShareAt(const VehicleTuning& t, float rpm) {
    const std::vector<float>& c = t.torqueCurve;
    if (c.empty()) return 1.0f;
    constexpr float kFirstRpm = 1000.0f;
    if (c.size() == 1 || rpm <= kFirstRpm) return c.front();
    const float span = std::max(1.0f, t.redlineRpm - kFirstRpm) / static_cast<float>(c.size() - 1);
    const float x = (rpm - kFirstRpm) / span;
    const size_t i = static_cast<size_t>(x);
    if (i + 1 >= c.size()) return c.back();
    const float f = x - static_cast<float>(i);
    return c[i] + f * (c[i + 1] - c[i]);
}

VehicleTuning VehicleTuning::forCar(const CarHandling& car, HandlingPreset preset) {
    VehicleTuning t;
    // Everything that carries the car's weight or stops it grows with the mass, so a heavy
    // car rides and brakes like a light one and differs by its power and grip.
    const float k = std::max(0.2f, car.massKg / t.mass);
    t.mass = car.massKg;
    t.inertia *= k;
    t.springRate *= k;
    t.bumpDamping *= k;
    t.reboundDamping *= k;
    t.antiRoll *= k;
    t.maxLoad *= k;
    t.frontBrakeTorque *= k;
    t.rearBrakeTorque *= k;
    t.handbrakeTorque *= k;
    t.engineBraking *= k;
    t.driftSpring *= k;
    t.driftDamping *= k;
    t.driftMaxTorque *= k;

    // Engine: the curve's shape with the peak torque that gives the car's power.
    t.redlineRpm = std::max(2000.0f, car.redlineRpm);
    if (!car.torqueCurve.empty()) t.torqueCurve = car.torqueCurve;
    if (!car.gearRatios.empty()) t.gearRatios = car.gearRatios;
    t.finalDrive = car.finalDrive;
    t.upshiftRpm = 0.915f * t.redlineRpm;
    t.downshiftRpm = 0.43f * t.redlineRpm;
    t.launchRpm = 0.46f * t.redlineRpm;
    float best = 0.0f;
    for (float rpm = 1000.0f; rpm <= t.redlineRpm; rpm += 50.0f)
        best = std::max(best, torqueShareAt(t, rpm) * rpm / kRpmPerRadS);
    t.peakTorque = best > 0.0f ? car.powerKw * 1000.0f / best : t.peakTorque;

    // The air: drag that balances the drive in top gear at the car's top speed.
    const float v = std::max(10.0f, car.topSpeedKmh / 3.6f);
    const float top = t.gearRatios.back() * t.finalDrive;
    const float rpm = std::min(t.redlineRpm, v / t.wheelRadius * top * kRpmPerRadS);
    const float push = t.peakTorque * torqueShareAt(t, rpm) * top * t.driveEfficiency / t.wheelRadius;
    t.dragCoefficient = std::max(0.05f, (push - t.rollingResistance * t.mass * kGravity) / (v * v));

    // Grip and steering; a loose car keeps less grip once sliding and lets go sooner on the handbrake.
    t.frontGrip = car.frontGrip;
    t.rearGrip = car.rearGrip;
    t.maxSteer = car.steeringLock;
    t.maxLock = std::max(t.maxLock, car.steeringLock + 12.0f);
    const float loose = clampf(car.slide, 0.0f, 1.0f);
    t.rearTyre.slideFactor = 0.96f - 0.18f * loose;
    t.handbrakeGrip = 0.78f - 0.26f * loose;

    if (preset == HandlingPreset::Drift) {
        // A slide that is easy to start with the handbrake, a locked-ish differential and
        // more torque to keep the rear wheels spinning, a wide steering lock for counter-steer,
        // and the slip-angle assist that holds the slide while the throttle is held.
        t.frontGrip = 1.05f * car.frontGrip;
        t.rearGrip = t.frontGrip * (0.97f - 0.1f * loose);
        t.tractionAssistGrip = 0.35f;
        t.tractionAssistSpeed = 20.0f;
        t.rearTyre = {0.14f, 10.0f, 0.92f - 0.05f * loose};
        t.frontTyre = {0.12f, 9.0f, 0.85f};
        // More torque, and at least the power per kilogram that keeps the rear wheels
        // spinning through a slide, so the slowest car holds a drift too.
        constexpr float kDriftWattsPerKg = 100.0f;
        const float perKg = car.powerKw * 1000.0f / std::max(1.0f, car.massKg);
        t.peakTorque *= std::max(1.22f, kDriftWattsPerKg / std::max(1.0f, perKg));
        t.diffLock = 0.85f;
        t.handbrakeGrip = 0.60f - 0.1f * loose;
        t.maxSteer = std::min(50.0f, 1.25f * car.steeringLock);
        t.steerFalloffSpeed = 35.0f;
        t.counterSteerMargin = 12.0f;
        t.maxLock = std::max(50.0f, t.maxSteer + 5.0f);
        t.steerRate = 4.5f;
        t.driftAssist = true;
        t.driftThrust = 1200.0f * k;
    }
    return t;
}

// [SECTION] drift judgement

bool DriftDetector::update(float slipDegrees, float speedKmh, int wheelsOnGround) {
    const float slip = std::fabs(slipDegrees);
    if (!drifting_)
        drifting_ = slip > kStartSlip && speedKmh > kStartSpeedKmh && wheelsOnGround >= kMinWheels;
    else if (slip < kEndSlip || speedKmh < kEndSpeedKmh || wheelsOnGround < kMinWheels)
        drifting_ = false;
    return drifting_;
}

// [SECTION] construction

VehicleBody::VehicleBody(VehicleWorld& world, const btTransform& origin, void* owner, HandlingPreset preset,
                         const CarHandling& car)
    : owner_(owner), preset_(preset), car_(car), tuning_(VehicleTuning::forCar(car, preset)) {
    const VehicleTuning& t = tuning_;
    box_ = std::make_unique<btBoxShape>(t.chassisHalfExtents);
    shape_ = std::make_unique<btCompoundShape>();
    shape_->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, t.chassisCentreY - t.comHeight, 0)),
                          box_.get());
    btRigidBody::btRigidBodyConstructionInfo info(t.mass, nullptr, shape_.get(), t.inertia);
    info.m_startWorldTransform = origin * comOffset(t);
    info.m_friction = 0.4f;
    info.m_restitution = 0.1f;
    info.m_angularDamping = 0.05f;
    chassis_ = std::make_unique<btRigidBody>(info);
    chassis_->setActivationState(DISABLE_DEACTIVATION);
    tag_ = std::make_unique<BodyTag>();
    tag_->kind = BodyTag::Kind::Car;
    tag_->owner = owner;
    tag_->car = this;
    chassis_->setUserPointer(tag_.get());

    const float y = t.hardpointY - t.comHeight;
    const float x[4] = {-t.halfTrack, t.halfTrack, -t.halfTrack, t.halfTrack};
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[static_cast<size_t>(i)];
        w.front = i < 2;
        w.left = (i % 2) == 0;
        w.hardpoint = btVector3(x[i], y, w.front ? t.frontAxleZ : t.rearAxleZ);
    }
    rpm_ = t.idleRpm;
    world.attach(*this);
}

VehicleBody::~VehicleBody() {
    if (world_) world_->detach(*this);
}

void VehicleBody::reattach(VehicleWorld& world) {
    if (world_ == &world) return;
    if (world_) world_->detach(*this);
    world.attach(*this);
}

void VehicleBody::leaveWorld() {
    if (world_) world_->detach(*this);
}

void VehicleBody::setPreset(HandlingPreset preset) {
    if (preset == preset_) return;
    preset_ = preset;
    tuning_ = VehicleTuning::forCar(car_, preset);
}

// [SECTION] the step

namespace {
// The frame of the chassis and its motion, worked out once per step.
struct Frame {
    btVector3 origin, right, up, fwd, velocity, planar;
    float vLong = 0, vLat = 0, speed = 0, beta = 0;   // beta: full-range slip angle, radians
};
Frame frameOf(const btRigidBody& body) {
    Frame f;
    const btTransform& tr = body.getWorldTransform();
    f.origin = tr.getOrigin();
    f.right = tr.getBasis().getColumn(0);
    f.up = tr.getBasis().getColumn(1);
    f.fwd = tr.getBasis().getColumn(2);
    f.velocity = body.getLinearVelocity();
    f.planar = btVector3(f.velocity.x(), 0, f.velocity.z());
    f.speed = f.planar.length();
    f.vLong = f.velocity.dot(f.fwd);
    f.vLat = f.velocity.dot(f.right);
    f.beta = f.speed > kMinSlipSpeed ? std::atan2(f.vLat, f.vLong) : 0.0f;
    return f;
}
} // namespace

void VehicleBody::preStep(float dt) {
    const Frame fr = frameOf(*chassis_);
    float throttle = clampf(input.throttle, 0.0f, 1.0f);
    float brake = clampf(input.brake, 0.0f, 1.0f);
    float handbrake = clampf(input.handbrake, 0.0f, 1.0f);
    if (hold) {
        throttle = 0.0f;
        brake = 1.0f;
        handbrake = 1.0f;
    }

    // Automatic mode: at a standstill the brake pedal selects reverse and the gas pedal
    // forward again; in reverse the pedals swap roles.
    if (!manualGears && !hold) {
        const bool stopped = std::fabs(fr.vLong) < 1.0f;
        const bool wantFlip = driveDirection > 0 ? (brake > 0.1f && throttle < 0.05f)
                                                 : (throttle > 0.1f && brake < 0.05f);
        reverseTimer_ = stopped && wantFlip ? reverseTimer_ + dt : 0.0f;
        if (reverseTimer_ >= tuning_.reverseDelay) {
            driveDirection = -driveDirection;
            reverseTimer_ = 0.0f;
        }
    }
    driveDirection = driveDirection < 0 ? -1 : 1;
    if (driveDirection < 0) gear_ = -1;
    else if (gear_ == -1 || (!manualGears && gear_ == 0)) gear_ = 1;
    float drivePedal = throttle, brakePedal = brake;
    if (!manualGears && driveDirection < 0) std::swap(drivePedal, brakePedal);

    updateSteering(dt, drivePedal);
    updateSuspension();
    float driveThrottle = drivePedal;
    if (gear_ < 0) {
        // Reverse gear: the engine eases off towards the reversing limit.
        const float over = (-fr.vLong * 3.6f - (tuning_.reverseTopSpeed - tuning_.reverseEase)) / tuning_.reverseEase;
        driveThrottle *= clampf(1.0f - over, 0.0f, 1.0f);
    }
    for (float& b : escBrake_) b = 0.0f;
    if (aids.stabilityControl) applyStabilityControl(driveThrottle);
    engineThrottle_ = driveThrottle;
    const float axleTorque = updateDrivetrain(dt, driveThrottle);
    updateTyres(dt, axleTorque, brakePedal, handbrake, drivePedal);
    applyDriftAssist(dt, drivePedal);

    // Air drag.
    chassis_->applyCentralForce(-fr.velocity * (fr.velocity.length() * tuning_.dragCoefficient));
}

void VehicleBody::updateSteering(float dt, float driveThrottle) {
    (void)driveThrottle;
    const VehicleTuning& t = tuning_;
    const Frame fr = frameOf(*chassis_);
    const float steerIn = clampf(input.steer, -1.0f, 1.0f) * (hold ? 0.0f : 1.0f);
    const float limit = t.maxSteer / (1.0f + fr.speed / t.steerFalloffSpeed);
    const float beta = fr.vLong > 0.0f && fr.speed > 2.0f ? fr.beta / kDeg : 0.0f;
    float target;
    if (steerIn * beta > 0.0f)   // steering towards the slide: allow counter-steer past the limit
        target = steerIn * std::max(limit, std::min(t.maxLock, std::fabs(beta) + t.counterSteerMargin));
    else
        target = steerIn * limit;
    if (t.driftAssist && fr.speed > 3.0f && fr.vLong > 0.0f && steerIn * beta < 0.0f) {
        // Holding the wheel into the corner through a slide: past the drift band the front
        // wheels straighten out, beyond it they turn towards the slide, so a steady steer
        // carries the drift round instead of spinning the car to a crawl.
        const float a = std::fabs(beta);
        const float ease = clampf((a - t.driftBandLow) / (t.driftBandHigh - t.driftBandLow), 0.0f, 1.0f);
        target *= 1.0f - ease;
        target += beta * clampf((a - t.driftBandHigh) / t.driftSteerSpan, 0.0f, 1.0f);
    }
    if (aids.steeringAssist && fr.speed > t.assistMinSpeed && fr.vLong > 0.0f) {
        // Once the tail slides: less steering into the turn and automatic counter-steer;
        // always: keep the front tyres at their peak instead of ploughing on.
        const float slide = clampf((std::fabs(beta) - t.assistSlideStart) / t.assistSlideSpan, 0.0f, 1.0f);
        if (steerIn * beta < 0.0f) target *= 1.0f - slide;
        target += t.assistCounterSteer * beta * slide;
        const btVector3 frontVel = chassis_->getVelocityInLocalPoint(fr.fwd * t.frontAxleZ);
        const float frontAngle = std::atan2(frontVel.dot(fr.right), frontVel.dot(fr.fwd)) / kDeg;
        const float peak = t.assistFrontPeak * t.frontTyre.peakSlipAngle;
        target = clampf(target, frontAngle - peak, frontAngle + peak);
    }
    target = clampf(target, -t.maxLock, t.maxLock) * kDeg;
    steer_ = moveTowards(steer_, target, t.steerRate * dt);
}

void VehicleBody::updateSuspension() {
    const VehicleTuning& t = tuning_;
    const btTransform& tr = chassis_->getWorldTransform();
    const btVector3 up = tr.getBasis().getColumn(1);
    const float rayLength = t.suspensionRest + t.wheelRadius;
    float compression[4] = {0, 0, 0, 0};
    btRigidBody* ground[4] = {nullptr, nullptr, nullptr, nullptr};
    float rate[4] = {0, 0, 0, 0};
    wheelsOnGround_ = 0;
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[static_cast<size_t>(i)];
        const btVector3 top = tr * w.hardpoint;
        RayHit hit;
        w.contact = world_ && world_->raycast(top, top - up * rayLength, chassis_.get(), hit);
        if (!w.contact) {
            w.compression = 0.0f;
            w.load = 0.0f;
            continue;
        }
        ++wheelsOnGround_;
        const float length = std::max(0.0f, hit.fraction * rayLength - t.wheelRadius);
        w.compression = t.suspensionRest - length;
        w.contactPoint = hit.point;
        w.contactNormal = hit.normal;
        ground[i] = const_cast<btRigidBody*>(hit.body);
        btVector3 rel = chassis_->getVelocityInLocalPoint(hit.point - tr.getOrigin());
        if (ground[i]) rel -= ground[i]->getVelocityInLocalPoint(hit.point - ground[i]->getCenterOfMassPosition());
        const float along = up.dot(hit.normal);
        rate[i] = along > 0.1f ? -rel.dot(hit.normal) / along : 0.0f;
        compression[i] = w.compression;
    }
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[static_cast<size_t>(i)];
        if (!w.contact) continue;
        const float damping = rate[i] > 0.0f ? t.bumpDamping : t.reboundDamping;
        // Anti-roll bar: the other wheel of the axle (i ^ 1) shares its compression difference.
        const float roll = t.antiRoll * (compression[i] - compression[i ^ 1]);
        w.load = clampf(t.springRate * w.compression + damping * rate[i] + roll, 0.0f, t.maxLoad);
        const btVector3 force = w.contactNormal * w.load;
        chassis_->applyForce(force, w.contactPoint - tr.getOrigin());
        if (ground[i]) ground[i]->applyForce(-force, w.contactPoint - ground[i]->getCenterOfMassPosition());
    }
}

float VehicleBody::updateDrivetrain(float dt, float throttle) {
    const VehicleTuning& t = tuning_;
    const float vLong = chassis_->getLinearVelocity().dot(chassis_->getWorldTransform().getBasis().getColumn(2));
    const float ratio = gear_ > 0 ? t.gearRatios[static_cast<size_t>(gear_ - 1)] : (gear_ < 0 ? -t.reverseRatio : 0.0f);
    const float g = ratio * t.finalDrive;
    const float wheelOmega = 0.5f * (wheels_[2].omega + wheels_[3].omega);
    const float wheelRpm = std::fabs(wheelOmega * g) * kRpmPerRadS;
    const float roadRpm = std::fabs(vLong / t.wheelRadius * g) * kRpmPerRadS;

    // Gear changes follow the road speed, so wheelspin does not shift up.
    shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    if (!manualGears && gear_ > 0 && shiftTimer_ <= 0.0f) {
        const int top = static_cast<int>(t.gearRatios.size());
        if (roadRpm > t.upshiftRpm && gear_ < top) {
            ++gear_;
            shiftTimer_ = t.shiftSeconds;
        } else if (roadRpm < t.downshiftRpm && gear_ > 1) {
            --gear_;
            shiftTimer_ = t.shiftSeconds;
        }
    }
    // The clutch slips below the launch speed, so the engine revs up from a standstill.
    const float clutchRpm = t.idleRpm + (t.launchRpm - t.idleRpm) * throttle;
    const float engine = gear_ == 0 ? clutchRpm : std::max(wheelRpm, clutchRpm);
    rpm_ = clampf(engine, t.idleRpm, t.redlineRpm * 1.02f);
    if (gear_ == 0 || shiftTimer_ > 0.0f) return 0.0f;
    float crank = throttle * t.peakTorque * torqueShareAt(t, rpm_);
    if (wheelRpm > t.redlineRpm) crank = 0.0f;   // limiter
    crank -= (1.0f - throttle) * t.engineBraking * std::min(1.0f, wheelRpm / t.redlineRpm);
    return crank * g * t.driveEfficiency * tcFactor_;
}

void VehicleBody::applyStabilityControl(float& throttle) {
    const VehicleTuning& t = tuning_;
    const Frame fr = frameOf(*chassis_);
    if (fr.speed < t.escMinSpeed || fr.vLong <= 0.0f || wheelsOnGround_ < 3) return;
    const float yawRate = chassis_->getAngularVelocity().dot(fr.up);
    const float wheelbase = t.frontAxleZ - t.rearAxleZ;
    float wanted = fr.vLong * std::tan(steer_) / wheelbase;
    const float most = t.escYawGripShare * t.rearGrip * kGravity / fr.speed;
    wanted = clampf(wanted, -most, most);
    const float excess = yawRate - wanted;
    // Oversteer: the car turns faster than the steering asks, in its own direction.
    if (std::fabs(excess) < t.escYawDeadband || excess * yawRate <= 0.0f) return;
    const float amount = std::fabs(excess) - t.escYawDeadband;
    throttle *= clampf(1.0f - t.escThrottleCut * amount, t.escMinThrottle, 1.0f);
    // Brake the front wheel whose braking force turns the car against the excess.
    const btTransform& tr = chassis_->getWorldTransform();
    for (int i = 0; i < 2; ++i) {
        const WheelState& w = wheels_[static_cast<size_t>(i)];
        const btVector3 dir = fr.fwd * std::cos(steer_) + fr.right * std::sin(steer_);
        const float torque = (tr.getBasis() * w.hardpoint).cross(-dir).dot(fr.up);
        if (torque * excess < 0.0f) escBrake_[i] = std::min(t.escMaxBrake, t.escBrakePerYawRate * amount);
    }
}

void VehicleBody::updateTyres(float dt, float axleTorque, float brakePedal, float handbrake, float throttle) {
    const VehicleTuning& t = tuning_;
    const Frame fr = frameOf(*chassis_);
    const float r = t.wheelRadius;
    const float massShare = t.tyreStopShare * t.mass / 4.0f;
    const float cosS = std::cos(steer_), sinS = std::sin(steer_);
    for (int i = 0; i < 4; ++i) {
        WheelState& w = wheels_[static_cast<size_t>(i)];
        const bool driven = !w.front;
        const float drive = driven ? 0.5f * axleTorque : 0.0f;
        float brakeT = brakePedal * (w.front ? t.frontBrakeTorque : t.rearBrakeTorque) + escBrake_[i];
        if (!w.front) brakeT += handbrake * t.handbrakeTorque;
        w.absFactor = 1.0f;
        if (!w.contact) {
            // In the air the wheel spins freely against its brake.
            const float w1 = w.omega + dt * drive / t.wheelInertia;
            const float db = dt * brakeT / t.wheelInertia;
            w.omega = std::fabs(w1) <= db ? 0.0f : w1 - signf(w1) * db;
            w.slipRatio = 0.0f;
            w.slipAngle = 0.0f;
            w.brakeTorque = brakeT;
            continue;
        }
        const btVector3 n = w.contactNormal;
        const btVector3 heading = w.front ? fr.fwd * cosS + fr.right * sinS : fr.fwd;
        const btVector3 along = (heading - n * heading.dot(n)).normalized();
        const btVector3 side = n.cross(along);
        const btVector3 rel = w.contactPoint - fr.origin;
        const btVector3 vc = chassis_->getVelocityInLocalPoint(rel);
        const float vx = vc.dot(along), vy = vc.dot(side);
        const float d = std::max(std::fabs(vx), kMinSlipSpeed);
        const float tanAlpha = vy / d;
        const TyreCurve& curve = w.front ? t.frontTyre : t.rearTyre;
        float mu = w.front ? t.frontGrip : t.rearGrip;
        if (!w.front) {
            mu *= 1.0f + handbrake * (t.handbrakeGrip - 1.0f);
            if (aids.tractionAssist)
                mu *= 1.0f + t.tractionAssistGrip * throttle * std::max(0.0f, 1.0f - fr.speed / t.tractionAssistSpeed);
        }
        const float load = w.load;
        brakeT += t.rollingResistance * load * r;

        // Wheel spin: one linearised implicit step against the tyre's own slope, so a stiff
        // tyre at low speed stays stable; the brake then acts as friction that can lock.
        const float kappa = (w.omega * r - vx) / d;
        const float f0 = tyreForce(kappa, tanAlpha, curve, mu, mu, load).x;
        const float fp = tyreForce(kappa + 0.01f, tanAlpha, curve, mu, mu, load).x;
        const float fm = tyreForce(kappa - 0.01f, tanAlpha, curve, mu, mu, load).x;
        const float slope = std::max(0.0f, (fp - fm) / 0.02f);
        const float inertia = t.wheelInertia + dt * r * r * slope / d;
        float w1 = w.omega + dt * (drive - r * f0) / inertia;
        const float rolling = vx / r;
        if ((w.omega - rolling) * (w1 - rolling) < 0.0f) {
            // Stepped across free rolling from a saturated tyre: the slope there missed the
            // steep middle of the curve. Restart from rolling with the stiffness it has there.
            const float c0 = (tyreForce(0.01f, tanAlpha, curve, mu, mu, load).x -
                              tyreForce(-0.01f, tanAlpha, curve, mu, mu, load).x) / 0.02f;
            w1 = rolling + dt * drive / (t.wheelInertia + dt * r * r * std::max(0.0f, c0) / d);
        }
        const float db = dt * brakeT / inertia;
        float omega = std::fabs(w1) <= db ? 0.0f : w1 - signf(w1) * db;
        if (aids.antiLockBrakes && brakePedal > 0.0f && std::fabs(vx) > t.absMinSpeed) {
            // Let off the brake just enough to hold the slip below the peak.
            const float floorOmega = (vx - signf(vx) * t.absSlipShare * curve.peakSlipRatio * d) / r;
            if (vx > 0.0f && omega < floorOmega) omega = std::min(w1, floorOmega);
            if (vx < 0.0f && omega > floorOmega) omega = std::max(w1, floorOmega);
            if (db > 0.0f) w.absFactor = clampf(std::fabs(w1 - omega) / db, 0.0f, 1.0f);
        }
        w.omega = omega;
        w.brakeTorque = brakeT * w.absFactor;

        // Force on the chassis from the slip after the wheel's step, limited to what
        // stops the sliding within the step (no overshoot at a crawl).
        const float slipVel = omega * r - vx;
        w.slipRatio = slipVel / d;
        w.slipAngle = std::atan(tanAlpha);
        TyreForce f = tyreForce(w.slipRatio, tanAlpha, curve, mu, mu, load);
        const float capX = massShare * std::fabs(slipVel) / dt, capY = massShare * std::fabs(vy) / dt;
        f.x = clampf(f.x, -capX, capX);
        f.y = clampf(f.y, -capY, capY);
        const btVector3 force = along * f.x + side * f.y;
        // Apply nearer the centre of mass height than the ground: less body roll.
        const float h = (fr.origin - w.contactPoint).dot(n);
        const btVector3 at = w.contactPoint + n * (h * (1.0f - t.rollInfluence)) - fr.origin;
        chassis_->applyForce(force, at);
    }
    // Limited-slip differential: the driven wheels are pulled towards a common speed.
    const float mean = 0.5f * (wheels_[2].omega + wheels_[3].omega);
    for (int i = 2; i < 4; ++i)
        wheels_[static_cast<size_t>(i)].omega = mean + (wheels_[static_cast<size_t>(i)].omega - mean) * (1.0f - t.diffLock);
}

void VehicleBody::applyDriftAssist(float dt, float throttle) {
    const VehicleTuning& t = tuning_;
    const Frame fr = frameOf(*chassis_);
    const float beta = fr.beta;
    const float rate = haveSlip_ ? wrapAngle(beta - prevSlipRad_) / dt : 0.0f;
    prevSlipRad_ = beta;
    haveSlip_ = fr.speed > kMinSlipSpeed;
    if (!t.driftAssist) return;
    const float a = std::fabs(beta);
    if (throttle < t.driftMinThrottle || fr.speed < t.driftMinSpeed || wheelsOnGround_ < 3 || a < t.driftMinSlip * kDeg ||
        fr.vLong <= 0.0f)
        return;
    // Outside the band a spring turns the car back into it; inside only the damper acts,
    // which takes the knife-edge out of a held slide.
    float spring = 0.0f;
    if (a > t.driftBandHigh * kDeg) spring = a - t.driftBandHigh * kDeg;
    else if (a < t.driftBandLow * kDeg) spring = -0.5f * (t.driftBandLow * kDeg - a);
    float torque = signf(beta) * t.driftSpring * spring + t.driftDamping * rate;
    torque = clampf(torque, -t.driftMaxTorque, t.driftMaxTorque);
    chassis_->applyTorque(fr.up * torque);
    // A push along the path at low speed, so that a slow slide does not scrub itself to a stop.
    const float fade = clampf((t.driftThrustSpeed - fr.speed) / (0.4f * t.driftThrustSpeed), 0.0f, 1.0f);
    if (t.driftThrust > 0.0f && fr.speed > 0.0f && fade > 0.0f)
        chassis_->applyCentralForce(fr.planar * (t.driftThrust * fade * throttle / fr.speed));
}

void VehicleBody::postStep(float dt) {
    const VehicleTuning& t = tuning_;
    const Frame fr = frameOf(*chassis_);
    speed_ = fr.speed;
    slipDeg_ = fr.speed > kMinSlipSpeed ? std::atan2(fr.vLat, std::fabs(fr.vLong)) / kDeg : 0.0f;
    int down = 0;
    for (WheelState& w : wheels_) {
        down += w.contact ? 1 : 0;
        w.spinAngle = std::fmod(w.spinAngle + w.omega * dt, 2.0f * kPi);
    }
    drift_.update(slipDeg_, speedKmh(), down);
    // Traction control: cut the engine while a driven wheel spins.
    float target = 1.0f;
    if (aids.tractionControl) {
        const float spin = std::max(wheels_[2].contact ? wheels_[2].slipRatio * driveDirection : 0.0f,
                                    wheels_[3].contact ? wheels_[3].slipRatio * driveDirection : 0.0f);
        if (spin > t.tcSlipStart) target = std::max(t.tcMinEngine, 1.0f - (spin - t.tcSlipStart) * t.tcCutPerSlip);
    }
    tcFactor_ = moveTowards(tcFactor_, target, (target < tcFactor_ ? t.tcCutRate : t.tcRestoreRate) * dt);
}

// [SECTION] state and utilities

btTransform VehicleBody::transform() const {
    return chassis_->getWorldTransform() * comOffset(tuning_).inverse();
}

btVector3 VehicleBody::velocity() const { return chassis_->getLinearVelocity(); }

float VehicleBody::steerDegrees() const { return steer_ / kDeg; }

void VehicleBody::teleport(const btTransform& origin, bool keepMotion) {
    const btTransform com = origin * comOffset(tuning_);
    chassis_->setWorldTransform(com);
    chassis_->setInterpolationWorldTransform(com);
    chassis_->clearForces();
    if (!keepMotion) {
        chassis_->setLinearVelocity(btVector3(0, 0, 0));
        chassis_->setAngularVelocity(btVector3(0, 0, 0));
        chassis_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        chassis_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        for (WheelState& w : wheels_) {
            w.omega = 0.0f;
            w.slipRatio = w.slipAngle = 0.0f;
        }
        steer_ = speed_ = slipDeg_ = 0.0f;
        drift_.reset();
        haveSlip_ = false;
    }
    if (world_) world_->dynamics().updateSingleAabb(chassis_.get());
}

void VehicleBody::putBackOnWheels() {
    const btTransform now = transform();
    btVector3 fwd = now.getBasis().getColumn(2);
    fwd.setY(0);
    if (fwd.length2() < 1e-6f) fwd = now.getBasis().getColumn(1) * -1.0f;   // nose straight up or down
    fwd.setY(0);
    const float yaw = fwd.length2() < 1e-6f ? 0.0f : std::atan2(fwd.x(), fwd.z());
    btVector3 pos = now.getOrigin();
    RayHit hit;
    const btVector3 from = pos + btVector3(0, 2.5f, 0), to = pos - btVector3(0, 20.0f, 0);
    if (world_ && world_->raycast(from, to, chassis_.get(), hit)) pos.setY(hit.point.y() + 0.05f);
    else pos.setY(pos.y() + 0.5f);
    teleport(btTransform(btQuaternion(btVector3(0, 1, 0), yaw), pos), false);
}

void VehicleBody::addDamage(float impulse) {
    constexpr float kScrape = 800.0f, kWreck = 30000.0f;   // newton-seconds
    if (impulse > kScrape) damage_ = std::min(1.0f, damage_ + (impulse - kScrape) / kWreck);
}

void VehicleBody::shiftUp() {
    if (!manualGears || shiftTimer_ > 0.0f) return;
    const int top = static_cast<int>(tuning_.gearRatios.size());
    if (gear_ < top) ++gear_;
    if (gear_ >= 0) driveDirection = 1;
    shiftTimer_ = tuning_.shiftSeconds;
}

void VehicleBody::shiftDown() {
    if (!manualGears || shiftTimer_ > 0.0f) return;
    if (gear_ > -1) --gear_;
    if (gear_ < 0) driveDirection = -1;
    shiftTimer_ = tuning_.shiftSeconds;
}

} // namespace tv
