// The view the window draws from: the scene's camera while game code moves it (the garage's
// menu camera), a chase camera behind the player car while driving, the showroom orbit when
// the car is in showroom mode.
#pragma once
#include "front/scene_gather.h"

namespace tv::front {

/// Where the frame is seen from and how.
struct ViewPose {
    Vec3 position{0, 2, -8};
    Quat rotation;
    float fieldOfView = 60.0f;       ///< vertical, degrees
    float nearClip = 0.1f, farClip = 1000.0f;
    Color background{0.45f, 0.6f, 0.8f, 1};
};

/// Which of the views is in use.
enum class ViewKind { SceneCamera, Chase, Showroom, None };

/// Keeps the chase and showroom state between frames and tells whether game code moves the camera.
class CameraRig {
public:
    /// This frame's view; dt in seconds (scaled: the chase stands still while the game is paused).
    ViewPose update(const SceneSnapshot& scene, float dt, double time);
    ViewKind kind() const { return kind_; }

private:
    const CarView* player(const SceneSnapshot& scene) const;
    const Camera* watched_ = nullptr;
    Vec3 lastPosition_;
    Quat lastRotation_;
    bool gameMovesCamera_ = false;
    bool chaseReady_ = false;
    Vec3 chaseHeading_{0, 0, 1};
    Vec3 chaseTarget_;
    ViewKind kind_ = ViewKind::None;
};

} // namespace tv::front
