/*
 * Keeps one pool of particles for tyre smoke, exhaust flames, sparks and crash dust, and drives
 * the skid marks. update() first moves and ages what exists, then removes what has expired, then
 * emits for each car, so a new particle is first moved in the following frame. crash() adds its
 * burst directly to the same pool. Both set limit_ from the quality level before adding anything.
 * Emission rates are per second, and the fraction left over is carried per car in emitters_.
 */
#include "front/effects.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

// The square root makes a particle change size quickly at first and slowly later: after a quarter
// of its life it is already halfway to endSize. life must be above zero.
float Particle::size() const {
    float t = std::clamp(age / life, 0.0f, 1.0f);
    return startSize + (endSize - startSize) * std::sqrt(t);
}

Color Particle::colour() const {
    float t = std::clamp(age / life, 0.0f, 1.0f);
    Color c{startColour.r + (endColour.r - startColour.r) * t, startColour.g + (endColour.g - startColour.g) * t,
            startColour.b + (endColour.b - startColour.b) * t, startColour.a + (endColour.a - startColour.a) * t};
    // Alpha reaches its full course after an eighth of the life; a particle of age zero is fully
    // transparent.
    c.a *= std::min(1.0f, t * 8.0f);   // a soft start
    return c;
}

// A xorshift generator: the state must never be zero, since zero would only produce zero. The low
// 24 bits divided by 2^24 fit a float exactly, so the result stays below 1.
float Effects::random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void Effects::emit(float& carry, float rate, float dt, auto&& make) {
    // At 28 a second and 60 frames a second carry grows by about 0.47 a frame: the third frame
    // reaches 1.4, emits one and keeps 0.4.
    carry += rate * dt;
    while (carry >= 1.0f) {
        carry -= 1.0f;
        // A full pool still uses up the carry, so no burst of saved-up particles follows once
        // there is room.
        if (particles_.size() >= limit_) continue;
        particles_.push_back(make());
    }
}

size_t Effects::particleLimit(int qualityLevel) { return qualityLevel <= 0 ? 500 : qualityLevel == 1 ? 1000 : kMaxParticles; }

void Effects::crash(Vec3 point, float strength, int qualityLevel) {
    limit_ = particleLimit(qualityLevel);
    strength = std::clamp(strength, 0.0f, 1.0f);
    // Even the weakest knock gives 40% of the sparks. At the highest level a strength of 0.5 gives
    // 64 * 0.7 = 44.8, cut to 44.
    const int sparks = static_cast<int>((qualityLevel <= 0 ? 28.0f : qualityLevel == 1 ? 44.0f : 64.0f) * (0.4f + 0.6f * strength));
    // The road height is not looked up but taken as 0.6 m below the point of impact; sparks bounce
    // there and dust stays above it.
    const float ground = point.y - 0.6f;
    for (int i = 0; i < sparks && particles_.size() < limit_; ++i) {
        Particle p;
        p.position = point + Vec3{(random() - 0.5f) * 0.3f, (random() - 0.5f) * 0.2f, (random() - 0.5f) * 0.3f};
        const float speed = 3.0f + random() * 7.0f * (0.5f + strength);
        // The upward part is at least 0.35 before normalizing, so every spark starts by rising.
        Vec3 dir = normalized({random() - 0.5f, 0.35f + random() * 0.8f, random() - 0.5f});
        p.velocity = dir * speed;
        p.life = 0.35f + random() * 0.5f;
        p.startSize = 0.12f + random() * 0.08f;
        p.endSize = 0.05f;
        p.startColour = {1.0f, 0.92f, 0.6f, 1.0f};
        p.endColour = {1.0f, 0.35f, 0.05f, 0.0f};
        p.additive = true;
        p.gravity = 9.81f;
        p.bounce = 0.35f;
        p.ground = ground;
        particles_.push_back(p);
    }
    // Dust and paint knocked loose: a few grey puffs that hang a moment.
    const int puffs = 3 + static_cast<int>(5.0f * strength);
    for (int i = 0; i < puffs && particles_.size() < limit_; ++i) {
        Particle p;
        p.position = point + Vec3{(random() - 0.5f) * 0.6f, (random() - 0.5f) * 0.3f, (random() - 0.5f) * 0.6f};
        p.velocity = {(random() - 0.5f) * 2.0f, 0.4f + random() * 0.8f, (random() - 0.5f) * 2.0f};
        p.life = 0.9f + random() * 0.6f;
        p.startSize = 0.5f;
        p.endSize = 1.6f + random();
        float shade = 0.55f + 0.15f * random();
        p.startColour = {shade, shade * 0.97f, shade * 0.92f, 0.35f};
        p.endColour = {shade, shade * 0.97f, shade * 0.92f, 0.0f};
        p.ground = ground;
        particles_.push_back(p);
    }
}

void Effects::update(const SceneSnapshot& scene, float dt, int qualityLevel) {
    // A paused game also leaves the skid marks and the carried fractions untouched.
    if (dt <= 0.0f) return;
    limit_ = particleLimit(qualityLevel);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= p.gravity * dt;
        p.position = p.position + p.velocity * dt;
        // Gravity is what tells sparks from the rest: smoke, dust and flames have none and go on
        // to the drag below.
        if (p.gravity > 0.0f) {
            // Sparks skip off the road.
            if (p.position.y < p.ground) {
                p.position.y = p.ground;
                // The fall is turned round and weakened: a spark landing at 4 m/s leaves at 1.4
                // m/s and keeps 70% of its sideways speed.
                p.velocity = Vec3{p.velocity.x * 0.7f, -p.velocity.y * p.bounce, p.velocity.z * 0.7f};
            }
            continue;
        }
        // A billboard half under the road would show a straight lower edge.
        p.position.y = std::max(p.position.y, p.ground + 0.4f * p.size());
        // Air drag that does not depend on the frame rate: about 22% of the speed is left after a
        // second.
        p.velocity = p.velocity * std::exp(-1.5f * dt);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

    // The low level pays least for smoke: fewer and smaller puffs (each is shaded over much of the screen).
    const float smokeRate = qualityLevel <= 0 ? 9.0f : qualityLevel == 1 ? 20.0f : 28.0f;
    const float smokeScale = qualityLevel <= 0 ? 0.8f : 1.0f;
    // Built anew each frame from the cars present, so an entry for a car that has left the scene
    // is not kept.
    std::map<const VehicleController*, std::array<float, 4>> seen;
    for (const CarView& c : scene.cars) {
        // Slots 0 and 1 carry the rear wheels, 2 and 3 the exhausts. A car seen for the first time
        // starts from zero, and an idle one keeps its fractions.
        auto& carry = seen[c.car] = emitters_.count(c.car) ? emitters_[c.car] : std::array<float, 4>{};
        if (c.car->isDrifting() || c.car->smokePreview) {
            Color tint = c.car->wheelSmokeColour;
            // The standing preview spins its rear tyres: the smoke is thrown out behind the car
            // and rolls away low instead of piling up over the wheels.
            const Vec3 thrown = c.car->smokePreview && !c.car->isDrifting() ? rotate(c.rotation, {0, 0, -1}) * 3.2f : Vec3{};
            for (size_t w = 0; w < 2; ++w) {
                Vec3 at = c.rearContacts[w];
                // The lambda captures by reference, which works because emit() calls it before
                // returning.
                emit(carry[w], smokeRate, dt, [&] {
                    Particle p;
                    p.position = at + Vec3{(random() - 0.5f) * 0.3f, 0.15f, (random() - 0.5f) * 0.3f};
                    p.ground = at.y;
                    p.velocity = thrown * (0.7f + 0.6f * random()) +
                                 Vec3{(random() - 0.5f) * 1.2f, 0.35f + random() * 0.6f, (random() - 0.5f) * 1.2f};
                    const bool preview = c.car->smokePreview && !c.car->isDrifting();
                    p.life = preview ? 1.2f + random() * 0.6f : 1.6f + random() * 0.8f;
                    p.startSize = 0.45f + random() * 0.2f;
                    p.endSize = (preview ? 1.2f + random() * 0.5f : 1.8f + random() * 0.7f) * smokeScale;
                    p.seed = random();
                    float shade = 0.82f + 0.18f * random();   // puffs differ a little in brightness
                    p.startColour = {tint.r * shade, tint.g * shade, tint.b * shade, 0.42f * tint.a};
                    p.endColour = {tint.r * shade, tint.g * shade, tint.b * shade, 0.0f};
                    return p;
                });
            }
        }
        if (c.car->exhaustFlamePreview) {
            Vec3 back = rotate(c.rotation, {0, 0, -1});
            // Only two slots are left for exhausts, so a third pipe shows no flame.
            for (size_t e = 0; e < c.exhausts.size() && e < 2; ++e) {
                Vec3 at = c.exhausts[e];
                // The rate is the same at each quality level. With lives of 0.08 to 0.18 s, about
                // eight licks are alive per pipe.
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
    skidMarks_.update(scene, dt, qualityLevel);
}

} // namespace tv::front
