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
    /// A hard knock (a crash): the chase view shakes for a moment; strength 0..1.
    void shake(float strength);
    /// The chase camera's field of view (degrees) over the scene camera's at a speed (km/h).
    static float speedWidening(float speedKmh);
    /// The vertical field of view (degrees) a scene camera's field takes on a window of this
    /// shape (width / height): narrower than 16:9, down to 4:3, it keeps 16:9's horizontal field.
    static float fieldForShape(float verticalDegrees, float aspect);
    static constexpr float kShakeSeconds = 0.45f;

private:
    const CarView* player(const SceneSnapshot& scene) const;
    const Camera* watched_ = nullptr;
    Vec3 lastPosition_;
    Quat lastRotation_;
    bool gameMovesCamera_ = false;
    bool chaseReady_ = false;
    Vec3 chaseHeading_{0, 0, 1};
    Vec3 chaseTarget_;
    Vec3 velocity_;                 // the player car's, smoothed, world m/s
    float swing_ = 0.0f;            // 0..1, how far the view has swung towards the car's motion
    float widen_ = 0.0f;            // degrees added to the field of view, smoothed
    float shakeLeft_ = 0.0f, shakeStrength_ = 0.0f;   // seconds, 0..1
    float shakeClock_ = 0.0f;
    ViewKind kind_ = ViewKind::None;
};

} // namespace tv::front
