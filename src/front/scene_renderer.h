// Draws the 3D scene with OpenGL 3.3: instanced shapes lit by the sun, shadow mapping whose
// resolution follows the quality level, and the particles of the effects. Each pass is a file
// of its own; this one culls the scene and runs them in order.
#pragma once
#include "front/gl.h"

#include <string>
#include <vector>

#include "front/camera_rig.h"
#include "front/contact_shadow_pass.h"
#include "front/effects.h"
#include "front/env_probe_pass.h"
#include "front/floor_reflection_pass.h"
#include "front/lit_pass.h"
#include "front/model_library.h"
#include "front/occlusion.h"
#include "front/particle_pass.h"
#include "front/post_pass.h"
#include "front/scene_meshes.h"
#include "front/shadow_pass.h"
#include "front/skid_mark_pass.h"
#include "platform/app.h"

namespace tv::front {

class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    bool init(std::string& error);   ///< needs a current GL context
    /// Puts this frame's shadow map in hand (the driver's threads draw it while the caller goes
    /// on with other work); render does it itself when this was not called for the frame.
    void drawShadowMap(const SceneSnapshot& scene, const ViewPose& view, int width, int height,
                       const GraphicsSettings& settings);
    /// Binds where the 3D view of width x height pixels is drawn this frame (an offscreen target
    /// above the lowest quality, or one scaled up onto the window of windowWidth x windowHeight).
    void beginFrame(int width, int height, int windowWidth, int windowHeight, const GraphicsSettings& settings);
    /// The view onto the window: resolved, with its bloom, scaled up; the window's framebuffer left bound.
    void present() { post_.finish(); }
    /// Draws into the bound framebuffer of width x height pixels.
    void render(const SceneSnapshot& scene, const ViewPose& view, const std::vector<Particle>& particles,
                int width, int height, const GraphicsSettings& settings, const SkidMarks* skidMarks = nullptr);
    int drawnLastFrame() const { return drawn_; }   ///< instances that passed culling
    void setContactShadowsShown(bool on) { contactShadowsShown_ = on; }   ///< off: none under the cars (comparisons)
    int stillShadowBuilds() const { return shadows_.stillBuilds(); } ///< times the still part of the shadow map was drawn
    ModelLibrary& models() { return meshes_.models(); }   ///< the models and texture names the scene gathers with
    void newScene() { probe_.newScene(); }   ///< a scene began: its surroundings are taken afresh
    const EnvProbePass& probe() const { return probe_; }   ///< the environment probe the shiny surfaces mirror

private:
    // Declared before the passes that draw with them, so that they go last.
    SceneMeshes meshes_;
    LitPass lit_;
    ShadowPass shadows_;
    SkidMarkPass skidMarks_;
    ContactShadowPass contactShadows_;
    bool contactShadowsShown_ = true;
    FloorReflectionPass floorReflection_;
    ParticlePass particles_;
    PostPass post_;
    EnvProbePass probe_;
    bool shadowMapDrawn_ = false;  // drawShadowMap ran for the frame render draws next
    Mat4 lightViewProj_;           // the shadow map's, as drawn for this frame
    std::vector<DrawItem> visible_, transparent_;
    Occluders occluders_;
    int drawn_ = 0;
};

} // namespace tv::front
