// Materials, renderers, cameras and lights as data; the window draws them.
#pragma once
#include <memory>
#include <string>

#include "platform/object.h"

namespace tv {

/// A surface look shared by every renderer that holds it (the paint buttons change these).
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};      ///< base colour
    Color emission{0, 0, 0, 1};   ///< light the surface gives off (tail lights)
    float metallic = 0, smoothness = 0.3f;
};
std::shared_ptr<Material> makeMaterial(std::string name, Color color); ///< a new shared material

/// Simple shapes the content is modelled from.
enum class Shape { Box, Cylinder, Sphere, Plane, Cone, Wheel };

/// Draws a shape of the object's transform with a material.
class Renderer : public Component {
public:
    Shape shape = Shape::Box;
    Vec3 size{1, 1, 1};                   ///< extent in metres along x, y, z
    Vec3 offset;                          ///< local offset from the object
    std::shared_ptr<Material> material;   ///< shared; may be changed at run time
    bool castShadows = true;
};

/// The scene camera. The first shown camera draws the view.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;    ///< vertical, degrees
    float nearClip = 0.1f, farClip = 1000.0f;
    Color background{0.45f, 0.6f, 0.8f, 1};
};

/// The sun: a directional light along the object's +z.
class Light : public Component {
public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1.0f;
    bool shadows = true;
};

} // namespace tv
