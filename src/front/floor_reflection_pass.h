// The soft reflection in a polished floor (the showroom's): the cars and the lights standing
// over it drawn mirrored into a half-size picture, then blended over the floor's top, blurred a
// little and fading with height, stronger at grazing angles. A floor is polished when it is a
// wide box lying flat on the ground with a smoothness of 0.9 or more; scenes without one, and
// the lowest quality, draw nothing here.
#pragma once
#include "front/gl.h"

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
    /// After the opaque scene: finds the polished floor among the opaque shapes drawn and blends
    /// the mirrored cars and lights (of both lists) over it into the bound framebuffer; leaves
    /// blending off, depth writes on and the viewport at width x height.
    void draw(const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& seeThrough, const LitFrame& frame,
              SceneMeshes& meshes, int width, int height);
    int drawnLastFrame() const { return drawn_; }   ///< shapes drawn mirrored (0: no floor or quality 0)

private:
    void ensureTarget(int width, int height);
    GlProgram mirrored_, blend_;
    GLuint instanceVbo_ = 0, quadVao_ = 0, quadVbo_ = 0;
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    std::vector<DrawInstance> instances_;
    std::vector<DrawItem> items_;
    int drawn_ = 0;
};

} // namespace tv::front
