#include "front/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace tv::front {

namespace {
bool moved(Vec3 a, Vec3 b, Quat qa, Quat qb) {
    return distance(a, b) > 1e-4f || angleBetween(qa, qb) > 0.01f;
}
Vec3 flat(Vec3 v) { return normalized({v.x, 0.0f, v.z}); }
} // namespace

const CarView* CameraRig::player(const SceneSnapshot& scene) const {
    for (auto& c : scene.cars)
        if (c.object->tag() == "Player") return &c;
    return nullptr;
}

ViewPose CameraRig::update(const SceneSnapshot& scene, float dt, double time) {
    ViewPose pose;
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
            pose.rotation = q * fromAxisAngle({0, 1, 0}, 3.0f * std::sin(t * 0.5f));
            pose.position = p + Vec3{0, 0.08f * std::sin(t * 0.7f), 0};
        }
        kind_ = ViewKind::SceneCamera;
    } else {
        kind_ = ViewKind::None;
    }

    const CarView* car = player(scene);
    if (!car || (scene.camera && gameMovesCamera_)) {
        chaseReady_ = false;
        return pose;
    }
    Vec3 heading = flat(rotate(car->rotation, {0, 0, 1}));
    if (length(heading) < 0.5f) heading = chaseHeading_;
    if (car->car->showroom) {
        kind_ = ViewKind::Showroom;
        float a = static_cast<float>(time) * 0.35f;
        Vec3 centre = car->position + Vec3{0, 0.6f, 0};
        pose.position = centre + Vec3{6.5f * std::sin(a), 1.6f, 6.5f * std::cos(a)};
        pose.rotation = lookRotation(centre - pose.position);
        chaseReady_ = false;
        return pose;
    }
    kind_ = ViewKind::Chase;
    // A teleport (a reset, a restart) snaps the camera instead of swinging it across the map.
    if (!chaseReady_ || distance(chaseTarget_, car->position) > 25.0f) {
        chaseHeading_ = heading;
        chaseReady_ = true;
    }
    float follow = 1.0f - std::exp(-3.5f * std::max(dt, 0.0f));
    chaseHeading_ = flat(chaseHeading_ + (heading - chaseHeading_) * follow);
    if (length(chaseHeading_) < 0.5f) chaseHeading_ = heading;
    chaseTarget_ = car->position;
    float back = 5.8f + std::min(car->car->speedKmh(), 160.0f) * 0.012f;
    pose.position = car->position - chaseHeading_ * back + Vec3{0, 2.3f, 0};
    pose.rotation = lookRotation(car->position + Vec3{0, 0.9f, 0} - pose.position);
    return pose;
}

} // namespace tv::front
