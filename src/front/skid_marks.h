// Rubber the sliding rear tyres leave on the road: strips laid segment by segment behind each
// wheel while its car drifts, fading with age, kept in a ring buffer whose size follows the
// quality level (the oldest segment gives way to the newest).
#pragma once
#include <array>
#include <map>
#include <vector>

#include "front/scene_gather.h"

namespace tv::front {

/// One piece of a tyre's trail: a flat strip from a to b on the road.
struct SkidSegment {
    Vec3 a, b;                 ///< the tyre's contact points at the two ends, world
    Vec3 sideA, sideB;         ///< half the strip's width across at each end, world
    float bornAt = 0.0f;       ///< effect time it was laid, seconds
    float strength = 1.0f;     ///< 0..1, how dark (harder slides leave darker rubber)
};

class SkidMarks {
public:
    /// Lays new segments behind the rear tyres of the drifting cars; dt in seconds (scaled; 0
    /// lays nothing and ages nothing).
    void update(const SceneSnapshot& scene, float dt, int qualityLevel);
    void clear();
    /// Segments in the ring (unordered); a segment's darkness now is opacity(segment).
    const std::vector<SkidSegment>& segments() const { return ring_; }
    float opacity(const SkidSegment& s) const;   ///< 0..1, faded with age
    float time() const { return time_; }          ///< effect time, seconds
    /// Segments the ring holds at a quality level.
    static size_t capacity(int qualityLevel);
    static constexpr float kFadeSeconds = 24.0f;  ///< a mark's life from laid to gone
    static constexpr float kStep = 0.35f;         ///< metres a tyre travels between segment ends
    static constexpr float kHalfWidth = 0.11f;    ///< half a tyre's print, metres

private:
    void push(const SkidSegment& s, size_t limit);
    struct Trail {
        Vec3 last, lastSide;
        bool open = false;
    };
    std::map<const VehicleController*, std::array<Trail, 2>> trails_;
    std::vector<SkidSegment> ring_;
    size_t next_ = 0;          // where the next segment goes once the ring is full
    float time_ = 0.0f;
};

} // namespace tv::front
