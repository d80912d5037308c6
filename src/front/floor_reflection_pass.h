// The soft reflection in a polished floor (the showroom's): the cars standing on it drawn
// mirrored into a quarter-size picture, then blended over the floor's top, soft from the
// picture's size and fading with height, stronger at grazing angles. A floor is polished when it is a
// wide box lying flat on the ground with a smoothness of 0.9 or more; scenes without one, and
// the lowest quality, draw nothing here.
#pragma once
#include "front/gl.h"

#include <array>
#include <string>
#include <vector>

#include "front/gl_math.h"
#include "front/gl_program.h"
#include "front/lit_pass.h"
#include "front/scene_meshes.h"

namespace tv::front {

class FloorReflectionPass {
public:
    FloorReflectionPass() = default;
    FloorReflectionPass(const FloorReflectionPass&) = delete;
    FloorReflectionPass& operator=(const FloorReflectionPass&) = delete;
    ~FloorReflectionPass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Before anything of the frame is drawn into the bound framebuffer (a software rasterizer
    /// would otherwise finish the frame so far and read it back after the switch): finds the
    /// polished floor among the shapes to draw and draws the cars of both lists mirrored in it
    /// into a picture of its own. Leaves the framebuffer bound and the viewport at width x height.
    void drawMirrored(const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& seeThrough, const LitFrame& frame,
                      SceneMeshes& meshes, int width, int height);
    /// After the opaque scene: blends that picture over the floor where the floor is what the
    /// eye sees (nothing without a floor); leaves blending off and depth writes on.
    void blendOverFloor(const LitFrame& frame, int width, int height);
    int drawnLastFrame() const { return drawn_; }   ///< shapes drawn mirrored (0: no floor or quality 0)

private:
    void ensureTarget(int width, int height);
    GlProgram mirrored_, blend_;
    GLuint instanceVbo_ = 0, quadVao_ = 0, quadVbo_ = 0;
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    const DrawInstance* floor_ = nullptr;   // this frame's polished floor, until it is blended
    float floorY_ = 0.0f;
    std::array<int, 4> box_{};              // the pixels the mirrored shapes cover (x0, y0, x1, y1)
    std::vector<DrawInstance> instances_;
    std::vector<DrawItem> items_;
    int drawn_ = 0;
};

} // namespace tv::front
