// VehicleController: the car component on top of VehicleBody, the frame's driving input and
// the package's global settings.
#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "vehicle/bullet_world.h"
#include "vehicle/vehicle_body.h"
#include "vehicle/vehicle_math.h"

namespace tv {

namespace {
btTransform objectTransform(const Object& o) { return btTransform(toBt(o.rotation()), toBt(o.position())); }

// Before each step: the controller's flags and the input reach the body.
void readControls(VehicleController& car, VehicleBody& b) {
    // Someone moved the car object since the last step (a reset, the console): the body follows.
    const Object& o = car.object();
    if (!(o.position() == b.writtenPosition) || !(o.rotation() == b.writtenRotation)) b.teleport(objectTransform(o), true);
    const VehicleSettings& s = vehicleSettings();
    b.setPreset(s.handlingPreset);
    b.aids = {car.antiLockBrakes, car.tractionControl, car.stabilityControl, car.steeringAssist, car.tractionAssist};
    b.manualGears = car.semiAutoShift || !s.autoGearbox;
    b.driveDirection = car.driveDirection;
    b.hold = car.showroom || !car.playerControlled;
    // Only the player's car (tagged "Player") listens to the player: a showroom car or a
    // parked one with a controller of its own stays where it is.
    if (b.hold || o.tag() != "Player") b.input = {};
    else b.input = drivingInput().value;
}

// After each step: the body's pose and state reach the object and the controller.
void writeBack(VehicleController& car, VehicleBody& b) {
    const btTransform t = b.transform();
    Object& o = car.object();
    o.setPosition(fromBt(t.getOrigin()));
    o.setRotation(fromBt(t.getRotation()));
    // Read back what landed (a child's world pose goes through its parents).
    b.writtenPosition = o.position();
    b.writtenRotation = o.rotation();
    car.driveDirection = b.driveDirection;
    car.damage = std::fmax(car.damage, b.damage());
}
// The vehicle package's view of the physics world the car's engine runs, if it has one.
BulletWorld* vehiclePhysicsOf(const Object& o) {
    const World* w = o.world();
    return w ? w->vehiclePhysics : nullptr;
}
} // namespace

VehicleSettings& vehicleSettings() {
    if (VehicleSettings* s = currentWorld().vehicle) return *s;
    static VehicleSettings unowned;   // for a world without settings of its own (a tool, a test)
    return unowned;
}

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::onCreate() {
    if (!vehiclePhysicsOf(object())) logLine("vehicle: no physics world installed; \"" + object().name() + "\" will not move");
}

void VehicleController::onEnable() {
    BulletWorld* world = vehiclePhysicsOf(object());
    if (!world) return;
    const btTransform here = objectTransform(object());
    if (!body_) {
        const CarModel* model = object().getComponent<CarModel>();
        body_ = std::make_unique<VehicleBody>(world->core(), here, &object(), vehicleSettings().handlingPreset,
                                              model ? model->handling : CarHandling{});
        body_->beforeStep = [this](VehicleBody& b) { readControls(*this, b); };
        body_->afterStep = [this](VehicleBody& b) { writeBack(*this, b); };
    } else {
        body_->reattach(world->core());
        // Moved while it was switched off: it stands where it was put.
        if (!(fromBt(body_->transform().getOrigin()) == object().position())) body_->teleport(here, false);
    }
    body_->writtenPosition = object().position();
    body_->writtenRotation = object().rotation();
}

void VehicleController::onDisable() {
    if (body_) body_->leaveWorld();
}

void VehicleController::onDestroy() { body_.reset(); }

void VehicleController::onUpdate() {
    if (!body_ && vehiclePhysicsOf(object())) onEnable();   // the world came later
    if (!body_) return;
    if (repairRequested) {
        body_->repair();
        damage = 0.0f;
        repairRequested = false;
    }
}

bool VehicleController::isDrifting() const { return body_ && body_->attached() && body_->isDrifting(); }
float VehicleController::speedKmh() const { return body_ ? body_->speedKmh() : 0.0f; }
int VehicleController::gear() const { return body_ ? body_->gear() : 0; }
float VehicleController::engineRpm() const { return body_ ? body_->engineRpm() : 0.0f; }
float VehicleController::slipAngleDegrees() const { return body_ ? body_->slipAngleDegrees() : 0.0f; }
int VehicleController::wheelsOnGround() const { return body_ ? body_->wheelsOnGround() : 0; }
float VehicleController::wheelSteerDegrees() const { return body_ ? body_->steerDegrees() : 0.0f; }

WheelSound VehicleController::wheelSound(int wheel) const {
    WheelSound s;
    if (!body_ || wheel < 0 || wheel > 3) return s;
    const WheelState& w = body_->wheels()[static_cast<size_t>(wheel)];
    s.onGround = w.contact && body_->attached();
    s.slipRatio = w.slipRatio;
    s.slipAngleDegrees = w.slipAngle * 57.29578f;
    s.loadShare = w.load / std::max(1.0f, 0.25f * body_->tuning().mass * 9.81f);
    s.contact = fromBt(w.contactPoint);
    return s;
}

float VehicleController::engineThrottle() const { return body_ ? body_->engineThrottle() : 0.0f; }
bool VehicleController::shifting() const { return body_ && body_->shifting(); }
float VehicleController::scrapeSpeed() const { return body_ && body_->attached() ? body_->scrapeSpeed() : 0.0f; }
float VehicleController::redlineRpm() const { return body_ ? body_->tuning().redlineRpm : 7000.0f; }

float VehicleController::wheelSpinDegrees(int wheel) const {
    if (!body_ || wheel < 0 || wheel > 3) return 0.0f;
    return body_->wheels()[static_cast<size_t>(wheel)].spinAngle * 57.29578f;
}

void VehicleController::putBackOnWheels() {
    if (!body_) return;
    body_->putBackOnWheels();
    writeBack(*this, *body_);
}

void VehicleController::placeAt(Vec3 position) {
    if (!body_) {
        object().setPosition(position);
        return;
    }
    btTransform t = body_->transform();
    t.setOrigin(toBt(position));
    body_->teleport(t, false);
    writeBack(*this, *body_);
}

void VehicleController::shiftUp() {
    if (!body_) return;
    body_->shiftUp();
    driveDirection = body_->driveDirection;
}

void VehicleController::shiftDown() {
    if (!body_) return;
    body_->shiftDown();
    driveDirection = body_->driveDirection;
}

} // namespace tv
