// Small scenes for the traffic tests: lanes, a "Player" car object with the spawner on a
// child, and readers of the AI cars the spawner keeps.
#pragma once
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/traffic.h"

namespace traffic_test {

using namespace tv;

constexpr float kPi = 3.14159265f;

/// A lane round a circle in the ground plane, n points, counter-clockwise seen from above
/// when ccw (x towards z), else the other way.
inline std::vector<Vec3> circle(Vec3 centre, float radius, int n = 72, bool ccw = true) {
    std::vector<Vec3> pts;
    for (int i = 0; i < n; ++i) {
        const float a = (ccw ? 1.0f : -1.0f) * 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({centre.x + radius * std::cos(a), centre.y, centre.z + radius * std::sin(a)});
    }
    return pts;
}

struct LaneSpec {
    std::vector<Vec3> points;
    bool closed = true;
    float speedKmh = 50.0f;
};

/// An engine with one scene: the lanes, and the player car at a position and heading with
/// the spawner on its child "Traffic".
struct TrafficScene {
    Engine engine{quiet()};
    Object* player = nullptr;
    TrafficSpawner* spawner = nullptr;

    static EngineOptions quiet() {
        EngineOptions o;
        o.echoLog = false;
        return o;
    }

    TrafficScene(std::vector<LaneSpec> lanes, Vec3 playerAt, Vec3 playerFacing,
                 const std::function<void(TrafficSpawner&)>& configure = {}) {
        engine.registerScene("T", [&] {
            Object& group = createObject("Lanes");
            int i = 0;
            for (const LaneSpec& l : lanes) {
                auto& lane = createObject("Lane" + std::to_string(i++), &group).addComponent<TrafficLane>();
                lane.points = l.points;
                lane.closed = l.closed;
                lane.speedLimitKmh = l.speedKmh;
            }
            player = &createObject("PlayerCar");
            player->setTag("Player");
            player->local().position = playerAt;
            player->local().rotation = lookRotation(playerFacing);
            Object& holder = createObject("Traffic", player);
            spawner = &holder.addComponent<TrafficSpawner>();
            if (configure) configure(*spawner);
        });
        engine.loadSceneNow("T");
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame();
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s * 30.0f))); }

    /// The AI cars now in the scene, by name.
    std::map<std::string, Object*> cars() const {
        std::map<std::string, Object*> out;
        for (Object* o : findAllWithTag("Traffic")) out[o->name()] = o;
        return out;
    }
    std::map<std::string, Vec3> positions() const {
        std::map<std::string, Vec3> out;
        for (auto& [name, o] : cars()) out[name] = o->position();
        return out;
    }
};

/// Ground-plane distance.
inline float flatDist(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// Distance from p to a polyline (closed adds the last-to-first segment) and the direction
/// of the closest segment.
inline float distanceToLane(const LaneSpec& lane, Vec3 p, Vec3* dir = nullptr) {
    float best = 1e30f;
    const size_t n = lane.points.size();
    const size_t segs = lane.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const Vec3 a = lane.points[i], b = lane.points[(i + 1) % n];
        const Vec3 ab = b - a;
        float t = dot(p - a, ab) / dot(ab, ab);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float d = length(p - (a + ab * t));
        if (d < best) {
            best = d;
            if (dir) *dir = normalized(ab);
        }
    }
    return best;
}

/// A car's box in the ground plane.
struct Body {
    Vec3 centre, forward;
    float halfLength, halfWidth;
};

inline Vec3 flatForward(const Object& o) { return normalized(Vec3{o.forward().x, 0, o.forward().z}); }

// Overlap depth of two boxes in the ground plane (positive: they overlap by that much).
inline float overlap(const Body& a, const Body& b) {
    const Vec3 ra{a.forward.z, 0, -a.forward.x}, rb{b.forward.z, 0, -b.forward.x};
    const Vec3 d{b.centre.x - a.centre.x, 0, b.centre.z - a.centre.z};
    float depth = 1e30f;
    for (const Vec3& axis : {a.forward, ra, b.forward, rb}) {
        const float pa = a.halfLength * std::fabs(dot(a.forward, axis)) + a.halfWidth * std::fabs(dot(ra, axis));
        const float pb = b.halfLength * std::fabs(dot(b.forward, axis)) + b.halfWidth * std::fabs(dot(rb, axis));
        depth = std::min(depth, pa + pb - std::fabs(dot(d, axis)));
    }
    return depth;
}

} // namespace traffic_test
