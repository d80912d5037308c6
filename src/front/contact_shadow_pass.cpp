/*
 * Darkens the ground under each car with one flat patch, laid in the car's own frame just above
 * its lowest point. init must succeed once before draw, which rebuilds the patches on the CPU each
 * frame and sends them in a single call. The vertices carry the place relative to the car's middle
 * and the footprint's half size, from which the fragment shader works out the darkness. The
 * scene's depth must already be in the bound framebuffer, since the patches are tested against it.
 */
#include "front/contact_shadow_pass.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

namespace {

const char* kContactVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aLocalHalf;   // metres from the car's middle (x, z), the footprint's half size
uniform mat4 uViewProj;
out vec4 vLocalHalf;
void main() {
    vLocalHalf = aLocalHalf;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The darkness follows the distance from the car's footprint, a rectangle with round corners:
// deepest under the car, gone half a metre beyond its sides.
const char* kContactFs = R"(#version 330 core
in vec4 vLocalHalf;
out vec4 fragColor;
void main() {
    vec2 e = abs(vLocalHalf.xy) - (vLocalHalf.zw - 0.35);
    float d = length(max(e, 0.0)) + min(max(e.x, e.y), 0.0) - 0.35;
    float a = 1.0 - smoothstep(-0.45, 0.5, d);
    fragColor = vec4(0.0, 0.0, 0.0, a * a * 0.62);
}
)";

constexpr float kLift = 0.02f;     // metres above the lowest point of the car (its tyres' contact)
// Matches the 0.5 at which the shader's fade ends. With hx = 0.9 the patch's side lies at lx =
// 1.4, where e.x = 0.85, d = 0.5 and the alpha is 0; a smaller margin would show a hard edge.
constexpr float kMargin = 0.5f;    // metres the patch reaches beyond the car's sides

} // namespace

ContactShadowPass::~ContactShadowPass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool ContactShadowPass::init(std::string& error) {
    if (!program_.build("contact shadow", kContactVs, kContactFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = 7 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    return true;
}

void ContactShadowPass::draw(const std::vector<CarView>& cars, const Mat4& viewProj) {
    drawn_ = 0;
    data_.clear();
    for (const CarView& car : cars) {
        const Vec3 lo = car.boundsMin, hi = car.boundsMax;
        // Written as a negation so that NaN bounds are skipped along with empty ones.
        if (!(hi.x > lo.x && hi.z > lo.z)) continue;
        // In the car's own frame, so that the patch turns and tilts with it on a slope.
        const float cx = 0.5f * (lo.x + hi.x), cz = 0.5f * (lo.z + hi.z);
        const float hx = 0.5f * (hi.x - lo.x), hz = 0.5f * (hi.z - lo.z);
        const float y = lo.y + kLift;
        const float sx[6] = {-1, 1, 1, -1, 1, -1}, sz[6] = {-1, -1, 1, -1, 1, 1};
        for (int i = 0; i < 6; ++i) {
            const float lx = sx[i] * (hx + kMargin), lz = sz[i] * (hz + kMargin);
            const Vec3 w = car.position + rotate(car.rotation, {cx + lx, y, cz + lz});
            data_.insert(data_.end(), {w.x, w.y, w.z, lx, lz, hx, hz});
        }
        ++drawn_;
    }
    if (drawn_ == 0) return;
    program_.use();
    glUniformMatrix4fv(program_.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(), GL_STREAM_DRAW);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The source colour counts for nothing: the ground keeps 1 - alpha of its own colour, at least
    // 0.38 of it.
    glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the patch towards the eye in depth, so that it does not flicker against the road it
    // nearly touches.
    glPolygonOffset(-1.0f, -2.0f);
    glDrawArrays(GL_TRIANGLES, 0, drawn_ * 6);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

} // namespace tv::front
