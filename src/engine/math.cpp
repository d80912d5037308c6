// Vector, quaternion and smoothing maths.
#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace tv {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Dividing by a near-zero length would give huge or infinite parts, so such input yields a default
// Quat.
Quat normalizedQ(Quat q) {
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n < 1e-9f) return {};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
} // namespace

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 v) { return std::sqrt(dot(v, v)); }
float distance(Vec3 a, Vec3 b) { return length(a - b); }
// Vectors of length 1e-9 or less give a default Vec3; lookRotation's length checks detect bad
// directions through this.
Vec3 normalized(Vec3 v) {
    float l = length(v);
    return l > 1e-9f ? v * (1.0f / l) : Vec3{};
}

// Order matters: rotate(a * b, v) turns v by b first, then by a.
Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Gives q * v * inverse(q) with two cross products; q must have unit length or the result is
// distorted.
Vec3 rotate(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
Quat fromAxisAngle(Vec3 axis, float degrees) {
    // Quaternions hold the half angle: 90 degrees about y gives y = w = 0.707.
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    Vec3 a = normalized(axis);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}
Quat fromEuler(float pitchDeg, float yawDeg, float rollDeg) {
    // Applied roll (z), then pitch (x), then yaw (y).
    return fromAxisAngle({0, 1, 0}, yawDeg) * fromAxisAngle({1, 0, 0}, pitchDeg) * fromAxisAngle({0, 0, 1}, rollDeg);
}
// Negating the vector part inverts unit quaternions only, as nothing is divided by the squared
// length.
Quat inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalized(forward);
    if (length(f) < 1e-6f) return {};
    Vec3 r = normalized(cross(up, f));
    // Forward parallel to up leaves no sideways direction, so x stands in.
    if (length(r) < 1e-6f) r = {1, 0, 0};
    Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // The trace equals 4w² - 1, so here w is large enough to divide by. Otherwise the largest
    // diagonal picks the divisor: a half turn about y has trace -1 and m11 = 1, giving s = 4 and y
    // = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return normalizedQ(q);
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b takes the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Below about 1.8 degrees sin(theta) nears zero, so blend linearly and renormalize. This also
    // keeps a d rounded above 1 out of acos.
    if (d > 0.9995f)
        return normalizedQ({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angleBetween(Quat a, Quat b) {
    // The absolute value treats q and -q alike, keeping the result within 0 to 180 degrees.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) / kDegToRad;
}

// The caller must keep velocity between calls, since it carries the motion from step to step.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime) {
    // Critically damped spring (Game Programming Gems 4, ch. 1.10), per axis, no speed limit.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates e^-x: smoothTime 0.2 and deltaTime 0.1 give x = 1 and about 0.368. From rest at
    // 0 towards 10, out becomes about 2.63.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * exp;
    Vec3 out = target + (change + temp) * exp;
    // Do not overshoot the target.
    if (dot(target - current, out - target) > 0) {
        // The test covers the whole vector, not each axis; landing on the target also makes the
        // velocity below zero.
        out = target;
        velocity = (out - target) * (1.0f / std::max(deltaTime, 1e-6f));
    }
    return out;
}

} // namespace tv
