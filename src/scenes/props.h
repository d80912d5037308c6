// Street and venue props shared by the city maps and the drift arenas: what each looks like
// (a few simple shapes) and how it behaves when a car hits it (its collider's mass and, for
// posts and trees, the hit that breaks it off).
#pragma once
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/render.h"

namespace scenes::props {

/// The materials every prop of a scene shares (one set per scene: shared materials draw
/// together).
struct Looks {
    Looks();
    std::shared_ptr<tv::Material> cone, coneBand, rubber, rubberInside, barrelOrange, barrelWhite, binGreen,
        binLid, signFace, signRed, signBlue, metal, darkMetal, lampLight, barrierRed, barrierWhite, trunk, leaves,
        leavesDark, floodLight, concrete;
};

/// How a prop answers a hit.
struct Body {
    float mass = 0;          ///< kilograms; zero: fixed scenery
    float breakImpulse = 0;  ///< newton-seconds that break a held prop off (posts, trees)
};

/// The bodies of the props (what the tests and the physics benchmark use too).
Body coneBody();
Body tyreStackBody();
Body barrelBody();
Body binBody();
Body signBody();
Body barrierBody();
Body lampPostBody();
Body treeBody(float scale);

// Each builder makes one object standing at `at` (on the ground), facing `facing` (its +z),
// with its shapes and a collider. Names are the caller's.
tv::Object& cone(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at);
tv::Object& tyreStack(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, int tyres = 3);
tv::Object& barrel(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at);
tv::Object& bin(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing);
/// A road sign on a post, its face towards its facing: a white one with a red border, or blue.
tv::Object& sign(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing, bool blue);
/// A red and white plastic road barrier, 2 m long across its facing.
tv::Object& barrier(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing);
/// A street lamp whose arm reaches along its facing.
tv::Object& lampPost(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing);
tv::Object& tree(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, float scale, bool dark);
/// A floodlight mast (fixed) whose lamps face along its facing.
tv::Object& floodlight(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing,
                       float height = 16.0f);

/// Adds a drawn shape to an object.
void shape(tv::Object& o, tv::Shape s, tv::Vec3 size, tv::Vec3 offset, const std::shared_ptr<tv::Material>& m,
           bool castShadows = true);

} // namespace scenes::props
