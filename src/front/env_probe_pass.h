// The environment probe: a cube map of the scene round the player's car (the cars themselves
// left out), drawn through the lit pass a face a frame when a scene starts and, at the higher
// quality, again once the car has gone far from where it was taken. Its mip levels, each
// blurrier, are what rough and smooth surfaces mirror.
#pragma once
#include "front/gl.h"

#include <array>
#include <string>
#include <vector>

#include "front/camera_rig.h"
#include "front/lit_pass.h"
#include "front/scene_meshes.h"

namespace tv::front {

/// A probe texel's value times this is the light it holds (lights up to this bright survive).
inline constexpr float kEnvProbeRange = 24.0f;
/// The probe's cube side in texels at a quality level (0: no probe).
int envProbeSize(int qualityLevel);
/// Metres the player's car goes from where the probe was taken before it is taken again
/// while driving at a quality level (0: never).
float envProbeRefreshMetres(int qualityLevel);

class EnvProbePass {
public:
    EnvProbePass() = default;
    EnvProbePass(const EnvProbePass&) = delete;
    EnvProbePass& operator=(const EnvProbePass&) = delete;
    ~EnvProbePass();
    /// The next update takes the probe afresh (a new scene).
    void newScene() {
        fresh_ = false;
        nextFace_ = 6;
        waitFrames_ = 1;
    }
    /// Draws the faces due this frame through lit (frame: the screen's, whose sun, sky and haze
    /// the capture shares), then binds the framebuffer that was bound again.
    void update(const SceneSnapshot& scene, const LitFrame& frame, int qualityLevel, LitPass& lit, SceneMeshes& meshes);
    GLuint texture() const { return size_ > 0 && fresh_ ? cube_ : 0; }   ///< the cube map (0: none)
    float levels() const { return levels_; }                             ///< its blurriest mip level
    int size() const { return size_; }                                   ///< its side in texels (0: none)
    long facesDrawn() const { return facesDrawn_; }                      ///< faces drawn since the window opened

private:
    void ensureSize(int size);
    void drawFace(int face, const SceneSnapshot& scene, const LitFrame& frame, LitPass& lit, SceneMeshes& meshes);
    GLuint cube_ = 0, fbo_ = 0, depth_ = 0;
    int size_ = 0;
    float levels_ = 0.0f;
    bool fresh_ = false;      // taken whole for this scene
    int nextFace_ = 6;        // the face drawn next (6: none due)
    int waitFrames_ = 1;      // frames of a new scene before its first face is drawn
    Vec3 takenAt_, takingAt_;
    long facesDrawn_ = 0;
    std::vector<DrawItem> items_;
};

} // namespace tv::front
