// Draws a soft dark patch on the ground under each car after the opaque scene, at every quality
// level: where the tyres and the floor pan meet the road the light is shut out, which the shadow
// map (none at the lowest level, coarse at the others) does not show.
#pragma once
#include "front/gl.h"

#include <string>
#include <vector>

#include "front/gl_math.h"
#include "front/gl_program.h"
#include "front/scene_gather.h"

namespace tv::front {

class ContactShadowPass {
public:
    ContactShadowPass() = default;
    ContactShadowPass(const ContactShadowPass&) = delete;
    ContactShadowPass& operator=(const ContactShadowPass&) = delete;
    ~ContactShadowPass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Darkens the bound framebuffer's colour under each car over its depth (the alpha kept);
    /// leaves blending and depth writes off.
    void draw(const std::vector<CarView>& cars, const Mat4& viewProj);
    int drawnLastFrame() const { return drawn_; }   ///< cars drawn under

private:
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> data_;
    int drawn_ = 0;
};

} // namespace tv::front
