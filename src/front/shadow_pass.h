// The sun's shadow map: what stands still drawn once into a map of its own, each frame the
// moving things drawn over a copy of it; its resolution follows the quality level.
#pragma once
#include "front/gl.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "front/camera_rig.h"
#include "front/gl_math.h"
#include "front/gl_program.h"
#include "front/scene_meshes.h"
#include "platform/app.h"

namespace tv::front {

/// Shadow map side in texels for a quality level (0: no shadows).
int shadowMapSize(int qualityLevel);
/// Shadow map look-ups a pixel near the eye takes at a quality level (each a 2 x 2 filtered
/// comparison).
int shadowTaps(int qualityLevel);

class ShadowPass {
public:
    ShadowPass() = default;
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;
    ~ShadowPass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Makes the maps size texels a side (0: none), dropping what they held when it changes.
    void ensureSize(int size);
    /// Brings the map up to date for a view whose frustum is viewPlanes and binds target again;
    /// returns the light's view-projection it was drawn with.
    Mat4 draw(const SceneSnapshot& scene, const ViewPose& view, const std::array<Plane, 6>& viewPlanes,
              const GraphicsSettings& settings, Vec3 lightDir, int size, GLuint target, SceneMeshes& meshes);
    GLuint texture() const { return shadowTex_; }         ///< the depth map the scene is lit with
    float radius() const { return stillRadius_; }         ///< metres from the map's middle to its sides
    int stillBuilds() const { return stillBuilds_; }      ///< times the still part of the map was drawn

private:
    void copyRect(int x, int y, int w, int h);
    // How each shadow caster moved (by renderer and part).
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
    GlProgram depth_;
    GLuint vbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    std::unordered_map<TrackKey, Track, TrackHash> tracks_;
    GLuint stillFbo_ = 0, stillTex_ = 0;
    bool stillValid_ = false;
    int stillSize_ = 0;
    float stillRadius_ = 1.0f;
    Vec3 stillFocus_, stillLight_;
    Mat4 stillViewProj_;
    std::array<int, 4> dirty_{};   // texels the moving things covered last frame: x0, y0, x1, y1
    long frame_ = 0;
    int stillBuilds_ = 0;
    std::vector<DrawItem> casters_, stillCasters_;
};

} // namespace tv::front
