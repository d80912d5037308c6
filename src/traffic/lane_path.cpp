/*
 * Measures a lane by metres driven along its polyline, turns such an arc position into a point or
 * heading, and turns a point back into an arc position. The constructor cleans the points and
 * fills the running lengths and bounds that the queries read. Linking comes last: it needs the
 * full set of lanes, and the links it stores are indices into that vector, so reordering the lanes
 * afterwards would break them.
 */
#include "traffic/lane_path.h"

#include <algorithm>
#include <cmath>

namespace tv::traffic {

// Clamping t makes a point past either end measure to that end: for a = (0,0,0), b = (10,0,0), p =
// (12,0,3), t goes from 1.2 to 1 and the distance is about 3.6.
float distanceToSegment(Vec3 p, Vec3 a, Vec3 b, float& t) {
    const Vec3 ab = b - a;
    const float len2 = dot(ab, ab);
    t = len2 > 0.0f ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return length(p - (a + ab * t));
}

float flatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

LanePath::LanePath(const std::vector<Vec3>& points, bool closed, float speedKmh)
    : closed_(closed), speed_(std::max(0.0f, speedKmh) / 3.6f) {
    // Repeated points would make zero-length segments; drop them.
    for (const Vec3& p : points)
        if (points_.empty() || distance(points_.back(), p) > 1e-3f) points_.push_back(p);
    // A loop given with its first point repeated loses the repeat, since the closing point is
    // added again below and would make a zero-length segment.
    if (closed_ && points_.size() > 2 && distance(points_.back(), points_.front()) <= 1e-3f) points_.pop_back();
    if (points_.size() < 2) {
        points_.clear();
        return;
    }
    if (closed_) points_.push_back(points_.front());
    arc_.resize(points_.size());
    arc_[0] = 0.0f;
    lo_ = hi_ = points_[0];
    for (size_t i = 1; i < points_.size(); ++i) {
        arc_[i] = arc_[i - 1] + distance(points_[i - 1], points_[i]);
        const Vec3 p = points_[i];
        lo_ = {std::min(lo_.x, p.x), std::min(lo_.y, p.y), std::min(lo_.z, p.z)};
        hi_ = {std::max(hi_.x, p.x), std::max(hi_.y, p.y), std::max(hi_.z, p.z)};
    }
    length_ = arc_.back();
}

float LanePath::wrap(float s) const {
    if (length_ <= 0.0f) return 0.0f;
    if (!closed_) return std::clamp(s, 0.0f, length_);
    s = std::fmod(s, length_);
    if (s < 0.0f) s += length_;
    // A tiny negative s plus length_ can round up to length_ itself, which on a loop is the start.
    return s >= length_ ? 0.0f : s;
}

int LanePath::segmentAt(float s, int hint) const {
    const int n = segmentCount();
    if (n <= 0) return 0;
    hint = std::clamp(hint, 0, n - 1);
    // Cars move a little each frame: the hint or its next few segments hold s nearly always.
    for (int k = 0; k < 3; ++k) {
        const int i = (hint + k) % n;
        if (s >= arc_[static_cast<size_t>(i)] && s <= arc_[static_cast<size_t>(i) + 1]) return i;
    }
    // Finds the first vertex past s; the segment starts one before it. With arcs 0, 10, 30, s = 12
    // gives segment 1, and s = 30 gives 2, clamped to 1.
    auto it = std::upper_bound(arc_.begin(), arc_.end(), s);
    const int i = static_cast<int>(it - arc_.begin()) - 1;
    return std::clamp(i, 0, n - 1);
}

Vec3 LanePath::pointAt(float s, int& seg) const {
    if (points_.empty()) return {};
    s = wrap(s);
    seg = segmentAt(s, seg);
    const size_t i = static_cast<size_t>(seg);
    const float len = arc_[i + 1] - arc_[i];
    const float t = len > 0.0f ? (s - arc_[i]) / len : 0.0f;
    return points_[i] + (points_[i + 1] - points_[i]) * t;
}

Vec3 LanePath::directionAt(float s, int seg, float halfChord) const {
    if (points_.empty()) return {0, 0, 1};
    float a = s - halfChord, b = s + halfChord;
    if (!closed_) {
        a = std::max(a, 0.0f);
        b = std::min(b, length_);
    }
    int sa = seg, sb = seg;
    Vec3 d = pointAt(b, sb) - pointAt(a, sa);
    // The chord's ends can coincide, as on a loop exactly as long as the chord; the segment's own
    // direction then stands in.
    if (tv::length(d) < 1e-4f) {
        const size_t i = static_cast<size_t>(segmentAt(wrap(s), seg));
        d = points_[i + 1] - points_[i];
    }
    return normalized(d);
}

// Adds at most one length, so both positions must already be wrapped: on a 100 m loop, from 90 to
// 10 is -80 + 100 = 20.
float LanePath::ahead(float a, float b) const {
    float d = b - a;
    if (closed_ && d < 0.0f) d += length_;
    return d;
}

LaneProjection LanePath::project(Vec3 p) const {
    LaneProjection best{0.0f, 1e30f};
    for (int i = 0; i < segmentCount(); ++i) {
        float t = 0.0f;
        const float d = distanceToSegment(p, points_[static_cast<size_t>(i)], points_[static_cast<size_t>(i) + 1], t);
        if (d < best.lateral) {
            const size_t k = static_cast<size_t>(i);
            best = {arc_[k] + (arc_[k + 1] - arc_[k]) * t, d};
        }
    }
    if (closed_ && best.s >= length_) best.s = 0.0f;
    return best;
}

// Walks the segments from s - back onward, keeping positions relative to s so that a seam causes
// no jump. On a 100 m loop with s = 3 and back = 5, the walk begins at 98; if that segment starts
// at 90, start is -13.
bool LanePath::projectAhead(float s, int seg, float back, float span, Vec3 p, float& rel, float& lateral) const {
    const int n = segmentCount();
    if (n <= 0) return false;
    float from = s - back;
    if (!closed_) from = std::max(from, 0.0f);
    const float fromW = wrap(from);
    int i = segmentAt(fromW, seg);
    // Relative arc position (to s) of the current segment's first vertex.
    float start = arc_[static_cast<size_t>(i)] - fromW + (from - s);
    bool found = false;
    lateral = 1e30f;
    // One step more than n lets a full round of a loop end in the segment it began in.
    for (int walked = 0; walked <= n; ++walked) {
        const size_t k = static_cast<size_t>(i);
        const float len = arc_[k + 1] - arc_[k];
        float t = 0.0f;
        const float d = distanceToSegment(p, points_[k], points_[k + 1], t);
        const float r = start + len * t;
        if (d < lateral && r >= from - s - 1e-3f && r <= span) {
            lateral = d;
            rel = r;
            found = true;
        }
        start += len;
        if (start > span) break;
        ++i;
        if (i >= n) {
            if (!closed_) break;
            i = 0;
        }
    }
    return found;
}

void linkLanes(std::vector<LanePath>& lanes, float joinRadius) {
    for (size_t a = 0; a < lanes.size(); ++a) {
        LanePath& lane = lanes[a];
        lane.next.clear();
        if (lane.empty() || lane.closed()) continue;
        const Vec3 end = lane.point(lane.segmentCount());
        const Vec3 dir = lane.directionAt(lane.length() - 0.01f, lane.segmentCount() - 1);
        for (size_t b = 0; b < lanes.size(); ++b) {
            const LanePath& other = lanes[b];
            if (b == a || other.empty()) continue;
            // A cheap test in the ground plane spares the full projection; height counts only in
            // the lateral distance below.
            if (end.x < other.boundsMin().x - joinRadius || end.x > other.boundsMax().x + joinRadius ||
                end.z < other.boundsMin().z - joinRadius || end.z > other.boundsMax().z + joinRadius)
                continue;
            const LaneProjection pr = other.project(end);
            if (pr.lateral > joinRadius) continue;
            // An open lane joined near its own end would only hand the car straight on again.
            if (!other.closed() && pr.s > other.length() - 10.0f) continue;
            const Vec3 dirOther = other.directionAt(pr.s, other.segmentAt(pr.s));
            // Both directions are unit vectors, so -0.2 admits headings up to about 102 degrees
            // apart.
            if (dot(dir, dirOther) < -0.2f) continue;
            lane.next.push_back({static_cast<int>(b), pr.s});
        }
    }
}

} // namespace tv::traffic
