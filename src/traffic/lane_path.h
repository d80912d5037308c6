// A traffic lane as the AI cars drive it: a polyline measured by arc length, with the
// lanes a car can carry on along when an open lane ends.
#pragma once
#include <vector>

#include "platform/math.h"

namespace tv::traffic {

/// Where a car that reaches the end of an open lane carries on.
struct LaneLink {
    int lane = 0;       ///< index of the lane taken
    float s = 0.0f;     ///< arc position on it where the car joins, metres
};

/// The closest place of a lane to a point.
struct LaneProjection {
    float s = 0.0f;         ///< arc position, metres
    float lateral = 0.0f;   ///< distance of the point from the lane centre, metres
};

/// A lane polyline measured by arc length. Closed lanes repeat their first point at the end.
class LanePath {
public:
    /// Builds from lane points; fewer than two distinct points give an empty path.
    LanePath(const std::vector<Vec3>& points, bool closed, float speedKmh);

    bool empty() const { return length_ <= 0.0f; }
    bool closed() const { return closed_; }
    float length() const { return length_; }                  ///< metres
    float speed() const { return speed_; }                    ///< speed limit, m/s
    int segmentCount() const { return static_cast<int>(points_.size()) - 1; }
    Vec3 point(int i) const { return points_[static_cast<size_t>(i)]; }   ///< vertex i (0..segmentCount)
    float arcAt(int i) const { return arc_[static_cast<size_t>(i)]; }      ///< arc length at vertex i
    Vec3 boundsMin() const { return lo_; }
    Vec3 boundsMax() const { return hi_; }

    /// s brought into 0..length (closed lanes wrap, open lanes clamp).
    float wrap(float s) const;
    /// Segment that holds arc position s (already wrapped); hint is the last answer.
    int segmentAt(float s, int hint = 0) const;
    /// Point at arc position s; seg is the segment hint, updated.
    Vec3 pointAt(float s, int& seg) const;
    /// Unit direction of travel at s, smoothed over a chord of +-halfChord metres.
    Vec3 directionAt(float s, int seg, float halfChord = 2.5f) const;
    /// Arc distance driven from a to b: forward, wrapping round a closed lane (0..length);
    /// on an open lane b - a (negative when b is behind).
    float ahead(float a, float b) const;
    /// The closest place of the whole lane to p.
    LaneProjection project(Vec3 p) const;
    /// The closest place to p on the stretch from s - back to s + span ahead of s (seg hint);
    /// rel is that place's arc position relative to s. False when the stretch is empty.
    bool projectAhead(float s, int seg, float back, float span, Vec3 p, float& rel, float& lateral) const;

    std::vector<LaneLink> next;   ///< open lanes: where a car at the end carries on

private:
    std::vector<Vec3> points_;
    std::vector<float> arc_;
    bool closed_ = true;
    float length_ = 0.0f;
    float speed_ = 0.0f;
    Vec3 lo_, hi_;
};

/// Distance from p to segment a-b and the segment parameter (0..1) of the closest point.
float distanceToSegment(Vec3 p, Vec3 a, Vec3 b, float& t);
/// Distance in the ground plane (x, z).
float flatDistance(Vec3 a, Vec3 b);

/// Fills `next` of every open lane: lanes passing within joinRadius of its end, heading
/// no more than a right angle away (a car never turns back), joined at the closest place.
void linkLanes(std::vector<LanePath>& lanes, float joinRadius);

} // namespace tv::traffic
