// VehicleController: the car component on top of VehicleBody, its input and the package's
// global settings.
#include <cmath>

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
std::optional<DriverInput> g_scripted;

btTransform objectTransform(const Object& o) { return btTransform(toBt(o.rotation()), toBt(o.position())); }

// The on-screen controls, looked up by name once and again only when gone.
struct TouchControls {
    Ref<PedalButton> gas, brake, handbrake;
    Ref<SteeringControl> wheel;
    long lookedUp = -1;
    void refresh() {
        if (gas && brake && handbrake && wheel) return;
        if (lookedUp == frameCount()) return;   // at most one search a frame
        lookedUp = frameCount();
        auto pedal = [](Ref<PedalButton>& r, std::string_view name) {
            if (r) return;
            if (Object* o = findByName(name)) r = Ref<PedalButton>(o->getComponent<PedalButton>());
        };
        pedal(gas, "Pedal_Gas");
        pedal(brake, "Pedal_Brake");
        pedal(handbrake, "Button_Handbrake");
        if (!wheel) wheel = Ref<SteeringControl>(findFirstComponent<SteeringControl>());
    }
};
TouchControls g_touch;

float held(Key a, Key b) { return keyHeld(a) || keyHeld(b) ? 1.0f : 0.0f; }

DriverInput keyboardInput() {
    DriverInput in;
    in.throttle = held(Key::Up, Key::W);
    in.brake = held(Key::Down, Key::S);
    in.steer = held(Key::Right, Key::D) - held(Key::Left, Key::A);
    in.handbrake = keyHeld(Key::Space) ? 1.0f : 0.0f;
    return in;
}

// Dashboard pedals and steering; the keyboard still works beside them (a desktop window).
DriverInput touchInput() {
    g_touch.refresh();
    DriverInput in = keyboardInput();
    auto pressed = [](const Ref<PedalButton>& p) { return p && p->isHeld() ? 1.0f : 0.0f; };
    in.throttle = std::fmax(in.throttle, pressed(g_touch.gas));
    in.brake = std::fmax(in.brake, pressed(g_touch.brake));
    in.handbrake = std::fmax(in.handbrake, pressed(g_touch.handbrake));
    if (in.steer == 0.0f) {
        const float s = vehicleSettings().steerByTilt ? deviceTilt() : (g_touch.wheel ? g_touch.wheel->value : 0.0f);
        in.steer = std::fmax(-1.0f, std::fmin(1.0f, s));
    }
    return in;
}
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
    else if (g_scripted) b.input = *g_scripted;
    else b.input = s.inputSource == InputSource::Keyboard ? keyboardInput() : touchInput();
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
} // namespace

VehicleSettings& vehicleSettings() {
    static VehicleSettings settings;
    return settings;
}

void setScriptedInput(std::optional<DriverInput> input) { g_scripted = input; }

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::onCreate() {
    if (!physicsWorld()) logLine("vehicle: no physics world installed; \"" + object().name() + "\" will not move");
}

void VehicleController::onEnable() {
    auto* world = dynamic_cast<BulletWorld*>(physicsWorld());
    if (!world) return;
    const btTransform here = objectTransform(object());
    if (!body_) {
        body_ = std::make_unique<VehicleBody>(world->core(), here, &object(), vehicleSettings().handlingPreset);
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
    if (!body_ && dynamic_cast<BulletWorld*>(physicsWorld())) onEnable();   // the world came later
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
