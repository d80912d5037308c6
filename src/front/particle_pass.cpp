/*
 * Draws particles as quads facing the camera, rebuilt on the CPU for each draw. init must succeed
 * first, as it makes the program, the vertex layout and the billow texture. draw sorts the
 * particles, writes six vertices for each into data_, uploads them together and then issues up to
 * two draw calls, alpha-blended smoke before additive flames.
 */
#include "front/particle_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "front/noise_texture.h"
#include "front/shaders.h"

namespace tv::front {

namespace {

// A tiling texture of soft billows (value noise over three octaves) that breaks a smoke puff's
// round outline and shading into lumps.
GLuint makeBillowTexture() {
    return makeNoiseTexture({.side = 64, .coarsestCells = 4, .finestCells = 16, .falloff = 0.5f,
                             .hashX = 73856093u, .hashY = 19349663u, .hashPeriod = 0u});
}

} // namespace

ParticlePass::~ParticlePass() {
    // A GL context must still be current when the pass is destroyed.
    glDeleteTextures(1, &billows_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool ParticlePass::init(std::string& error) {
    if (!program_.build("particles", kParticleVs, kParticleFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A vertex takes 48 bytes: position at 0, corner at 12, colour at 20, then ground, the smoke
    // flag and the seed from 36. draw writes its floats in this order, so the two must change
    // together.
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(36));
    billows_ = makeBillowTexture();
    glBindVertexArray(0);
    return true;
}

void ParticlePass::draw(const std::vector<Particle>& particles, const ViewPose& view, const Mat4& viewProj, Vec3 lightDir,
                        Color lightColour) {
    if (particles.empty()) return;
    Vec3 right = rotate(view.rotation, {1, 0, 0}), up = rotate(view.rotation, {0, 1, 0});
    Vec3 fwd = rotate(view.rotation, {0, 0, 1});
    std::vector<const Particle*> order;
    order.reserve(particles.size());
    for (auto& p : particles) order.push_back(&p);
    // Smoke far to near; the glowing flames after it (their order does not matter when added).
    std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        // This also leaves each kind in one unbroken run, which the two draw calls rely on.
        if (a->additive != b->additive) return !a->additive;
        return dot(a->position - view.position, fwd) > dot(b->position - view.position, fwd);
    });
    data_.clear();
    size_t firstAdditive = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        const Particle& p = *order[i];
        // Stays at order.size() until the first flame. With 5 smoke puffs and 3 flames it becomes
        // 5: vertices 0 to 29 are smoke, 30 to 47 flames.
        if (p.additive && firstAdditive == order.size()) firstAdditive = i;
        float h = 0.5f * p.size();
        Color c = p.colour();
        // Falling sparks are drawn as streaks along their flight, the rest as round billboards.
        Vec3 across = right * h, along = up * h;
        if (p.gravity > 0.0f) {
            // Only motion across the view stretches a spark; one flying straight at the eye stays
            // round.
            Vec3 v = p.velocity - fwd * dot(p.velocity, fwd);
            const float speed = length(v);
            // The threshold also keeps the division by speed away from zero.
            if (speed > 0.5f) {
                // Half the streak's length is h plus 0.035 of the speed: 0.05 at speed 4 gives
                // 0.19. Its half-width stays h.
                along = v * ((h + speed * 0.035f) / speed);
                across = normalized(cross(fwd, v)) * h;
            }
        }
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : corners) {
            Vec3 at = p.position + across * k[0] + along * k[1];
            data_.insert(data_.end(),
                                 {at.x, at.y, at.z, k[0], k[1], c.r, c.g, c.b, c.a, p.ground, p.additive ? 0.0f : 1.0f, p.seed});
        }
    }
    program_.use();
    glUniformMatrix4fv(program_.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
    const Vec3 toSun = lightDir * -1.0f;
    // The direction towards the light in the billboard's axes: right, up and towards the eye,
    // hence the minus on fwd.
    glUniform3f(program_.uniform("uLightLocal"), dot(toSun, right), dot(toSun, up), -dot(toSun, fwd));
    glUniform3f(program_.uniform("uLightColor"), lightColour.r, lightColour.g, lightColour.b);
    glUniform1i(program_.uniform("uBillows"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, billows_);
    // Unit 0 is made active again so that later texture binds do not land on unit 1.
    glActiveTexture(GL_TEXTURE0);
    const Color bg = view.background;
    glUniform3f(program_.uniform("uAmbient"), 0.42f + 0.3f * bg.r, 0.42f + 0.3f * bg.g, 0.44f + 0.3f * bg.b);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Without depth writes the overlapping quads cannot cut holes in one another. Writing must
    // come back on afterwards, because the mask also blocks depth clears.
    glDepthMask(GL_FALSE);
    if (firstAdditive > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(firstAdditive * 6));
    }
    if (firstAdditive < order.size()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstAdditive * 6),
                     static_cast<GLsizei>((order.size() - firstAdditive) * 6));
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace tv::front
