// What the window draws of the running scene this frame: the shown renderers with their world
// matrices (wheels turned and steered), the first shown camera and light, and the cars.
#pragma once
#include <array>
#include <vector>

#include "front/gl_math.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tv {
class FrameView;
}

namespace tv::front {

class ModelLibrary;

/// One shape or model mesh to draw.
struct DrawInstance {
    Shape shape = Shape::Box;
    int mesh = -1;                 ///< ModelLibrary mesh id, -1: the unit mesh of shape
    Mat4 model;                    ///< unit shape (or model mesh) to world
    Color color{1, 1, 1, 1};
    Color emission{0, 0, 0, 1};
    float smoothness = 0.3f;
    float metallic = 0.0f;
    int texture = -1;              ///< ModelLibrary texture slot, -1: plain colour
    float tileWidth = 1.0f, tileHeight = 1.0f;   ///< metres a texture repeat covers
    bool castShadows = true;
    bool moves = false;            ///< part of a car (drawn into the shadow map every frame)
    const void* source = nullptr;  ///< the renderer drawing it (with part: the same instance frame to frame)
    int part = 0;                  ///< which part of the renderer's model
    Vec3 centre;                   ///< bounding sphere, world
    float radius = 0.0f;
};

/// A car of the scene and the points its effects come from.
struct CarView {
    VehicleController* car = nullptr;
    Object* object = nullptr;
    Vec3 position;                 ///< world
    Quat rotation;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};   ///< car space, from its renderers
    std::array<Vec3, 2> rearContacts{};            ///< where the rear tyres touch the road, world
    bool hasRearWheels = false;
    std::vector<Vec3> exhausts;                    ///< exhaust outlets, world
};

/// The scene as the renderer sees it.
struct SceneSnapshot {
    std::vector<DrawInstance> instances;
    Camera* camera = nullptr;
    Object* cameraObject = nullptr;
    Light* light = nullptr;
    Quat lightRotation;
    std::vector<CarView> cars;
    void clear();
};

/// The frame view's renderers, camera, light and cars into snapshot (cleared first); a driven
/// car's wheels (its parts) turn and steer. Renderers with a model draw its parts from models
/// (without a library, or when the model cannot be drawn, their shape).
void gatherScene(const FrameView& view, SceneSnapshot& snapshot, ModelLibrary* models = nullptr);

} // namespace tv::front
