// Occlusion culling against big still boxes (the city's buildings): what stands wholly behind
// them from the eye is not drawn, as a street's far side and the blocks beyond hide most of
// the city. A small thing counts as hidden when the rays to its centre and to eight points
// round its outline all pass through boxes; a big one (a building behind the street's) only
// when one box, wholly nearer, holds an octagon round its whole outline.
#pragma once
#include <vector>

#include "front/gl_math.h"

namespace tv::front {

class Occluders {
public:
    /// Starts a frame: the eye and the view's right and up axes (unit length).
    void begin(Vec3 eye, Vec3 right, Vec3 up);
    /// Adds a box: a unit box placed by model (its axes at right angles), its bounding sphere.
    void add(const Mat4& model, Vec3 centre, float radius);
    /// Done adding: the nearest kMostBoxes are kept, nearest first.
    void finish();
    /// True when the sphere is hidden from the eye behind the boxes.
    bool hide(Vec3 centre, float radius) const;
    /// True when the sphere is hidden from the eye behind one box nearer than all of it (exact
    /// for a sphere of any size, where gaps between boxes would slip between hide's rays).
    bool hideBehindOne(Vec3 centre, float radius) const;
    int count() const { return static_cast<int>(boxes_.size()); }   ///< boxes kept this frame

    static constexpr int kMostBoxes = 64;

private:
    struct Box {
        Vec3 centre;
        Vec3 axis[3];      // the box's axes divided by their squared length: dot gives box units
        float radius = 0;  // bounding sphere
        float distance = 0;
    };
    bool blocked(Vec3 point, float far, int& hint) const;
    static float entry(const Box& b, Vec3 eye, Vec3 point);
    static bool crosses(const Box& b, Vec3 eye, Vec3 point);

    Vec3 eye_, right_, up_;
    std::vector<Box> boxes_;
};

} // namespace tv::front
