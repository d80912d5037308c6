#include "front/scene_meshes.h"

#include <algorithm>
#include <cmath>

#include "config/config.h"
#include "front/meshes.h"
#include "platform/app.h"

namespace tv::front {

namespace {

constexpr int kInstanceFloats = 28;   // model (16), colour (4), emission and smoothness (4), tiles and metallic (4)
constexpr float kFarBelow = 0.016f;     // radius over distance under which the far mesh will do (a few pixels across)
constexpr int kDetails = 3;             // fine, coarse, far
constexpr int kShapeMeshes = 6 * kDetails;   // six shapes at each detail; the model meshes follow
// Triangles of the lit scene handed to the drawing threads at a time: the software rasterizer
// only starts on what was flushed, so it works on the first ones while the rest are set up.
constexpr long kFlushTriangles = 5000;

// A mesh into vertex and index buffers, with the instance attributes read from instanceVbo.
void uploadMesh(const Mesh& mesh, GLuint instanceVbo, GLuint& vao, GLuint& vbo, GLuint& ibo,
                GLsizei& indexCount) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    indexCount = static_cast<GLsizei>(mesh.indices.size());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(24));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}
} // namespace

// The six planes of a view-projection matrix, pointing inwards.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
    std::array<Plane, 6> p{};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            Plane& q = p[static_cast<size_t>(i * 2 + s)];
            q = {m.at(3, 0) + sign * m.at(i, 0), m.at(3, 1) + sign * m.at(i, 1), m.at(3, 2) + sign * m.at(i, 2),
                 m.at(3, 3) + sign * m.at(i, 3)};
            float n = std::sqrt(q.a * q.a + q.b * q.b + q.c * q.c);
            if (n > 0) q = {q.a / n, q.b / n, q.c / n, q.d / n};
        }
    return p;
}

bool insideAll(const std::array<Plane, 6>& planes, Vec3 c, float r, int count) {
    for (int i = 0; i < count; ++i) {
        const Plane& p = planes[static_cast<size_t>(i)];
        if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
    }
    return true;
}

// Ground, roads, pavements and markings: nothing of them stands higher than a kerb.
bool liesFlatOnTheGround(const DrawInstance& d) {
    float height = std::fabs(d.model.at(1, 0)) + std::fabs(d.model.at(1, 1)) + std::fabs(d.model.at(1, 2));
    return d.centre.y + 0.5f * height < 0.25f;
}

int shapeMesh(const DrawInstance& d, Vec3 eye, float coarseBelow) {
    const Vec3 to = d.centre - eye;
    const float r2 = d.radius * d.radius, far2 = dot(to, to);
    const float farBelow = coarseBelow * (kFarBelow / kCoarseBelow);
    const int detail = r2 < farBelow * farBelow * far2 ? 2 : r2 < coarseBelow * coarseBelow * far2 ? 1 : 0;
    return static_cast<int>(d.shape) * kDetails + detail;
}

SceneMeshes::SceneMeshes() : models_(contentFolder() / "models") {}

SceneMeshes::~SceneMeshes() {
    for (auto& s : meshes_) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
        glDeleteBuffers(1, &s.ibo);
    }
}

void SceneMeshes::init(GLuint instanceVbo) {
    instanceVbo_ = instanceVbo;
    meshes_.resize(kShapeMeshes);
    for (int i = 0; i < kShapeMeshes; ++i) {
        Mesh mesh = buildMesh(static_cast<tv::Shape>(i / kDetails), static_cast<Detail>(i % kDetails));
        MeshGl& m = meshes_[static_cast<size_t>(i)];
        uploadMesh(mesh, instanceVbo_, m.vao, m.vbo, m.ibo, m.indexCount);
    }
}

int SceneMeshes::modelMesh(const DrawInstance& d, float toleratedMetres, bool outlineOnly) const {
    return kShapeMeshes + models_.meshWithin(d.mesh, toleratedMetres / std::max(d.radius, 1e-3f), outlineOnly);
}

void SceneMeshes::uploadModelMeshes() {
    while (static_cast<int>(meshes_.size()) < kShapeMeshes + models_.meshCount()) {
        const Mesh& mesh = models_.mesh(static_cast<int>(meshes_.size()) - kShapeMeshes);
        MeshGl m;
        uploadMesh(mesh, instanceVbo_, m.vao, m.vbo, m.ibo, m.indexCount);
        meshes_.push_back(m);
    }
}

void SceneMeshes::uploadInstances(const std::vector<DrawItem>& list, GLuint vbo) {
    instanceData_.resize(list.size() * kInstanceFloats);
    float* out = instanceData_.data();
    for (const DrawItem& item : list) {
        const DrawInstance* d = item.d;
        std::copy(d->model.m.begin(), d->model.m.end(), out);
        const float colour[12] = {d->color.r,    d->color.g,    d->color.b,    d->color.a,
                                  d->emission.r, d->emission.g, d->emission.b, d->smoothness,
                                  d->tileWidth,  d->tileHeight, d->metallic,   static_cast<float>(std::max(item.texture - 1, 0))};
        std::copy(colour, colour + 12, out + 16);
        out += kInstanceFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);
}

void SceneMeshes::bindInstanceAttributes(GLuint vbo, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (GLuint a = 3; a <= 9; ++a) {
        size_t offset = (first * kInstanceFloats + (a - 3) * 4) * sizeof(float);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    }
}

// Draws each run of one mesh, plain or textured, in the (sorted, uploaded) list from first to
// end as one instanced call. With cull (the lit scene), closed shapes hide their back faces; planes
// are one-sided and drawn from both sides; and every kFlushTriangles the work so far is flushed.
void SceneMeshes::drawGroups(const std::vector<DrawItem>& list, GLuint vbo, bool cull, size_t first, size_t end) {
    size_t i = first;
    end = std::min(end, list.size());
    while (i < end) {
        size_t j = i;
        while (j < end && list[j].mesh == list[i].mesh && (list[j].texture != 0) == (list[i].texture != 0)) ++j;
        if (cull && (list[i].d->mesh >= 0 || list[i].d->shape != tv::Shape::Plane)) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        MeshGl& m = meshes_[static_cast<size_t>(list[i].mesh)];
        glBindVertexArray(m.vao);
        bindInstanceAttributes(vbo, i);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        if (cull) {
            unflushedTriangles_ += static_cast<long>(m.indexCount / 3) * static_cast<long>(j - i);
            if (unflushedTriangles_ >= kFlushTriangles) {
                glFlush();
                unflushedTriangles_ = 0;
            }
        }
        i = j;
    }
    glBindVertexArray(0);
}

void SceneMeshes::drawEach(const std::vector<DrawItem>& list, GLuint vbo) {
    for (size_t i = 0; i < list.size(); ++i) {
        // See-through textured shapes draw their plain colour.
        MeshGl& m = meshes_[static_cast<size_t>(list[i].mesh)];
        glBindVertexArray(m.vao);
        bindInstanceAttributes(vbo, i);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    glBindVertexArray(0);
}

} // namespace tv::front
