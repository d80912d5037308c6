#include "front/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace tv::front {

namespace {
bool moved(Vec3 a, Vec3 b, Quat qa, Quat qb) {
    return distance(a, b) > 1e-4f || angleBetween(qa, qb) > 0.01f;
}
// Direction on the ground plane with the height dropped. Callers test its length against 0.5 to
// catch a vector with no usable horizontal part.
Vec3 flat(Vec3 v) { return normalized({v.x, 0.0f, v.z}); }
} // namespace

float CameraRig::speedWidening(float speedKmh) {
    // Nothing at a walk, up to 14 degrees at 180 km/h and above: speed reads as speed.
    const float t = std::clamp((speedKmh - 20.0f) / 160.0f, 0.0f, 1.0f);
    // Rises quickly at first and levels off at the top: 100 km/h gives t = 0.5 and 14 * 0.5 * 1.5
    // = 10.5 degrees.
    return 14.0f * t * (2.0f - t);
}

float CameraRig::fieldForShape(float verticalDegrees, float aspect) {
    // A scene is framed for 16:9; a squarer window (a tablet's 4:3) shows more above and below
    // instead of cutting off the sides, where the framing keeps things clear of the interface.
    constexpr float kFramed = 16.0f / 9.0f, kSquarest = 4.0f / 3.0f;
    if (!(aspect < kFramed)) return verticalDegrees;
    const float halfTan = std::tan(verticalDegrees * 0.5f * 0.0174532925f) * kFramed / std::max(aspect, kSquarest);
    return 2.0f * std::atan(halfTan) * 57.2957795f;
}

void CameraRig::shake(float strength) {
    strength = std::clamp(strength, 0.0f, 1.0f);
    // Strength times seconds left measures what remains. With 0.3 s left of a full shake, a knock
    // of 0.5 weighs 0.225 and is ignored; with 0.2 s left it takes over.
    if (strength * kShakeSeconds < shakeStrength_ * shakeLeft_) return;   // a stronger shake is on
    shakeStrength_ = strength;
    shakeLeft_ = kShakeSeconds;
}

// The result points into the snapshot, so it must not outlive it.
const CarView* CameraRig::player(const SceneSnapshot& scene) const {
    for (auto& c : scene.cars)
        if (c.object->tag() == "Player") return &c;
    return nullptr;
}

ViewPose CameraRig::update(const SceneSnapshot& scene, float dt, double time) {
    ViewPose pose;
    // A newly watched camera starts from its own pose, so the jump between two cameras does not
    // count as game code moving one.
    if (scene.camera != watched_) {
        watched_ = scene.camera;
        gameMovesCamera_ = false;
        if (scene.cameraObject) {
            lastPosition_ = scene.cameraObject->position();
            lastRotation_ = scene.cameraObject->rotation();
        }
    }
    if (scene.camera) {
        Object& o = *scene.cameraObject;
        Vec3 p = o.position();
        Quat q = o.rotation();
        // Stays set until another camera is watched: one move is enough to keep the chase view
        // off, even if the camera then rests.
        if (moved(p, lastPosition_, q, lastRotation_)) gameMovesCamera_ = true;
        lastPosition_ = p;
        lastRotation_ = q;
        pose.position = p;
        pose.rotation = q;
        pose.fieldOfView = scene.camera->fieldOfView;
        pose.nearClip = scene.camera->nearClip;
        pose.farClip = scene.camera->farClip;
        pose.background = scene.camera->background;
        // The menu camera's idle animation: a slow sway while it plays.
        if (auto* anim = o.getComponent<Animation>(); anim && anim->isActiveAndEnabled() && anim->isPlaying()) {
            float t = anim->time();
            // The sway goes into the pose alone. lastPosition_ and lastRotation_ keep the object's
            // own values, so it does not count as movement.
            pose.rotation = q * fromAxisAngle({0, 1, 0}, 3.0f * std::sin(t * 0.5f));
            pose.position = p + Vec3{0, 0.08f * std::sin(t * 0.7f), 0};
        }
        kind_ = ViewKind::SceneCamera;
    } else {
        kind_ = ViewKind::None;
    }

    const CarView* car = player(scene);
    if (!car || (scene.camera && gameMovesCamera_)) {
        // Makes the chase snap into place behind the car when it next takes over, instead of
        // easing in from a stale heading.
        chaseReady_ = false;
        return pose;
    }
    Vec3 heading = flat(rotate(car->rotation, {0, 0, 1}));
    // A car pointing almost straight up or down has no heading on the ground, so the last one is
    // kept.
    if (length(heading) < 0.5f) heading = chaseHeading_;
    if (car->car->showroom) {
        kind_ = ViewKind::Showroom;
        // At 0.35 radians a second one orbit takes about 18 seconds.
        float a = static_cast<float>(time) * 0.35f;
        Vec3 centre = car->position + Vec3{0, 0.6f, 0};
        pose.position = centre + Vec3{6.5f * std::sin(a), 1.6f, 6.5f * std::cos(a)};
        pose.rotation = lookRotation(centre - pose.position);
        chaseReady_ = false;
        return pose;
    }
    kind_ = ViewKind::Chase;
    const float step = std::max(dt, 0.0f);
    // A teleport (a reset, a restart) snaps the camera instead of swinging it across the map.
    if (!chaseReady_ || distance(chaseTarget_, car->position) > 25.0f) {
        chaseHeading_ = heading;
        chaseReady_ = true;
        velocity_ = {};
        swing_ = 0.0f;
        widen_ = 0.0f;
    } else if (step > 0.0f) {
        // chaseTarget_ still holds the car's position from the previous frame; it must not be
        // updated before this, or the velocity would always be zero.
        const Vec3 v = (car->position - chaseTarget_) * (1.0f / step);
        // The exponential makes the smoothing nearly independent of the frame rate: at 60 frames a
        // second about 12% of the gap closes per frame. A zero step closes none, which is how a
        // pause holds the view.
        velocity_ = velocity_ + (v - velocity_) * (1.0f - std::exp(-8.0f * step));
    }
    // In a drift the view swings out towards where the car is going, so that its angle shows.
    const Vec3 motion = flat(velocity_);
    const bool drifting = car->car->isDrifting() && length(motion) > 0.5f && car->car->speedKmh() > 15.0f;
    // Slip counts up to 40 degrees: 20 degrees gives 0.5 * 0.55 = 0.275 of the way towards the
    // motion.
    const float swingTarget = drifting ? std::clamp(std::fabs(car->car->slipAngleDegrees()) / 40.0f, 0.0f, 1.0f) * 0.55f : 0.0f;
    swing_ += (swingTarget - swing_) * (1.0f - std::exp(-2.5f * step));
    Vec3 wanted = drifting ? flat(heading + (motion - heading) * swing_) : heading;
    if (length(wanted) < 0.5f) wanted = heading;
    float follow = 1.0f - std::exp(-3.5f * step);
    chaseHeading_ = flat(chaseHeading_ + (wanted - chaseHeading_) * follow);
    // Two opposite directions can cancel out while blending, which would leave the camera no side
    // to stand on.
    if (length(chaseHeading_) < 0.5f) chaseHeading_ = heading;
    chaseTarget_ = car->position;
    // The camera stands 5.8 m back at rest, 7 m at 100 km/h and no further than 7.72 m from 160
    // km/h on.
    float back = 5.8f + std::min(car->car->speedKmh(), 160.0f) * 0.012f;
    pose.position = car->position - chaseHeading_ * back + Vec3{0, 2.3f, 0};
    pose.rotation = lookRotation(car->position + Vec3{0, 0.9f, 0} - pose.position);
    widen_ += (speedWidening(car->car->speedKmh()) - widen_) * (1.0f - std::exp(-2.0f * step));
    pose.fieldOfView += widen_;
    if (shakeLeft_ > 0.0f && step > 0.0f) {
        // A quick shudder that dies away: the view jolts by a few centimetres and a degree or so.
        shakeLeft_ = std::max(0.0f, shakeLeft_ - step);
        shakeClock_ += step;
        // The time left was reduced first, so the last frame of a shake has k = 0 and the view
        // settles without a jump.
        const float k = shakeStrength_ * (shakeLeft_ / kShakeSeconds);
        const float t = shakeClock_;
        const Vec3 jolt{std::sin(t * 71.0f) * 0.6f + std::sin(t * 43.0f) * 0.4f, std::sin(t * 59.0f + 1.3f),
                        std::sin(t * 37.0f + 0.7f) * 0.5f};
        pose.position = pose.position + jolt * (0.16f * k);
        pose.rotation = pose.rotation * fromAxisAngle({0, 0, 1}, 2.2f * k * std::sin(t * 53.0f));
    }
    return pose;
}

} // namespace tv::front
