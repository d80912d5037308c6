#include "front/skid_marks.h"

#include <algorithm>
#include <cmath>

namespace tv::front {

size_t SkidMarks::capacity(int qualityLevel) { return qualityLevel <= 0 ? 600 : qualityLevel == 1 ? 1200 : 2400; }

float SkidMarks::opacity(const SkidSegment& s) const {
    const float age = time_ - s.bornAt;
    if (age >= kFadeSeconds) return 0.0f;
    // Full for the first third of its life, then a smooth fade to nothing.
    const float t = std::clamp((age - kFadeSeconds / 3.0f) / (kFadeSeconds * 2.0f / 3.0f), 0.0f, 1.0f);
    return s.strength * (1.0f - t * t * (3.0f - 2.0f * t));
}

void SkidMarks::clear() {
    trails_.clear();
    ring_.clear();
    next_ = 0;
    time_ = 0.0f;
}

void SkidMarks::push(const SkidSegment& s, size_t limit) {
    if (ring_.size() > limit) {   // the quality level went down: keep the newest, oldest first
        std::sort(ring_.begin(), ring_.end(), [](auto& x, auto& y) { return x.bornAt < y.bornAt; });
        ring_.erase(ring_.begin(), ring_.end() - static_cast<std::ptrdiff_t>(limit));
        next_ = 0;
    }
    if (ring_.size() < limit) {
        ring_.push_back(s);
        return;
    }
    // The oldest segment is the one after the newest.
    ring_[next_ % ring_.size()] = s;
    next_ = (next_ + 1) % ring_.size();
}

void SkidMarks::update(const SceneSnapshot& scene, float dt, int qualityLevel) {
    if (dt <= 0.0f) return;
    time_ += dt;
    const size_t limit = capacity(qualityLevel);
    std::map<const VehicleController*, std::array<Trail, 2>> seen;
    for (const CarView& c : scene.cars) {
        auto& trails = seen[c.car];
        if (auto it = trails_.find(c.car); it != trails_.end()) trails = it->second;
        const VehicleController& car = *c.car;
        const bool sliding = car.isDrifting() && !car.showroom && car.wheelsOnGround() >= 3 && car.speedKmh() > 8.0f;
        const float strength = std::clamp(0.45f + std::fabs(car.slipAngleDegrees()) / 45.0f, 0.45f, 1.0f);
        for (size_t w = 0; w < 2; ++w) {
            Trail& t = trails[w];
            const Vec3 at = c.rearContacts[w];
            if (!sliding) {
                t.open = false;
                continue;
            }
            // A new trail, or a jump no tyre makes in a frame (a reset, a teleport).
            const float reach = 3.0f + 2.0f * car.speedKmh() / 3.6f * dt;
            if (!t.open || distance(at, t.last) > reach) {
                t = {at, {}, true};
                continue;
            }
            const Vec3 along = at - t.last;
            const float len = std::sqrt(along.x * along.x + along.z * along.z);
            if (len < kStep) continue;
            const Vec3 dir{along.x / len, 0.0f, along.z / len};
            const Vec3 side = Vec3{dir.z, 0.0f, -dir.x} * kHalfWidth;
            // The strip's ends meet the previous segment's, so a curve has no gaps; a long step
            // (a slow frame) is laid in pieces of about kStep, as if the frames had been quick.
            const Vec3 startSide = length(t.lastSide) > 0.0f ? t.lastSide : side;
            const int pieces = std::clamp(static_cast<int>(len / kStep), 1, 8);
            for (int i = 0; i < pieces; ++i) {
                const float f0 = static_cast<float>(i) / pieces, f1 = static_cast<float>(i + 1) / pieces;
                const Vec3 s0 = startSide + (side - startSide) * f0, s1 = startSide + (side - startSide) * f1;
                push({t.last + along * f0, t.last + along * f1, s0, s1, time_, strength}, limit);
            }
            t.last = at;
            t.lastSide = side;
        }
    }
    trails_ = std::move(seen);
}

} // namespace tv::front
