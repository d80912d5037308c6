// Draws the effects' particles after the scene: smoke as lit, billowing soft balls blended far
// to near, flames and sparks glowing over it; falling sparks as streaks along their flight.
#pragma once
#include "front/gl.h"

#include <string>
#include <vector>

#include "front/camera_rig.h"
#include "front/effects.h"
#include "front/gl_math.h"
#include "front/gl_program.h"

namespace tv::front {

class ParticlePass {
public:
    ParticlePass() = default;
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;
    ~ParticlePass();
    bool init(std::string& error);   ///< needs a current GL context
    /// Blends the particles into the bound framebuffer over its depth (lightDir: the sun's
    /// direction of travel); leaves blending off, depth writes on and texture unit 0 active.
    void draw(const std::vector<Particle>& particles, const ViewPose& view, const Mat4& viewProj, Vec3 lightDir,
              Color lightColour);

private:
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0, billows_ = 0;
    std::vector<float> data_;
};

} // namespace tv::front
