// Simplified versions of a model's meshes for drawing it far away, made when the model is read
// (meshoptimizer's edge collapses keep the outline and the seams between materials and normals).
#pragma once
#include <vector>

#include "front/meshes.h"

namespace tv::front {

/// A simplified mesh and how far its surface may lie from the original's.
struct MeshLod {
    Mesh mesh;
    float errorShare = 0.0f;     ///< the largest deviation, as a share of the original's bounding radius
    float shadingShare = 0.0f;   ///< the deviation its light may show (a smooth surface's is larger)
};

/// Coarser and coarser versions of a mesh, each with clearly fewer triangles than the one
/// before; empty when the mesh is too small to gain from one.
std::vector<MeshLod> buildLods(const Mesh& mesh);

} // namespace tv::front
