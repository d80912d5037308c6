// Loose props: a car knocks a cone away and keeps its speed; a lamp post holds against a
// bump and breaks off in a crash; a knocked prop comes to rest and stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics_fixture.h"

namespace tv::testing {
namespace {

struct PropHit {
    const char* what;
    btVector3 half;        // half extents of the prop's box
    PropSpec spec;
    float kmh;             // the car's speed as it reaches the prop
    float keptAtLeast;     // share of the speed a free run keeps at the same moment (for a
    float keptAtMost;      // prop that gives way)
    bool broken;           // a held prop: gives way
};

class PropHits : public ::testing::TestWithParam<PropHit> {};

constexpr float kPropZ = 20.0f;

// The car rolls at kmh from just short of the prop and coasts on for 2.5 s; its speed then,
// and where the prop went. Without a prop the same run gives the free speed.
struct Outcome {
    float kmh = 0, carZ = 0;
    int contacts = 0;
    btTransform prop;
    bool broken = false, awake = false;
};

Outcome roll(const PropHit& h, bool withProp) {
    TestTrack t;
    int propTag = 0, carTag = 0;
    int prop = 0;
    const btTransform at(btQuaternion::getIdentity(), btVector3(0, h.half.y(), kPropZ));
    if (withProp) prop = t.world.addProp(at, h.half, h.spec, &propTag);
    auto car = t.car(0, kPropZ - 4.5f, HandlingPreset::Default, 0, &carTag);
    car->aids = noAids();
    t.run(0.3f);   // settled on its wheels
    car->chassis().setLinearVelocity(btVector3(0, 0, h.kmh / 3.6f));
    t.run(2.5f, [&] { car->input = {0, 0, 0, 0}; });
    Outcome o;
    o.kmh = car->speedKmh();
    o.carZ = car->transform().getOrigin().z();
    std::vector<RawContact> events;
    t.world.takeContacts(events);
    for (const RawContact& e : events)
        if (!e.trigger && e.a == &carTag && e.b == &propTag) ++o.contacts;
    if (withProp) {
        EXPECT_TRUE(t.world.propTransform(prop, o.prop));
        o.broken = t.world.propBroken(prop);
        o.awake = t.world.propAwake(prop);
    }
    return o;
}

TEST_P(PropHits, TheCarKeepsItsShareOfSpeedAndThePropGivesWayOrHolds) {
    const PropHit& h = GetParam();
    const Outcome free = roll(h, false);
    const Outcome hit = roll(h, true);
    ASSERT_GT(free.kmh, 0.5f * h.kmh) << "the free run should keep rolling";
    // Touching it was a collision the driving rules hear of, once.
    EXPECT_EQ(hit.contacts, 1) << h.what;
    EXPECT_EQ(hit.broken, h.broken) << h.what;
    const btVector3 moved = hit.prop.getOrigin() - btVector3(0, h.half.y(), kPropZ);
    const float upright = hit.prop.getBasis().getColumn(1).dot(btVector3(0, 1, 0));
    if (h.spec.breakImpulse > 0.0f && !h.broken) {
        // It held: the car stopped short of it, and it stands where it stood.
        EXPECT_LT(hit.carZ, kPropZ - 1.5f) << h.what;
        EXPECT_LT(moved.length(), 0.25f) << h.what;
        EXPECT_GT(upright, 0.98f) << h.what;
        return;
    }
    const float kept = hit.kmh / free.kmh;
    EXPECT_GE(kept, h.keptAtLeast) << h.what << ": " << hit.kmh << " km/h against " << free.kmh;
    EXPECT_LE(kept, h.keptAtMost) << h.what << ": " << hit.kmh << " km/h against " << free.kmh;
    EXPECT_GT(hit.carZ, kPropZ + 3.0f) << h.what << ": the car should be through";
    EXPECT_GT(moved.length(), 2.0f) << h.what << " should be knocked away";
}

INSTANTIATE_TEST_SUITE_P(
    Props, PropHits,
    ::testing::Values(
        PropHit{"cone at 50 km/h", {0.2f, 0.35f, 0.2f}, {3.0f, 0.0f}, 50.0f, 0.95f, 1.01f, false},
        PropHit{"cone at 100 km/h", {0.2f, 0.35f, 0.2f}, {3.0f, 0.0f}, 100.0f, 0.95f, 1.01f, false},
        PropHit{"tyre stack at 60 km/h", {0.7f, 0.6f, 0.7f}, {60.0f, 0.0f}, 60.0f, 0.8f, 0.99f, false},
        PropHit{"lamp post bumped at 12 km/h", {0.15f, 3.25f, 0.15f}, {120.0f, 4000.0f}, 12.0f, 0, 0, false},
        PropHit{"lamp post hit at 40 km/h", {0.15f, 3.25f, 0.15f}, {120.0f, 4000.0f}, 40.0f, 0.6f, 0.95f, true},
        PropHit{"lamp post hit at 100 km/h", {0.15f, 3.25f, 0.15f}, {120.0f, 4000.0f}, 100.0f, 0.75f, 0.97f, true}));

TEST(Props, AKnockedConeComesToRestAndStaysThere) {
    TestTrack t;
    const btVector3 half(0.2f, 0.35f, 0.2f);
    const int cone = t.world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(0, half.y(), 15)), half, {3.0f, 0.0f}, nullptr);
    EXPECT_FALSE(t.world.propAwake(cone));   // standing props sleep until touched
    auto car = t.car();
    car->aids = noAids();
    t.run(0.3f);
    car->chassis().setLinearVelocity(btVector3(0, 0, 40 / 3.6f));
    t.run(1.5f);
    car->input = {0, 1, 0, 0};
    t.run(8.0f);   // the car stops; the cone rolls out and settles
    EXPECT_FALSE(t.world.propAwake(cone));
    btTransform rest;
    ASSERT_TRUE(t.world.propTransform(cone, rest));
    EXPECT_GT(rest.getOrigin().z(), 17.0f);
    EXPECT_LT(rest.getOrigin().y(), 0.5f);   // on the ground, not hovering
    car->input = {0, 0, 0, 0};
    t.run(3.0f);
    btTransform later;
    ASSERT_TRUE(t.world.propTransform(cone, later));
    EXPECT_EQ(later.getOrigin(), rest.getOrigin());
}

TEST(Props, AConeFarFromEveryCarIsStillThereWhenAFastCarArrives) {
    TestTrack t;
    int coneTag = 0, carTag = 0;
    const btVector3 half(0.2f, 0.35f, 0.2f);
    const int cone = t.world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(0, half.y(), 400)), half, {3.0f, 0.0f}, &coneTag);
    auto car = t.car(0, 0, HandlingPreset::Default, 0, &carTag);
    car->aids = noAids();
    t.run(0.3f);
    car->chassis().setLinearVelocity(btVector3(0, 0, 200 / 3.6f));
    t.run(9.0f, [&] { car->input = {1, 0, 0, 0}; });
    ASSERT_GT(car->transform().getOrigin().z(), 410.0f);
    std::vector<RawContact> events;
    t.world.takeContacts(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].b, &coneTag);
    btTransform now;
    ASSERT_TRUE(t.world.propTransform(cone, now));
    EXPECT_GT(now.getOrigin().z(), 405.0f);
}

// Standing props are out of the simulation: a car driving a street of them brings in only
// those it passes close by, and they leave again once they are at rest with nothing moving near.
// A kinematic box (a traffic car) reaching a prop knocks it as a car would.
TEST(Props, OnlyThePropsSomethingMovingNearsAreSimulated) {
    TestTrack t;
    const btVector3 bin(0.3f, 0.5f, 0.35f);
    std::vector<int> far, kerb;
    for (int i = 0; i < 200; ++i)   // a town's worth, well away from the road
        far.push_back(t.world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(30.0f + 3.0f * (i % 20), bin.y(), 10.0f * (i / 20))),
                                      bin, {16.0f, 0.0f}, nullptr));
    for (int i = 0; i < 5; ++i)     // by the road, 1.2 m from the car's side
        kerb.push_back(t.world.addProp(btTransform(btQuaternion::getIdentity(), btVector3(2.4f, bin.y(), 20.0f + 15.0f * i)),
                                       bin, {16.0f, 0.0f}, nullptr));
    auto car = t.car();
    car->aids = noAids();
    t.run(0.3f);
    EXPECT_EQ(t.world.simulatedProps(), 0);
    car->chassis().setLinearVelocity(btVector3(0, 0, 60 / 3.6f));
    int most = 0;
    t.run(5.5f, [&] { car->input = {0.3f, 0, 0, 0}; most = std::max(most, t.world.simulatedProps()); });
    EXPECT_GT(most, 0);          // the kerb's bins came in as the car passed them
    EXPECT_LE(most, 5);          // and no others
    ASSERT_GT(car->transform().getOrigin().z(), 90.0f);
    t.run(1.0f);
    EXPECT_EQ(t.world.simulatedProps(), 0);   // passed, untouched, standing again
    for (int id : kerb) EXPECT_FALSE(t.world.propAwake(id));
    btTransform at;
    ASSERT_TRUE(t.world.propTransform(kerb[0], at));
    EXPECT_EQ(at.getOrigin(), btVector3(2.4f, bin.y(), 20.0f));

    // A kinematic box sweeping along the road into a bin knocks it away.
    const btVector3 half(0.9f, 0.75f, 2.2f);
    int box = t.world.addBox(btTransform(btQuaternion::getIdentity(), btVector3(2.4f, 0.76f, 60.0f)), half, false, nullptr, true);
    float z = 60.0f;
    t.run(1.5f, [&] {
        z -= 12.0f * kStep;
        t.world.moveBox(box, btTransform(btQuaternion::getIdentity(), btVector3(2.4f, 0.76f, z)), kStep);
    });
    ASSERT_TRUE(t.world.propTransform(kerb[2], at));   // the bin at z = 50
    EXPECT_LT(at.getOrigin().z(), 48.0f);
    t.world.removeBox(box);
    t.run(6.0f);
    EXPECT_EQ(t.world.simulatedProps(), 0);   // at rest where it was knocked, standing there
    for (int id : far) EXPECT_FALSE(t.world.propAwake(id));
}

} // namespace
} // namespace tv::testing
