/*
 * Turns skid segments into dark, see-through strips over the ground already in the framebuffer.
 * init builds the program and records the vertex layout, and has to succeed before draw. Each draw
 * rebuilds the vertex list on the CPU, dropping segments too faint to see, then uploads it whole
 * and blends it in one call. With nothing left to show it returns before touching GL state.
 */
#include "front/skid_mark_pass.h"

#include <cmath>

namespace tv::front {

namespace {

const char* kSkidVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aAcrossAlpha;
uniform mat4 uViewProj;
out vec2 vAcrossAlpha;
void main() {
    vAcrossAlpha = aAcrossAlpha;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Rubber is nearly black; the print's edges are softer than its middle.
const char* kSkidFs = R"(#version 330 core
in vec2 vAcrossAlpha;
out vec4 fragColor;
void main() {
    float u = vAcrossAlpha.x;
    float edge = 1.0 - u * u;
    fragColor = vec4(0.04, 0.04, 0.045, vAcrossAlpha.y * edge * 0.72);
}
)";

constexpr float kLift = 0.015f;          // metres above the contact point
constexpr float kFullUntil = 70.0f;      // metres from the eye where the fading with distance starts
constexpr float kGoneAt = 120.0f;

} // namespace

SkidMarkPass::~SkidMarkPass() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool SkidMarkPass::init(std::string& error) {
    if (!program_.build("skid marks", kSkidVs, kSkidFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = 5 * sizeof(float);
    glEnableVertexAttribArray(0);
    // The attribute keeps the buffer bound at this moment, so vbo_ must be bound first. A vertex
    // is five floats: position, then across and alpha from byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    return true;
}

void SkidMarkPass::draw(const SkidMarks& marks, const Mat4& viewProj, Vec3 eye) {
    drawn_ = 0;
    data_.clear();
    for (const SkidSegment& s : marks.segments()) {
        float alpha = marks.opacity(s);
        const float far = distance(eye, s.a);
        // Distance is taken from end a alone. At 95 m the factor is 1 - 25/50 = 0.5; from 120 m it
        // is 0 and the segment is skipped below.
        if (far > kFullUntil) alpha *= std::max(0.0f, 1.0f - (far - kFullUntil) / (kGoneAt - kFullUntil));
        if (alpha <= 0.01f) continue;
        const Vec3 up{0, kLift, 0};
        const Vec3 a0 = s.a - s.sideA + up, a1 = s.a + s.sideA + up, b0 = s.b - s.sideB + up, b1 = s.b + s.sideB + up;
        const Vec3 corners[6] = {a0, a1, b1, a0, b1, b0};
        // The shader fades by 1 - u * u, so -1 and 1 make the long edges fully transparent.
        const float across[6] = {-1, 1, 1, -1, 1, -1};
        for (int i = 0; i < 6; ++i)
            data_.insert(data_.end(), {corners[i].x, corners[i].y, corners[i].z, across[i], alpha});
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
    // Strips still test against the scene's depth but write none, so overlapping ones blend
    // instead of hiding each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the strips towards the eye, which with kLift keeps them from
    // flickering against the road.
    glPolygonOffset(-1.0f, -2.0f);
    glDrawArrays(GL_TRIANGLES, 0, drawn_ * 6);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

} // namespace tv::front
