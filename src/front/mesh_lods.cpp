#include "front/mesh_lods.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

namespace tv::front {

namespace {

constexpr size_t kSmallestToSimplify = 48;   // triangles: below this a mesh costs less than its own draw

// Keeps only the vertices the indices use, in the order they are first used.
Mesh compacted(const Mesh& source, std::vector<std::uint32_t> indices) {
    std::vector<std::uint32_t> remap(source.vertices.size());
    const size_t count = meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), source.vertices.size());
    Mesh out;
    out.vertices.resize(count);
    meshopt_remapVertexBuffer(out.vertices.data(), source.vertices.data(), source.vertices.size(), sizeof(MeshVertex),
                              remap.data());
    out.indices.resize(indices.size());
    meshopt_remapIndexBuffer(out.indices.data(), indices.data(), indices.size(), remap.data());
    return out;
}

// How much a mesh's shading rests on its vertex normals: the mean angle (as 1 - cos) between
// each triangle's face and its vertices' normals. Flat-shaded meshes give about 0.
float smoothness(const Mesh& mesh) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const MeshVertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                                  &mesh.vertices[mesh.indices[t + 2]]};
        const float ax = v[1]->px - v[0]->px, ay = v[1]->py - v[0]->py, az = v[1]->pz - v[0]->pz;
        const float bx = v[2]->px - v[0]->px, by = v[2]->py - v[0]->py, bz = v[2]->pz - v[0]->pz;
        float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len <= 0.0f) continue;
        nx /= len, ny /= len, nz /= len;
        for (const MeshVertex* p : v) sum += 1.0 - std::fabs(nx * p->nx + ny * p->ny + nz * p->nz);
        count += 3;
    }
    return count ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
}

} // namespace

std::vector<MeshLod> buildLods(const Mesh& mesh) {
    std::vector<MeshLod> lods;
    const size_t triangles = mesh.indices.size() / 3;
    if (triangles < kSmallestToSimplify || mesh.vertices.empty()) return lods;
    // The bounding radius about the box centre, in the mesh's units.
    float lo[3] = {mesh.vertices[0].px, mesh.vertices[0].py, mesh.vertices[0].pz}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const MeshVertex& v : mesh.vertices) {
        const float p[3] = {v.px, v.py, v.pz};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const float radius = 0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                          (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (radius <= 0.0f) return lods;
    const float scale = meshopt_simplifyScale(&mesh.vertices[0].px, mesh.vertices.size(), sizeof(MeshVertex));
    // Each level is as coarse as a deviation of its share of the mesh's extent allows: beyond
    // about 2 % cut-outs such as wheel arches close up and thin parts go. A smooth, finely cut
    // surface (a car's panels) already loses most of its triangles at 0.5 %, so a finer level
    // comes first for the distances between.
    const float errors[] = {0.0004f, 0.0015f, 0.005f, 0.02f};
    // A smoothly shaded surface's larger triangles spread each kept normal over more of it: its
    // light goes wrong well before its outline strays, so where it is lit such a level counts as
    // four times its deviation.
    const float shading = smoothness(mesh) > 0.002f ? 4.0f : 1.0f;
    size_t previous = mesh.indices.size();
    for (float allowed : errors) {
        std::vector<std::uint32_t> indices(mesh.indices.size());
        float error = 0.0f;
        const size_t count = meshopt_simplify(indices.data(), mesh.indices.data(), mesh.indices.size(), &mesh.vertices[0].px,
                                              mesh.vertices.size(), sizeof(MeshVertex), 0, allowed,
                                              0, &error);
        // Not worth a mesh of its own unless it saves a third of the triangles.
        if (count == 0 || count * 3 > previous * 2) continue;
        indices.resize(count);
        meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), mesh.vertices.size());
        lods.push_back({compacted(mesh, std::move(indices)), error * scale / radius, shading * error * scale / radius});
        previous = count;
    }
    return lods;
}

} // namespace tv::front
