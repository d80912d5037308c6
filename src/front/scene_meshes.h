// The meshes the scene is drawn with (each shape at three details, then the models' parts) and
// the instanced drawing of sorted lists of shapes that the lit and the shadow passes share.
#pragma once
#include "front/gl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "front/gl_math.h"
#include "front/model_library.h"
#include "front/scene_gather.h"

namespace tv::front {

/// A plane a x + b y + c z + d = 0 of a view's frustum, its normal pointing inwards.
struct Plane {
    float a, b, c, d;
};

/// The six planes of a view-projection matrix, pointing inwards.
std::array<Plane, 6> frustumPlanes(const Mat4& m);
/// True when a ball at c of radius r is not wholly outside any of the first count planes.
bool insideAll(const std::array<Plane, 6>& planes, Vec3 c, float r, int count);
/// Ground, roads, pavements and markings: nothing of them stands higher than a kerb.
bool liesFlatOnTheGround(const DrawInstance& d);

/// Radius over distance under which a shape's coarse mesh will do.
inline constexpr float kCoarseBelow = 0.035f;
/// The mesh of a shape at the detail its size at that distance needs (coarseBelow: the radius
/// over distance under which the coarse mesh will do).
int shapeMesh(const DrawInstance& d, Vec3 eye, float coarseBelow);

/// A shape to draw with the mesh it is drawn with (shape * details + detail, or after the
/// shape meshes the model meshes), its texture layer + 1 (0: none) and its lit program.
struct DrawItem {
    const DrawInstance* d = nullptr;
    int mesh = 0;
    int texture = 0;
    bool ground = false;   ///< lies flat on the ground
    int program = 0;       ///< the lit pass's program index
};

class SceneMeshes {
public:
    SceneMeshes();
    SceneMeshes(const SceneMeshes&) = delete;
    SceneMeshes& operator=(const SceneMeshes&) = delete;
    ~SceneMeshes();
    /// Uploads the shape meshes; their instance attributes are bound to instanceVbo. Needs a
    /// current GL context.
    void init(GLuint instanceVbo);
    /// Uploads the model meshes the library read since the last call.
    void uploadModelMeshes();
    /// The mesh of a model's part where its outline (and, unless outlineOnly, its light) may
    /// stray by toleratedMetres.
    int modelMesh(const DrawInstance& d, float toleratedMetres, bool outlineOnly = false) const;
    /// Puts each item's instance values (model, colour, material, texture layer) into vbo.
    void uploadInstances(const std::vector<DrawItem>& list, GLuint vbo);
    /// Draws each run of one mesh, plain or textured, of the (sorted, uploaded) list from first
    /// to end as one instanced call; with cull (the lit scene), closed shapes hide their back
    /// faces and the work is flushed every few thousand triangles.
    void drawGroups(const std::vector<DrawItem>& list, GLuint vbo, bool cull, size_t first = 0, size_t end = SIZE_MAX);
    /// Draws the uploaded list's items one by one, in its order.
    void drawEach(const std::vector<DrawItem>& list, GLuint vbo);
    /// Tells that the caller flushed the lit scene's work.
    void flushed() { unflushedTriangles_ = 0; }
    ModelLibrary& models() { return models_; }   ///< the models and texture names the scene gathers with

private:
    struct MeshGl {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    void bindInstanceAttributes(GLuint vbo, size_t firstInstance);
    GLuint instanceVbo_ = 0;
    std::vector<MeshGl> meshes_;
    ModelLibrary models_;
    std::vector<float> instanceData_;
    long unflushedTriangles_ = 0;   // lit-scene triangles drawn since the last flush
};

} // namespace tv::front
