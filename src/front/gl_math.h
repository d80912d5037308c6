// Column-major 4x4 matrices for the renderer, and the change from the game's left-handed
// world (x right, y up, z forward) into OpenGL's right-handed view space.
#pragma once
#include <array>

#include "platform/math.h"

namespace tv::front {

/// A column-major 4x4 matrix, as OpenGL reads it (m[column * 4 + row]).
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    const float* data() const { return m.data(); }
};

Mat4 operator*(const Mat4& a, const Mat4& b);              ///< a after b
Vec3 transformPoint(const Mat4& m, Vec3 p);                 ///< m * (p, 1), no perspective divide
Vec3 transformDirection(const Mat4& m, Vec3 d);             ///< m * (d, 0)
Mat4 translation(Vec3 t);
Mat4 scaling(Vec3 s);
Mat4 rotation(Quat q);
Mat4 trs(Vec3 t, Quat r, Vec3 s);                           ///< translate * rotate * scale
/// The camera's view: world into OpenGL view space (looking down -z), from a camera that
/// stands at `position` and looks along its +z.
Mat4 viewFrom(Vec3 position, Quat rotation);
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
Mat4 orthographic(float left, float right, float bottom, float top, float nearClip, float farClip);

} // namespace tv::front
