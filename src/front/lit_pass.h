// Draws the lit scene into the bound framebuffer: the opaque shapes near to far, lit by the sun
// with the shadow map's look-ups, haze and mirrored sky; the sky where nothing was drawn; the
// see-through shapes far to near over them. The world's textures share one texture array.
#pragma once
#include "front/gl.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "front/camera_rig.h"
#include "front/gl_math.h"
#include "front/gl_program.h"
#include "front/model_library.h"
#include "front/scene_meshes.h"
#include "platform/app.h"

namespace tv::front {

/// What the lit pass draws a frame with.
struct LitFrame {
    const ViewPose* view = nullptr;   ///< the camera drawn from
    Mat4 viewProj;             ///< the view's
    Mat4 lightViewProj;        ///< the shadow map's
    Vec3 lightDir;             ///< the sun's direction of travel
    Color lightColour;         ///< the sun's colour times its intensity
    GLuint shadowMap = 0;      ///< the depth map (0 with shadowSize 0)
    int shadowSize = 0;        ///< the shadow map's side in texels (0: no shadows)
    float shadowRadius = 1.0f; ///< metres from the shadow map's middle to its sides
    float pixelAngle = 0.0f;   ///< the angle a pixel spans at the middle of the view
    float aspect = 1.0f;       ///< width over height
    int qualityLevel = 0;      ///< the graphics settings' quality level
    bool glow = false;         ///< the target's alpha takes the glow of lights and glints (for the bloom)
    GLuint envProbe = 0;       ///< the cube map the shiny surfaces mirror (0: none)
    float envLevels = 0.0f;    ///< its blurriest mip level
    // A capture into an environment probe's face: the sky drawn along these axes (the face's
    // middle, its right and its up at the edges), faces turned by the face's mirror, the
    // output scaled down to keep lights brighter than white and emission made that bright.
    bool cubeFace = false;
    Vec3 skyForward, skyRight, skyUp;
    float outputScale = 1.0f;  ///< what the colour written is multiplied by
    float emissionGain = 1.0f; ///< what emission is multiplied by
};

class LitPass {
public:
    LitPass() = default;
    LitPass(const LitPass&) = delete;
    LitPass& operator=(const LitPass&) = delete;
    ~LitPass();
    bool init(std::string& error);   ///< needs a current GL context
    GLuint instanceBuffer() const { return instanceVbo_; }   ///< the opaque shapes' instance values
    /// The array layer of a texture slot + 1 (0: no texture); reads it on first use.
    int textureLayer(int slot, const ModelLibrary& models);
    /// Starts a frame: sets the viewport and the depth and face state and clears the depth.
    void begin(const LitFrame& frame, int width, int height);
    /// Picks each shape's program, sorts and draws them near to far and flushes.
    void drawOpaque(std::vector<DrawItem>& visible, SceneMeshes& meshes);
    /// Draws the sky where nothing was drawn.
    void drawSky();
    /// Blends the see-through shapes far to near over the rest.
    void drawSeeThrough(std::vector<DrawItem>& transparent, SceneMeshes& meshes);

    /// [program][textured]: without shadows, one shadow tap, four taps, beyond the shadow map
    /// (no taps, reflections kept), then one and four taps without reflections (matte shapes);
    /// plain or textured.
    static constexpr int kPrograms = 6;

private:
    void prepare(size_t program, int textured);
    std::array<std::array<GlProgram, 2>, kPrograms> lit_;
    std::array<std::array<bool, 2>, kPrograms> prepared_{};   // uniforms set this frame
    GlProgram sky_;
    GLuint skyVao_ = 0;
    GLuint clouds_ = 0;   // the sky's cloud noise
    std::vector<int> layerOf_;                             // by texture slot: layer + 1 (0: could not be loaded)
    std::vector<std::vector<std::uint8_t>> layerPixels_;   // the array's layers as read and scaled
    GLuint textureArray_ = 0;
    int arrayFilterLevel_ = -1;   // the quality level the array's filter was set for
    GLuint instanceVbo_ = 0, transparentVbo_ = 0;   // one a pass: no pass waits for another
    LitFrame frame_;
    int nearProgram_ = 0;
    // The sky's colours from the camera's background.
    Vec3 zenith_, horizon_, ground_;
    Vec3 zenithLinear_, horizonLinear_, groundLinear_;   // the same in linear light
    float bgLight_ = 0.0f;
};

} // namespace tv::front
