// Wheel smoke and exhaust flames: particles that the cars of the scene emit.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "front/scene_gather.h"
#include "front/skid_marks.h"

namespace tv::front {

/// One puff of smoke or lick of flame, in world space.
struct Particle {
    Vec3 position, velocity;
    float age = 0.0f, life = 1.0f;       ///< seconds
    float startSize = 0.5f, endSize = 2.0f; ///< metres across
    Color startColour{1, 1, 1, 1}, endColour{1, 1, 1, 0};
    bool additive = false;               ///< flames glow (added), smoke covers (blended)
    float ground = -1e9f;                ///< the road's height where it started: a puff stays above it
    float gravity = 0.0f;                ///< m/s^2 downwards (sparks fall, smoke floats)
    float bounce = 0.0f;                 ///< share of the speed kept when it hits the road
    float seed = 0.0f;                   ///< 0..1, which lumps of the billow texture it shows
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
    /// A hard knock at a world point: a spray of sparks and a puff of dust; strength 0..1.
    void crash(Vec3 point, float strength, int qualityLevel);
    /// Particles alive at most at a quality level.
    static size_t particleLimit(int qualityLevel);
    const SkidMarks& skidMarks() const { return skidMarks_; }
    void clear() { particles_.clear(); emitters_.clear(); skidMarks_.clear(); }
    static constexpr size_t kMaxParticles = 1600;

private:
    float random();                      // 0..1, from a fixed seed
    void emit(float& carry, float rate, float dt, auto&& make);
    size_t limit_ = kMaxParticles;
    std::vector<Particle> particles_;
    SkidMarks skidMarks_;
    std::map<const VehicleController*, std::array<float, 4>> emitters_;  // fractional emissions carried
    std::uint32_t seed_ = 0x2545F491u;
};

} // namespace tv::front
