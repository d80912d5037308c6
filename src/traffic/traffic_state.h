// What the parts of the traffic simulation share: the lanes and their junctions, the AI cars,
// the player car as the traffic sees it, the frame count and the random numbers.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "traffic/ai_car.h"
#include "traffic/junctions.h"
#include "traffic/lane_path.h"

namespace tv::traffic {

/// The player's box when it has no collider of its own, metres.
inline constexpr float kPlayerHalfLength = 2.3f, kPlayerHalfWidth = 1.0f;
/// A car never closes in nearer than this on what is in front of it, metres.
inline constexpr float kHardGap = 0.3f;

/// Small, fast and the same on every machine (SplitMix64).
struct Rng {
    std::uint64_t state = 0;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); } ///< 0..1
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<std::uint64_t>(n)) : 0; }  ///< 0..n-1
};

/// The player car as the traffic sees it.
struct PlayerView {
    Vec3 position, direction{0, 0, 1}, velocity;   ///< metres; unit heading in the ground plane; m/s
    float halfLength = kPlayerHalfLength, halfWidth = kPlayerHalfWidth;   ///< its box, metres
};

/// The state every part of the simulation reads and the parts change in turn.
struct TrafficState {
    std::vector<LanePath> lanes;
    JunctionMap junctions;
    std::vector<AiCar> cars;     ///< oldest first (ids ascending)
    PlayerView player;
    long frame = 0;              ///< frames driven
    Rng rng;

    /// Open lanes: the link a car at the end will take, chosen now; -1 for none.
    int pickLink(const LanePath& lane) {
        return lane.closed() || lane.next.empty() ? -1 : rng.below(static_cast<int>(lane.next.size()));
    }
    const LanePath& laneOf(const AiCar& car) const { return lanes[static_cast<size_t>(car.lane)]; }
};

inline Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }   ///< dropped onto the ground plane
inline Vec3 rightOf(Vec3 d) { return {d.z, 0.0f, -d.x}; }   ///< the right of a ground-plane heading

/// Separation of two boxes in the ground plane (centre, unit heading, half sizes): positive
/// when apart (at least that far), negative when they overlap.
inline float boxGap(Vec3 ca, Vec3 da, float hla, float hwa, Vec3 cb, Vec3 db, float hlb, float hwb) {
    const Vec3 ra = rightOf(da), rb = rightOf(db), d = flat(cb - ca);
    float gap = -1e30f;
    for (const Vec3& axis : {da, ra, db, rb}) {
        const float pa = hla * std::fabs(dot(da, axis)) + hwa * std::fabs(dot(ra, axis));
        const float pb = hlb * std::fabs(dot(db, axis)) + hwb * std::fabs(dot(rb, axis));
        gap = std::max(gap, std::fabs(dot(d, axis)) - pa - pb);
    }
    return gap;
}

/// Where p lies seen from the car's lane: arc position relative to the car (from -back to
/// span) and the signed distance to the right of the lane centre. False when p is off that stretch.
inline bool lanePlace(const TrafficState& st, const AiCar& car, Vec3 p, float back, float span, float& rel,
                      float& side) {
    const LanePath& lane = st.laneOf(car);
    float lateral = 0.0f;
    if (!lane.projectAhead(car.s, car.seg, back, span, p, rel, lateral)) return false;
    int seg = car.seg;
    const Vec3 at = lane.pointAt(car.s + rel, seg);
    side = dot(flat(p - at), rightOf(lane.directionAt(car.s + rel, seg)));
    return true;
}

/// The player's middle is behind the car's tail: it can touch the car only from behind.
inline bool playerBehind(const PlayerView& player, const AiCar& car) {
    return dot(flat(player.position - car.position), car.direction) < -car.halfLength;
}

} // namespace tv::traffic
