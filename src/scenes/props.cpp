/*
 * Builds street and venue props from simple shapes. Each builder creates one object whose origin
 * is on the ground, adds a renderer per shape using materials from a shared Looks, and finishes
 * with a single box collider. Sizes are full extents and offsets are centres, so a part resting on
 * the ground is raised by half its height. Mass and break impulse come from the Body functions,
 * except for the floodlight, which sets neither.
 */
#include "scenes/props.h"

#include <algorithm>

#include "platform/physics.h"
#include "scenes/ui_kit.h"

namespace scenes::props {

namespace {

std::shared_ptr<tv::Material> mat(const char* name, int r, int g, int b, float smooth = 0.3f) {
    auto m = tv::makeMaterial(name, tv::color255(r, g, b));
    m->smoothness = smooth;
    return m;
}

tv::Object& standing(std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing = {}) {
    return kit::node(std::move(name), parent, at, facing);
}

// Copies both values of the Body onto the collider, so a builder can adjust its own copy first, as
// tyreStack does with the mass.
void collider(tv::Object& o, tv::Vec3 size, tv::Vec3 centre, Body body) {
    auto& c = o.addComponent<tv::BoxCollider>();
    c.size = size;
    c.center = centre;
    c.mass = body.mass;
    c.breakImpulse = body.breakImpulse;
}

} // namespace

Looks::Looks()
    : cone(mat("Cone", 255, 105, 15, 0.4f)), coneBand(mat("ConeBand", 240, 240, 235, 0.5f)),
      rubber(mat("Tyre Stack", 24, 24, 26, 0.15f)), rubberInside(mat("TyreInside", 8, 8, 9, 0.05f)),
      barrelOrange(mat("BarrelOrange", 235, 95, 20, 0.45f)), barrelWhite(mat("BarrelWhite", 238, 238, 232, 0.45f)),
      binGreen(mat("BinGreen", 40, 95, 55, 0.35f)), binLid(mat("BinLid", 28, 60, 36, 0.35f)),
      signFace(mat("SignFace", 240, 240, 240, 0.5f)), signRed(mat("SignRed", 200, 30, 30, 0.5f)),
      signBlue(mat("SignBlue", 30, 80, 170, 0.5f)), metal(mat("PoleMetal", 120, 125, 130, 0.55f)),
      darkMetal(mat("LampPole", 58, 62, 68, 0.45f)), lampLight(mat("LampLight", 255, 240, 200, 0.6f)),
      barrierRed(mat("BarrierRed", 205, 35, 30, 0.45f)), barrierWhite(mat("BarrierWhite", 235, 235, 230, 0.45f)),
      trunk(mat("TreeTrunk", 92, 68, 46, 0.1f)), leaves(mat("TreeLeaves", 62, 112, 48, 0.1f)),
      leavesDark(mat("TreeLeavesDark", 44, 88, 46, 0.1f)), floodLight(mat("Floodlight", 255, 250, 235, 0.6f)),
      concrete(mat("PropConcrete", 170, 168, 162, 0.2f)) {
    // The two lamp materials also get an emission colour, slightly different from their base
    // colour. Being shared, a later change to either one shows on every prop built from this set.
    lampLight->emission = tv::color255(230, 205, 140);
    floodLight->emission = tv::color255(255, 245, 220);
}

void shape(tv::Object& o, tv::Shape s, tv::Vec3 size, tv::Vec3 offset, const std::shared_ptr<tv::Material>& m,
           bool castShadows) {
    // Each call adds another renderer to the same object, so a prop of many parts is still one
    // object that moves as a whole.
    auto& r = o.addComponent<tv::Renderer>();
    r.shape = s;
    r.size = size;
    r.offset = offset;
    r.material = m;
    r.castShadows = castShadows;
}

// Light things fly off a bumper; heavy ones slow the car; posts and trees hold against a
// parking bump and break off in a crash (about 20 km/h for a lamp post and a mid-size car).
Body coneBody() { return {3.0f, 0.0f}; }
// This is the mass of a stack of three tyres; tyreStack scales it for other counts.
Body tyreStackBody() { return {45.0f, 0.0f}; }
Body barrelBody() { return {18.0f, 0.0f}; }
Body binBody() { return {16.0f, 0.0f}; }
Body signBody() { return {14.0f, 0.0f}; }
Body barrierBody() { return {35.0f, 0.0f}; }
Body lampPostBody() { return {120.0f, 4000.0f}; }
// Mass and break impulse both grow linearly with the scale: at 1.5 a tree weighs 330 and breaks
// off at 8250.
Body treeBody(float scale) { return {220.0f * scale, 5500.0f * scale}; }

tv::Object& cone(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at) {
    tv::Object& o = standing(std::move(name), parent, at);
    shape(o, tv::Shape::Box, {0.46f, 0.04f, 0.46f}, {0, 0.02f, 0}, l.cone);
    // With its centre at 0.37 and a height of 0.7, the cone runs from 0.02 to 0.72, so its base
    // sinks into the 0.04 thick foot and no gap shows.
    shape(o, tv::Shape::Cone, {0.38f, 0.7f, 0.38f}, {0, 0.37f, 0}, l.cone);
    // The reflective collar: a short white cone just proud of the orange one.
    shape(o, tv::Shape::Cone, {0.27f, 0.5f, 0.27f}, {0, 0.465f, 0}, l.coneBand, false);
    collider(o, {0.4f, 0.7f, 0.4f}, {0, 0.35f, 0}, coneBody());
    return o;
}

tv::Object& tyreStack(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, int tyres) {
    tv::Object& o = standing(std::move(name), parent, at);
    // Counts outside 1 to 5 are clamped, so zero or a negative count still gives one tyre and a
    // collider with some height.
    tyres = std::clamp(tyres, 1, 5);
    const float t = 0.34f;
    // Tyres sit 0.34 apart but are 0.32 high, which leaves a thin groove between them. Odd ones
    // are 1.26 wide instead of 1.3, so the stack looks uneven. Three tyres have their centres at
    // 0.17, 0.51 and 0.85.
    for (int i = 0; i < tyres; ++i)
        shape(o, tv::Shape::Cylinder, {1.3f - 0.04f * static_cast<float>(i % 2), t - 0.02f, 1.3f - 0.04f * static_cast<float>(i % 2)},
              {0, t * (static_cast<float>(i) + 0.5f), 0}, l.rubber);
    // The dark disc closes the top like the hole of a tyre: for three tyres it spans 1.01 to 1.03,
    // starting exactly where the top tyre ends.
    shape(o, tv::Shape::Cylinder, {0.72f, 0.02f, 0.72f}, {0, t * static_cast<float>(tyres), 0}, l.rubberInside, false);
    const float h = t * static_cast<float>(tyres);
    Body b = tyreStackBody();
    // Works out at 15 per tyre: one tyre weighs 15, the default three weigh 45 and five weigh 75.
    b.mass *= static_cast<float>(tyres) / 3.0f;
    collider(o, {1.3f, h, 1.3f}, {0, h * 0.5f, 0}, b);
    return o;
}

tv::Object& barrel(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at) {
    tv::Object& o = standing(std::move(name), parent, at);
    // Four bands of 0.24 stack up to 0.96, orange at the bottom and alternating with white; the
    // narrower lid begins at that height.
    for (int i = 0; i < 4; ++i)
        shape(o, tv::Shape::Cylinder, {0.62f, 0.24f, 0.62f}, {0, 0.12f + 0.24f * static_cast<float>(i), 0},
              i % 2 ? l.barrelWhite : l.barrelOrange);
    shape(o, tv::Shape::Cylinder, {0.4f, 0.08f, 0.4f}, {0, 1.0f, 0}, l.barrelOrange);
    collider(o, {0.62f, 1.0f, 0.62f}, {0, 0.5f, 0}, barrelBody());
    return o;
}

tv::Object& bin(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing) {
    tv::Object& o = standing(std::move(name), parent, at, facing);
    shape(o, tv::Shape::Box, {0.58f, 0.95f, 0.7f}, {0, 0.5f, 0}, l.binGreen);
    shape(o, tv::Shape::Box, {0.62f, 0.06f, 0.76f}, {0, 1.0f, 0.01f}, l.binLid);
    // The collider reaches 1.03, the top of the lid, and its width and depth lie between those of
    // the body and the lid.
    collider(o, {0.6f, 1.03f, 0.74f}, {0, 0.515f, 0}, binBody());
    return o;
}

tv::Object& sign(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing, bool blue) {
    tv::Object& o = standing(std::move(name), parent, at, facing);
    // The post has a radius of 0.04, and the plates below start at z 0.04, so they touch its front
    // instead of cutting through it.
    shape(o, tv::Shape::Cylinder, {0.08f, 2.5f, 0.08f}, {0, 1.25f, 0}, l.metal);
    if (blue) {
        shape(o, tv::Shape::Box, {0.7f, 0.7f, 0.04f}, {0, 2.2f, 0.06f}, l.signBlue);
    } else {
        shape(o, tv::Shape::Box, {0.75f, 0.75f, 0.04f}, {0, 2.15f, 0.06f}, l.signRed);
        // The white face lies directly on the front of the red plate, from z 0.08 to 0.09. Being
        // 0.2 smaller in both directions, it leaves a red border 0.1 wide all round.
        shape(o, tv::Shape::Box, {0.55f, 0.55f, 0.01f}, {0, 2.15f, 0.085f}, l.signFace, false);
    }
    // Only a narrow column around the post collides; the outer parts of the plate do not.
    collider(o, {0.3f, 2.6f, 0.3f}, {0, 1.3f, 0}, signBody());
    return o;
}

tv::Object& barrier(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing) {
    tv::Object& o = standing(std::move(name), parent, at, facing);
    // A water-filled block: a wide foot, a narrower body in red and white bands.
    shape(o, tv::Shape::Box, {2.0f, 0.3f, 0.6f}, {0, 0.15f, 0}, l.barrierRed);
    // The blocks are centred at x -0.75, -0.25, 0.25 and 0.75, which fills the 2 m length exactly.
    // They stand on the foot, from 0.3 up to 0.9.
    for (int i = 0; i < 4; ++i)
        shape(o, tv::Shape::Box, {0.5f, 0.6f, 0.4f}, {-0.75f + 0.5f * static_cast<float>(i), 0.6f, 0},
              i % 2 ? l.barrierWhite : l.barrierRed);
    // One box as deep as the foot covers the full height, so the narrower upper body collides 0.1
    // further out on each side than it is drawn.
    collider(o, {2.0f, 0.9f, 0.6f}, {0, 0.45f, 0}, barrierBody());
    return o;
}

tv::Object& lampPost(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing) {
    tv::Object& o = standing(std::move(name), parent, at, facing);
    shape(o, tv::Shape::Cylinder, {0.2f, 6.5f, 0.2f}, {0, 3.25f, 0}, l.darkMetal);
    // The arm is shifted along +z, from -0.05 to 1.65, so its back end is buried in the post and
    // its far end holds the lamp head.
    shape(o, tv::Shape::Box, {0.1f, 0.1f, 1.7f}, {0, 6.45f, 0.8f}, l.darkMetal);
    shape(o, tv::Shape::Box, {0.34f, 0.14f, 0.7f}, {0, 6.36f, 1.55f}, l.lampLight);
    // Only the post collides; the arm and lamp head overhang freely.
    collider(o, {0.3f, 6.5f, 0.3f}, {0, 3.25f, 0}, lampPostBody());
    return o;
}

tv::Object& tree(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, float s, bool dark) {
    tv::Object& o = standing(std::move(name), parent, at);
    const auto& leaves = dark ? l.leavesDark : l.leaves;
    // Every size and offset is multiplied by s, so a tree keeps its proportions and its trunk
    // stays on the ground at any positive scale.
    shape(o, tv::Shape::Cylinder, {0.42f * s, 3.4f * s, 0.42f * s}, {0, 1.7f * s, 0}, l.trunk);
    // A canopy of two overlapping crowns, not a ball on a stick.
    shape(o, tv::Shape::Sphere, {3.6f * s, 3.0f * s, 3.6f * s}, {0, 4.2f * s, 0}, leaves);
    shape(o, tv::Shape::Sphere, {2.6f * s, 2.4f * s, 2.6f * s}, {0.7f * s, 5.4f * s, -0.4f * s}, leaves);
    // Only the trunk collides, so a car can drive under the crown. The same s goes to treeBody,
    // which keeps weight and strength in step with size.
    collider(o, {0.5f * s, 3.4f * s, 0.5f * s}, {0, 1.7f * s, 0}, treeBody(s));
    return o;
}

tv::Object& floodlight(const Looks& l, std::string name, tv::Object* parent, tv::Vec3 at, tv::Quat facing,
                       float height) {
    tv::Object& o = standing(std::move(name), parent, at, facing);
    shape(o, tv::Shape::Box, {1.2f, 0.6f, 1.2f}, {0, 0.3f, 0}, l.concrete);
    // The mast is centred at half its height and the lamp frame is placed relative to its top, so
    // a different height needs no other change.
    shape(o, tv::Shape::Cylinder, {0.45f, height, 0.45f}, {0, height * 0.5f, 0}, l.metal);
    // A frame of lamps at the top, leaning a little towards the floor it lights.
    shape(o, tv::Shape::Box, {3.4f, 2.0f, 0.3f}, {0, height + 0.6f, 0.3f}, l.darkMetal);
    // Two rows of four lamps: x runs from -1.2 to 1.2 in steps of 0.8, and the rows sit 0.15 and
    // 1.0 above the mast. Their fronts stand 0.07 ahead of the frame so they are not hidden in it.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i)
            shape(o, tv::Shape::Box, {0.62f, 0.62f, 0.08f},
                  {-1.2f + 0.8f * static_cast<float>(i), height + 0.15f + 0.85f * static_cast<float>(row), 0.48f},
                  l.floodLight, false);
    // The collider is filled in directly, not through collider(), so mass and breakImpulse keep
    // the component's own defaults. It is as wide as the concrete foot all the way up.
    auto& c = o.addComponent<tv::BoxCollider>();
    c.size = {1.2f, height, 1.2f};
    c.center = {0, height * 0.5f, 0};
    return o;
}

} // namespace scenes::props
