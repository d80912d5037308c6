/*
 * Builds and combines the transforms that carry a model's points to clip space, written for column
 * vectors, so the rightmost factor acts first and a whole chain reads projection * view * model.
 * Most builders start from the identity a new Mat4 holds and write just the entries that differ.
 */
#include "front/gl_math.h"

#include <cmath>

namespace tv::front {

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 transformPoint(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

Vec3 transformDirection(const Mat4& m, Vec3 d) {
    return {m.at(0, 0) * d.x + m.at(0, 1) * d.y + m.at(0, 2) * d.z,
            m.at(1, 0) * d.x + m.at(1, 1) * d.y + m.at(1, 2) * d.z,
            m.at(2, 0) * d.x + m.at(2, 1) * d.y + m.at(2, 2) * d.z};
}

Mat4 translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 scaling(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

Mat4 rotation(Quat q) {
    // The images of the three unit axes are the columns of a rotation matrix, so rotating them
    // fills it without expanding the quaternion by hand.
    Vec3 x = rotate(q, {1, 0, 0}), y = rotate(q, {0, 1, 0}), z = rotate(q, {0, 0, 1});
    Mat4 r;
    r.at(0, 0) = x.x, r.at(1, 0) = x.y, r.at(2, 0) = x.z;
    r.at(0, 1) = y.x, r.at(1, 1) = y.y, r.at(2, 1) = y.z;
    r.at(0, 2) = z.x, r.at(1, 2) = z.y, r.at(2, 2) = z.z;
    return r;
}

Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = rotation(q);
    // Scaling the columns gives rotation * scale without a full product. The translation goes in
    // afterwards and stays unscaled.
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 viewFrom(Vec3 position, Quat q) {
    // Rows: the camera's right, up and backward axes (the world's +z forward becomes -z).
    Vec3 right = rotate(q, {1, 0, 0}), up = rotate(q, {0, 1, 0}), fwd = rotate(q, {0, 0, 1});
    Mat4 v;
    const Vec3 rows[3] = {right, up, fwd * -1.0f};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = rows[r].x;
        v.at(r, 1) = rows[r].y;
        v.at(r, 2) = rows[r].z;
        // Moves the camera's own position to the origin. An unturned camera at z = -10 has the
        // third row (0, 0, -1), so this entry is -10 and the world's origin lands ten units in
        // front, at view z = -10.
        v.at(r, 3) = -dot(rows[r], position);
    }
    return v;
}

Mat4 perspective(float fovYDegrees, float aspect, float n, float f) {
    // Degrees times pi / 360 is half the angle in radians; 90 degrees gives a tangent of 1 and t =
    // 1.
    float t = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    Mat4 p;
    // The identity's 1 at (3, 3) has to go, or w would be 1 - z instead of -z.
    p.m = {};
    p.at(0, 0) = t / aspect;
    p.at(1, 1) = t;
    // After the division by w, depth runs from -1 at n to 1 at f. With n = 1 and f = 3 the two
    // entries are -2 and -3: z = -3 gives 3 / 3 = 1. Equal n and f would divide by zero.
    p.at(2, 2) = (f + n) / (n - f);
    p.at(2, 3) = 2.0f * f * n / (n - f);
    p.at(3, 2) = -1.0f;
    return p;
}

Mat4 orthographic(float l, float r, float b, float t, float n, float f) {
    Mat4 p;
    p.at(0, 0) = 2.0f / (r - l);
    p.at(1, 1) = 2.0f / (t - b);
    p.at(2, 2) = -2.0f / (f - n);
    p.at(0, 3) = -(r + l) / (r - l);
    p.at(1, 3) = -(t + b) / (t - b);
    p.at(2, 3) = -(f + n) / (f - n);
    return p;
}

} // namespace tv::front
