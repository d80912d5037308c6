// Draws the 3D scene with OpenGL 3.3: instanced shapes lit by the sun, shadow mapping whose
// resolution follows the quality level, and the particles of the effects.
#pragma once
#include "front/gl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "front/camera_rig.h"
#include "front/effects.h"
#include "front/gl_program.h"
#include "front/model_library.h"
#include "front/occlusion.h"
#include "front/skid_mark_pass.h"
#include "platform/app.h"

namespace tv::front {

/// A plane a x + b y + c z + d = 0 of a view's frustum, its normal pointing inwards.
struct Plane {
    float a, b, c, d;
};

/// Shadow map side in texels for a quality level (0: no shadows).
int shadowMapSize(int qualityLevel);
/// Shadow map look-ups a pixel near the eye takes at a quality level (each a 2 x 2 filtered
/// comparison).
int shadowTaps(int qualityLevel);

class SceneRenderer {
public:
    SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();
    bool init(std::string& error);   ///< needs a current GL context
    /// Puts this frame's shadow map in hand (the driver's threads draw it while the caller goes
    /// on with other work); render does it itself when this was not called for the frame.
    void drawShadowMap(const SceneSnapshot& scene, const ViewPose& view, int width, int height,
                       const GraphicsSettings& settings);
    /// Draws into the bound framebuffer of width x height pixels.
    void render(const SceneSnapshot& scene, const ViewPose& view, const std::vector<Particle>& particles,
                int width, int height, const GraphicsSettings& settings, const SkidMarks* skidMarks = nullptr);
    int drawnLastFrame() const { return drawn_; }   ///< instances that passed culling
    int stillShadowBuilds() const { return stillBuilds_; } ///< times the still part of the shadow map was drawn
    ModelLibrary& models() { return models_; }       ///< the models and texture names the scene gathers with

private:
    struct MeshGl {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    /// A shape to draw with the mesh it is drawn with (shape * kDetails + detail, or after the
    /// shape meshes the model meshes), its texture layer + 1 (0: none) and its program.
    struct Item {
        const DrawInstance* d = nullptr;
        int mesh = 0;
        int texture = 0;
        bool ground = false;   // lies flat on the ground
        int program = 0;       // lit_ index
    };
    void uploadModelMeshes();
    /// The mesh of a model's part where its outline may stray by toleratedMetres.
    int modelMesh(const DrawInstance& d, float toleratedMetres) const;
    int textureLayer(int slot);
    void uploadInstances(const std::vector<Item>& list, GLuint vbo);
    void drawGroups(const std::vector<Item>& list, GLuint vbo, bool cull, size_t first = 0, size_t end = SIZE_MAX);
    void bindInstanceAttributes(GLuint vbo, size_t firstInstance);
    void ensureShadowMap(int size);
    /// Brings the shadow map up to date; returns the light's view-projection it was drawn with.
    Mat4 drawShadows(const SceneSnapshot& scene, const ViewPose& view, const std::array<Plane, 6>& viewPlanes,
                     const GraphicsSettings& settings, Vec3 lightDir, int size, GLuint target);
    void copyShadowRect(int x, int y, int w, int h);
    void drawParticles(const std::vector<Particle>& particles, const ViewPose& view, const Mat4& viewProj, Vec3 lightDir,
                       Color lightColour);

    /// [program][textured]: without shadows, one shadow tap, four taps, beyond the shadow map
    /// (no taps, reflections kept); plain or textured.
    static constexpr int kLitPrograms = 4;
    std::array<std::array<GlProgram, 2>, kLitPrograms> lit_;
    GlProgram depth_, particle_, sky_;
    GLuint skyVao_ = 0;
    SkidMarkPass skidMarks_;
    std::vector<MeshGl> meshes_;
    ModelLibrary models_;
    std::vector<int> layerOf_;                           // by texture slot: layer + 1 (0: could not be loaded)
    std::vector<std::vector<std::uint8_t>> layerPixels_;   // the array's layers as read and scaled
    GLuint textureArray_ = 0;
    int arrayFilterLevel_ = -1;   // the quality level the array's filter was set for
    GLuint instanceVbo_ = 0, shadowVbo_ = 0, transparentVbo_ = 0;   // one a pass: no pass waits for another
    std::vector<float> instanceData_;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    // The still part of the shadow map and how each shadow caster moved (by renderer and part).
    struct Track {
        Mat4 model;
        int mesh = -1;
        int still = 0;          // frames unmoved, up to the count that makes it still
        long seen = -1;         // frame it was last gathered in
        bool inStill = false;   // drawn in the still map
    };
    struct TrackKey {
        const void* source = nullptr;
        int part = 0;
        bool operator==(const TrackKey&) const = default;
    };
    struct TrackHash {
        size_t operator()(const TrackKey& k) const {
            return std::hash<const void*>()(k.source) ^ (static_cast<size_t>(k.part) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<TrackKey, Track, TrackHash> tracks_;
    GLuint stillFbo_ = 0, stillTex_ = 0;
    bool stillValid_ = false;
    int stillSize_ = 0;
    float stillRadius_ = 1.0f;
    Vec3 stillFocus_, stillLight_;
    Mat4 stillViewProj_;
    std::array<int, 4> dirty_{};   // texels the moving things covered last frame: x0, y0, x1, y1
    bool shadowMapDrawn_ = false;  // drawShadowMap ran for the frame render draws next
    Mat4 lightViewProj_;           // the shadow map's, as drawn for this frame
    long frame_ = 0;
    int stillBuilds_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0, billows_ = 0;
    std::vector<float> particleData_;
    std::vector<Item> visible_, casters_, stillCasters_, transparent_;
    Occluders occluders_;
    int drawn_ = 0;
    long unflushedTriangles_ = 0;   // lit-scene triangles drawn since the last flush
};

} // namespace tv::front
