#include "front/occlusion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tv::front {

void Occluders::begin(Vec3 eye, Vec3 right, Vec3 up) {
    eye_ = eye;
    right_ = right;
    up_ = up;
    boxes_.clear();
}

void Occluders::add(const Mat4& model, Vec3 centre, float radius) {
    Box b;
    b.centre = {model.at(0, 3), model.at(1, 3), model.at(2, 3)};
    for (int k = 0; k < 3; ++k) {
        const Vec3 c{model.at(0, k), model.at(1, k), model.at(2, k)};
        const float length2 = dot(c, c);
        if (length2 < 1e-8f) return;   // flat: hides nothing
        b.axis[k] = c * (1.0f / length2);
    }
    b.radius = radius;
    b.distance = distance(centre, eye_);
    boxes_.push_back(b);
}

void Occluders::finish() {
    std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) { return a.distance < b.distance; });
    if (boxes_.size() > kMostBoxes) boxes_.resize(kMostBoxes);
}

// Where the segment from the eye to the point enters the box, as a fraction of its length
// (slabs in the box's own units; the box spans -0.5..0.5); -1 when it does not.
float Occluders::entry(const Box& b, Vec3 eye, Vec3 point) {
    const Vec3 e = eye - b.centre, p = point - b.centre;
    float enter = 0.0f, leave = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float from = dot(e, b.axis[k]), to = dot(p, b.axis[k]), along = to - from;
        if (std::fabs(along) < 1e-9f) {
            if (from < -0.5f || from > 0.5f) return -1.0f;
            continue;
        }
        float t0 = (-0.5f - from) / along, t1 = (0.5f - from) / along;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return -1.0f;
    }
    // An eye inside the box (entered at 0) sees out of it: the box hides nothing then.
    return enter > 1e-4f && enter < 1.0f ? enter : -1.0f;
}

bool Occluders::crosses(const Box& b, Vec3 eye, Vec3 point) { return entry(b, eye, point) >= 0.0f; }

bool Occluders::blocked(Vec3 point, float far, int& hint) const {
    if (hint >= 0 && crosses(boxes_[static_cast<size_t>(hint)], eye_, point)) return true;
    const Vec3 ray = point - eye_;
    const float length2 = std::max(dot(ray, ray), 1e-8f);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (b.distance - b.radius > far) break;   // nearest first: the rest lie beyond the point
        if (static_cast<int>(i) == hint) continue;
        // Far from the ray's line: cannot cross it.
        const Vec3 to = b.centre - eye_;
        const float along = std::clamp(dot(to, ray) / length2, 0.0f, 1.0f);
        const Vec3 off = to - ray * along;
        if (dot(off, off) > b.radius * b.radius) continue;
        if (crosses(b, eye_, point)) {
            hint = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool Occluders::hide(Vec3 centre, float radius) const {
    if (boxes_.empty()) return false;
    const float far = distance(centre, eye_) + radius;
    int hint = -1;
    if (!blocked(centre, far, hint)) return false;
    const float d = radius * 0.7071f;
    const Vec3 rim[8] = {right_ * radius, right_ * -radius, up_ * radius, up_ * -radius,
                         (right_ + up_) * d, (right_ - up_) * d, (up_ - right_) * d, (right_ + up_) * -d};
    for (const Vec3& r : rim)
        if (!blocked(centre + r, far, hint)) return false;
    return true;
}

// From the eye, the rays that pass through a box form a convex cone. When the rays to the
// corners of an octagon round the sphere's outline all lie in it, so does the cone that
// touches the sphere. How far a ray goes before it enters the box is, over such a cone,
// greatest at one of its corners: where each corner's ray enters the box nearer than the
// sphere's nearest point, every ray to the sphere meets the box first.
bool Occluders::hideBehindOne(Vec3 centre, float radius) const {
    const Vec3 toCentre = centre - eye_;
    const float far = length(toCentre);
    if (boxes_.empty() || far < radius * 1.5f) return false;
    const Vec3 ahead = toCentre * (1.0f / far);
    Vec3 across = cross(ahead, up_);
    if (dot(across, across) < 1e-6f) across = cross(ahead, right_);
    across = normalized(across);
    const Vec3 upward = cross(across, ahead);
    // The touching cone's radius in the plane through the centre, and the octagon round it.
    const float reach = radius / std::sqrt(1.0f - (radius * radius) / (far * far)) / std::cos(0.3926991f);
    Vec3 corners[8];
    for (int k = 0; k < 8; ++k) {
        const float a = 0.7853982f * static_cast<float>(k);
        corners[k] = centre + (across * std::cos(a) + upward * std::sin(a)) * reach;
    }
    const float nearest = far - radius, cornerDistance = std::sqrt(far * far + reach * reach);
    for (const Box& b : boxes_) {
        if (b.distance - b.radius >= nearest || !crosses(b, eye_, centre)) continue;
        if (std::all_of(std::begin(corners), std::end(corners), [&](Vec3 c) {
                const float at = entry(b, eye_, c);
                return at >= 0.0f && at * cornerDistance < nearest;
            }))
            return true;
    }
    return false;
}

} // namespace tv::front
