#include "front/effects.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

float Particle::size() const {
    float t = std::clamp(age / life, 0.0f, 1.0f);
    return startSize + (endSize - startSize) * std::sqrt(t);
}

Color Particle::colour() const {
    float t = std::clamp(age / life, 0.0f, 1.0f);
    Color c{startColour.r + (endColour.r - startColour.r) * t, startColour.g + (endColour.g - startColour.g) * t,
            startColour.b + (endColour.b - startColour.b) * t, startColour.a + (endColour.a - startColour.a) * t};
    c.a *= std::min(1.0f, t * 8.0f);   // a soft start
    return c;
}

float Effects::random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void Effects::emit(float& carry, float rate, float dt, auto&& make) {
    carry += rate * dt;
    while (carry >= 1.0f) {
        carry -= 1.0f;
        if (particles_.size() >= kMaxParticles) continue;
        particles_.push_back(make());
    }
}

void Effects::update(const SceneSnapshot& scene, float dt, int qualityLevel) {
    if (dt <= 0.0f) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.position = p.position + p.velocity * dt;
        // A billboard half under the road would show a straight lower edge.
        p.position.y = std::max(p.position.y, p.ground + 0.4f * p.size());
        p.velocity = p.velocity * std::exp(-1.5f * dt);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

    const float smokeRate = qualityLevel <= 0 ? 14.0f : qualityLevel == 1 ? 22.0f : 32.0f;
    std::map<const VehicleController*, std::array<float, 4>> seen;
    for (const CarView& c : scene.cars) {
        auto& carry = seen[c.car] = emitters_.count(c.car) ? emitters_[c.car] : std::array<float, 4>{};
        if (c.car->isDrifting() || c.car->smokePreview) {
            Color tint = c.car->wheelSmokeColour;
            for (size_t w = 0; w < 2; ++w) {
                Vec3 at = c.rearContacts[w];
                emit(carry[w], smokeRate, dt, [&] {
                    Particle p;
                    p.position = at + Vec3{(random() - 0.5f) * 0.3f, 0.15f, (random() - 0.5f) * 0.3f};
                    p.ground = at.y;
                    p.velocity = {(random() - 0.5f) * 1.2f, 0.5f + random() * 0.7f, (random() - 0.5f) * 1.2f};
                    p.life = 1.6f + random() * 0.8f;
                    p.startSize = 0.5f + random() * 0.2f;
                    p.endSize = 1.8f + random() * 0.7f;
                    float shade = 0.82f + 0.18f * random();   // puffs differ a little in brightness
                    p.startColour = {tint.r * shade, tint.g * shade, tint.b * shade, 0.32f * tint.a};
                    p.endColour = {tint.r * shade, tint.g * shade, tint.b * shade, 0.0f};
                    return p;
                });
            }
        }
        if (c.car->exhaustFlamePreview) {
            Vec3 back = rotate(c.rotation, {0, 0, -1});
            for (size_t e = 0; e < c.exhausts.size() && e < 2; ++e) {
                Vec3 at = c.exhausts[e];
                emit(carry[2 + e], 60.0f, dt, [&] {
                    Particle p;
                    p.position = at;
                    p.velocity = back * (2.5f + random() * 2.0f) + Vec3{(random() - 0.5f) * 0.4f, random() * 0.3f, 0};
                    p.life = 0.08f + random() * 0.1f;
                    p.startSize = 0.28f + random() * 0.1f;
                    p.endSize = 0.06f;
                    p.startColour = {1.0f, 0.9f, 0.55f, 0.95f};
                    p.endColour = {1.0f, 0.3f, 0.05f, 0.0f};
                    p.additive = true;
                    return p;
                });
            }
        }
    }
    emitters_ = std::move(seen);
}

} // namespace tv::front
