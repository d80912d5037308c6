// Wheel smoke and exhaust flames: particles that the cars of the scene emit.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "front/scene_gather.h"

namespace tv::front {

/// One puff of smoke or lick of flame, in world space.
struct Particle {
    Vec3 position, velocity;
    float age = 0.0f, life = 1.0f;       ///< seconds
    float startSize = 0.5f, endSize = 2.0f; ///< metres across
    Color startColour{1, 1, 1, 1}, endColour{1, 1, 1, 0};
    bool additive = false;               ///< flames glow (added), smoke covers (blended)
    float ground = -1e9f;                ///< the road's height where it started: a puff stays above it
    float size() const;                  ///< now
    Color colour() const;                ///< now, alpha included
};

/// Emits and moves the particles of every car each frame.
class Effects {
public:
    /// Cars smoke from their rear tyres while drifting or in the smoke preview, and show
    /// exhaust flames in the flame preview. dt in seconds (scaled; 0 freezes the effects).
    void update(const SceneSnapshot& scene, float dt, int qualityLevel);
    const std::vector<Particle>& particles() const { return particles_; }
    void clear() { particles_.clear(); emitters_.clear(); }
    static constexpr size_t kMaxParticles = 1600;

private:
    float random();                      // 0..1, from a fixed seed
    void emit(float& carry, float rate, float dt, auto&& make);
    std::vector<Particle> particles_;
    std::map<const VehicleController*, std::array<float, 4>> emitters_;  // fractional emissions carried
    std::uint32_t seed_ = 0x2545F491u;
};

} // namespace tv::front
