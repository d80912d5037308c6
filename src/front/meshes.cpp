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
    // A disc at height y (axis y), facing up or down, as a fan of sectors.
    void disc(float y, bool up, int segments, float radius, float rimEvery = 0.0f) {
        Vec3 n{0, up ? 1.0f : -1.0f, 0};
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
            float rim = rimEvery > 0 && (s % 2 == 0) ? 1.0f : 0.0f;
            auto c = vertex({0, y, 0}, n, rim);
            auto p0 = vertex({radius * std::cos(a0), y, radius * std::sin(a0)}, n, rim);
            auto p1 = vertex({radius * std::cos(a1), y, radius * std::sin(a1)}, n, rim);
            // Seen from +y, increasing angle (x towards z) runs clockwise.
            if (up) tri(c, p1, p0);
            else tri(c, p0, p1);
        }
    }
    void tube(float y0, float y1, float r0, float r1, int segments) {
        float slope = (r0 - r1) / (y1 - y0);   // normal tilts up for a narrowing tube
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
            Vec3 n0 = normalized({std::cos(a0), slope, std::sin(a0)});
            Vec3 n1 = normalized({std::cos(a1), slope, std::sin(a1)});
            auto b0 = vertex({r0 * std::cos(a0), y0, r0 * std::sin(a0)}, n0);
            auto b1 = vertex({r0 * std::cos(a1), y0, r0 * std::sin(a1)}, n1);
            auto t0 = vertex({r1 * std::cos(a0), y1, r1 * std::sin(a0)}, n0);
            auto t1 = vertex({r1 * std::cos(a1), y1, r1 * std::sin(a1)}, n1);
            tri(b0, t1, b1);
            if (r1 > 0.0f) tri(b0, t0, t1);
        }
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

Mesh sphere() {
    Builder b;
    const int rings = 12, segments = 18;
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
            b.tri(a, a + 1, c + 1);
            b.tri(a, c + 1, c);
        }
    return b.mesh;
}

// A wheel: a tyre about the y axis with rims whose alternate spokes show the spin, laid on x.
Mesh wheel() {
    Builder b;
    const int segments = 20;
    b.tube(-0.5f, 0.5f, 0.5f, 0.5f, segments);
    b.disc(0.5f, true, segments, 0.5f, 1.0f);
    b.disc(-0.5f, false, segments, 0.5f, 1.0f);
    // Turn y into x: (x, y, z) -> (y, -x, z) keeps the winding.
    for (auto& v : b.mesh.vertices) {
        float px = v.px, nx = v.nx;
        v.px = v.py, v.py = -px;
        v.nx = v.ny, v.ny = -nx;
    }
    return b.mesh;
}
} // namespace

Mesh buildMesh(Shape shape) {
    switch (shape) {
    case Shape::Box: return box();
    case Shape::Sphere: return sphere();
    case Shape::Plane: {
        Builder b;
        b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
        return b.mesh;
    }
    case Shape::Cylinder: {
        Builder b;
        b.tube(-0.5f, 0.5f, 0.5f, 0.5f, 24);
        b.disc(0.5f, true, 24, 0.5f);
        b.disc(-0.5f, false, 24, 0.5f);
        return b.mesh;
    }
    case Shape::Cone: {
        Builder b;
        b.tube(-0.5f, 0.5f, 0.5f, 0.0f, 24);
        b.disc(-0.5f, false, 24, 0.5f);
        return b.mesh;
    }
    case Shape::Wheel: return wheel();
    }
    return box();
}

} // namespace tv::front
