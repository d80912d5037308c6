// Draws the skid marks onto the road after the opaque scene: dark, soft-edged strips blended
// over the ground, lifted a little against the depth test, fading with distance.
#pragma once
#include "front/gl.h"

#include <string>
#include <vector>

#include "front/gl_math.h"
#include "front/gl_program.h"
#include "front/skid_marks.h"

namespace tv::front {

class SkidMarkPass {
public:
    SkidMarkPass() = default;
    SkidMarkPass(const SkidMarkPass&) = delete;
    SkidMarkPass& operator=(const SkidMarkPass&) = delete;
    ~SkidMarkPass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Blends the marks into the bound framebuffer over its depth; leaves blending and depth
    /// writes off.
    void draw(const SkidMarks& marks, const Mat4& viewProj, Vec3 eye);
    int drawnLastFrame() const { return drawn_; }   ///< segments drawn

private:
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> data_;
    int drawn_ = 0;
};

} // namespace tv::front
