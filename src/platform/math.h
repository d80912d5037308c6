// Vectors, rotations and colours shared by every layer.
#pragma once
#include <cmath>

namespace tv {

/// A point or direction in world space, metres.
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

float dot(Vec3 a, Vec3 b);              ///< scalar product
Vec3 cross(Vec3 a, Vec3 b);             ///< vector product
float length(Vec3 v);                   ///< Euclidean length
float distance(Vec3 a, Vec3 b);         ///< straight-line distance of two points
Vec3 normalized(Vec3 v);                ///< unit vector, or zero for a zero vector

/// A rotation as a unit quaternion (identity by default).
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    friend bool operator==(Quat a, Quat b) = default;
};

Quat operator*(Quat a, Quat b);                        ///< a after b
Vec3 rotate(Quat q, Vec3 v);                           ///< v turned by q
Quat fromEuler(float pitchDeg, float yawDeg, float rollDeg); ///< degrees about x, y, z (applied z, x, y)
Quat fromAxisAngle(Vec3 axis, float degrees);         ///< rotation about a unit axis
Quat lookRotation(Vec3 forward, Vec3 up = {0, 1, 0});  ///< rotation whose +z points along forward
Quat slerp(Quat a, Quat b, float t);                   ///< spherical interpolation, t clamped to 0..1
float angleBetween(Quat a, Quat b);                    ///< degrees between two rotations
Quat inverse(Quat q);                                  ///< the opposite rotation

/// Critically damped move of current towards target (smooth time in seconds, no speed limit);
/// velocity is carried between calls by the caller.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime);

/// RGBA colour, four channels from 0 to 1.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(Color a, Color b) = default;
};

/// A colour given on the 8-bit scale (0..255 per channel).
constexpr Color color255(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

} // namespace tv
