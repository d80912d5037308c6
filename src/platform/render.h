// Materials, renderers, cameras and lights as data; the window draws them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace tv {

/// A surface look shared by every renderer that holds it (the paint buttons change these).
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};      ///< base colour
    Color emission{0, 0, 0, 1};   ///< light the surface gives off (tail lights)
    float metallic = 0, smoothness = 0.3f;
    std::string texture;          ///< PNG under content/textures/ (file name), empty: plain colour
    /// Metres one texture repeat covers along a face's width and height. A box's side faces
    /// run their width along the ground and their height up from the box's bottom; its top and
    /// bottom and a plane run width along x and height along z, from the -x/-z corner. The
    /// texture's texels are multiplied by `color`. A texture that cannot be loaded logs one
    /// line and the plain colour is drawn. Textures apply to the primitive shapes, not models.
    float tileWidth = 1.0f, tileHeight = 1.0f;
};
std::shared_ptr<Material> makeMaterial(std::string name, Color color); ///< a new shared material

/// Simple shapes the content is modelled from.
enum class Shape { Box, Cylinder, Sphere, Plane, Cone, Wheel };

/// A material of a model, by its name in the model file, drawn with a shared material instead.
struct MaterialOverride {
    std::string name;                     ///< material name in the model ("Body", "Taillights", ...)
    std::shared_ptr<Material> material;   ///< shared; may be changed at run time
};

/// Draws a shape of the object's transform with a material, or a loaded model.
/// A model is drawn at its own size (metres, glTF axes: +y up, front along +z) moved by offset;
/// its materials are its own but for the overrides. When the model cannot be drawn (missing or
/// broken file, no such node, an override name the node does not use) one line is logged and
/// the primitive shape (shape, size, material) is drawn in its place.
class Renderer : public Component {
public:
    Shape shape = Shape::Box;
    Vec3 size{1, 1, 1};                   ///< extent in metres along x, y, z
    Vec3 offset;                          ///< local offset from the object
    std::shared_ptr<Material> material;   ///< shared; may be changed at run time
    bool castShadows = true;
    std::string model;                    ///< .glb under content/models/ (file name), empty: the primitive shape
    std::string modelNode;                ///< with a model: only this node and its children, empty: every scene node
    std::vector<MaterialOverride> overrides; ///< with a model: its materials of these names replaced
    float opacity = 1.0f;                 ///< multiplies the alpha of all it draws; below 1 it is see-through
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
