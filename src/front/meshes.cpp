#include "front/meshes.h"

#include <cmath>

namespace tv::front {

namespace {
constexpr float kPi = 3.14159265358979f;

struct Builder {
    Mesh mesh;
    std::uint32_t vertex(Vec3 p, Vec3 n, float rim = 0.0f) {
        mesh.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, rim});
        return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
    // A quad a-b-c-d, counter-clockwise seen from the side its normal faces.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        auto i = vertex(a, n), j = vertex(b, n), k = vertex(c, n), l = vertex(d, n);
        tri(i, j, k);
        tri(i, k, l);
    }
    // A ring of radius r at height y (axis y), one vertex per step and one closing the circle.
    std::uint32_t ring(float y, float r, int segments, Vec3 normal, float rim = 0.0f, float slope = 0.0f,
                       bool radialNormal = false) {
        std::uint32_t first = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * s / segments;
            Vec3 n = radialNormal ? normalized({std::cos(a), slope, std::sin(a)}) : normal;
            vertex({r * std::cos(a), y, r * std::sin(a)}, n, rim);
        }
        return first;
    }
    // The outward side between a lower and an upper ring of the same step count.
    void band(std::uint32_t lower, std::uint32_t upper, int segments) {
        for (int s = 0; s < segments; ++s) {
            std::uint32_t b0 = lower + s, b1 = b0 + 1, t0 = upper + s, t1 = t0 + 1;
            tri(b0, t1, b1);
            tri(b0, t0, t1);
        }
    }
    // A flat disc at height y facing up or down: a centre and a ring.
    void disc(float y, bool up, int segments, float radius) {
        Vec3 n{0, up ? 1.0f : -1.0f, 0};
        auto c = vertex({0, y, 0}, n);
        auto r = ring(y, radius, segments, n);
        for (int s = 0; s < segments; ++s) {
            // Seen from +y, increasing angle (x towards z) runs clockwise.
            if (up) tri(c, r + s + 1, r + s);
            else tri(c, r + s, r + s + 1);
        }
    }
    // The side of a cylinder or cone from radius r0 at y0 to r1 at y1.
    void tube(float y0, float y1, float r0, float r1, int segments) {
        float slope = (r0 - r1) / (y1 - y0);   // the normal tilts up on a narrowing tube
        auto lower = ring(y0, r0, segments, {}, 0.0f, slope, true);
        auto upper = ring(y1, r1, segments, {}, 0.0f, slope, true);
        band(lower, upper, segments);
    }
};

Mesh box() {
    Builder b;
    const float h = 0.5f;
    b.quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    b.quad({-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    b.quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    b.quad({-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    b.quad({h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    b.quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return b.mesh;
}

Mesh sphere(int rings, int segments) {
    Builder b;
    for (int r = 0; r <= rings; ++r) {
        float v = kPi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            float u = 2 * kPi * s / segments;
            Vec3 n{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            b.vertex(n * 0.5f, n);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = r * (segments + 1) + s, c = a + segments + 1;
            // At the poles one of the two would have no area.
            if (r > 0) b.tri(a, a + 1, c + 1);
            if (r < rings - 1) b.tri(a, c + 1, c);
        }
    return b.mesh;
}

// A wheel: a tyre about the y axis; each side wall has a dark ring round a rim whose
// alternate spokes show the spin (the coarse wheel has a plain rim). Laid on x at the end.
Mesh wheel(int segments, bool spokes) {
    Builder b;
    b.tube(-0.5f, 0.5f, 0.5f, 0.5f, segments);
    for (float y : {0.5f, -0.5f}) {
        const bool up = y > 0;
        const Vec3 n{0, up ? 1.0f : -1.0f, 0};
        auto c = b.vertex({0, y, 0}, n, 1.0f);
        for (int s = 0; s < segments; ++s) {
            // Each spoke sector has corners of its own: neighbouring sectors differ in shade.
            float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
            float shade = spokes && s % 2 == 1 ? 0.55f : 1.0f;
            auto i0 = b.vertex({0.32f * std::cos(a0), y, 0.32f * std::sin(a0)}, n, shade);
            auto i1 = b.vertex({0.32f * std::cos(a1), y, 0.32f * std::sin(a1)}, n, shade);
            if (up) b.tri(c, i1, i0);
            else b.tri(c, i0, i1);
        }
        auto inner = b.ring(y, 0.32f, segments, n);
        auto outer = b.ring(y, 0.5f, segments, n);
        for (int s = 0; s < segments; ++s) {
            std::uint32_t r0 = inner + s, r1 = r0 + 1, o0 = outer + s, o1 = o0 + 1;
            if (up) {
                b.tri(r0, r1, o1);
                b.tri(r0, o1, o0);
            } else {
                b.tri(r0, o1, r1);
                b.tri(r0, o0, o1);
            }
        }
    }
    // Turn y into x: (x, y, z) -> (y, -x, z) keeps the winding.
    for (auto& v : b.mesh.vertices) {
        float px = v.px, nx = v.nx;
        v.px = v.py, v.py = -px;
        v.nx = v.ny, v.ny = -nx;
    }
    return b.mesh;
}
} // namespace

Mesh buildMesh(Shape shape, Detail detail) {
    const bool fine = detail == Detail::Fine;
    const int round = fine ? 20 : detail == Detail::Coarse ? 8 : 6;
    switch (shape) {
    case Shape::Box: return box();
    case Shape::Sphere: return fine ? sphere(10, 16) : detail == Detail::Coarse ? sphere(5, 8) : sphere(3, 6);
    case Shape::Plane: {
        Builder b;
        b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
        return b.mesh;
    }
    case Shape::Cylinder: {
        Builder b;
        b.tube(-0.5f, 0.5f, 0.5f, 0.5f, round);
        b.disc(0.5f, true, round, 0.5f);
        b.disc(-0.5f, false, round, 0.5f);
        return b.mesh;
    }
    case Shape::Cone: {
        Builder b;
        b.tube(-0.5f, 0.5f, 0.5f, 0.0f, round);
        b.disc(-0.5f, false, round, 0.5f);
        return b.mesh;
    }
    case Shape::Wheel: return fine ? wheel(16, true) : wheel(detail == Detail::Coarse ? 8 : 6, false);
    }
    return box();
}

} // namespace tv::front
