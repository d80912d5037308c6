// The simple shapes the content is modelled from, as triangle meshes of unit size, each in a
// detailed and a coarse version (for things far away).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace tv::front {

/// One vertex: position and outward normal in the shape's unit space, and how much of the
/// wheel-rim colour replaces the material colour (0 everywhere but on wheel rims).
struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float rim;
};

/// A shape's triangles; each triangle's corners turn counter-clockwise seen from outside.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// How finely round shapes are cut: near, further off, a few pixels across.
enum class Detail { Fine = 0, Coarse = 1, Far = 2 };

/// The unit mesh of a shape: it fills -0.5..0.5 on each axis (a Plane lies flat in x-z,
/// a Cylinder and a Cone stand along y with the cone's tip up, a Wheel turns about x).
Mesh buildMesh(Shape shape, Detail detail = Detail::Fine);

} // namespace tv::front
