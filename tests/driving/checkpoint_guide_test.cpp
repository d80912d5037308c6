// The guidance of a checkpoint run: the arrow over the car turns to the lit checkpoint, the
// texts give its number and distance, and a free drive shows none of it.
#include <cmath>

#include "driving/checkpoint_system.h"
#include "driving_fixture.h"

namespace {

std::string at(tv::Vec3 p) {
    return std::to_string(p.x) + " " + std::to_string(p.y + 0.3f) + " " + std::to_string(p.z);
}

// The ground direction from a to b.
tv::Vec3 towards(tv::Vec3 a, tv::Vec3 b) { return tv::normalized(tv::Vec3{b.x - a.x, 0, b.z - a.z}); }

// The flat arrow seen from behind the car: its point's ground part lies close to the ground
// direction to the checkpoint (exactly along it straight ahead, behind or to a side), the point
// rises for a checkpoint ahead and dips for one behind, and its face looks back at the view.
void expectTurnedTo(tv::Quat arrow, tv::Vec3 carForward, tv::Vec3 to) {
    const tv::Vec3 heading = tv::normalized(tv::Vec3{carForward.x, 0, carForward.z});
    const tv::Vec3 tip = tv::rotate(arrow, {0, 0, 1});
    const tv::Vec3 ground = tv::normalized(tv::Vec3{tip.x, 0, tip.z});
    const float ahead = tv::dot(to, heading);
    SCOPED_TRACE("checkpoint ahead by " + std::to_string(ahead));
    EXPECT_GT(tv::dot(ground, to), 0.96f);
    if (std::fabs(ahead) > 0.05f) EXPECT_EQ(tip.y > 0.0f, ahead > 0.0f);
    else EXPECT_NEAR(tip.y, 0.0f, 0.06f);
    const tv::Vec3 face = tv::rotate(arrow, {0, 1, 0});
    EXPECT_GT(tv::dot(face, heading * -1.0f), 0.7f) << "the face looks back at the view";
}

class ArrowTurn : public ::testing::TestWithParam<float> {};

TEST_P(ArrowTurn, KeepsTheSideRisesAheadAndFacesBack) {
    const float b = GetParam() * 0.0174532925f;
    const tv::Vec3 heading{0.6f, 0, 0.8f};
    const tv::Vec3 right{heading.z, 0, -heading.x};
    const tv::Vec3 to = heading * std::cos(b) + right * std::sin(b);
    const tv::Quat arrow = CheckpointGuide::arrowTurn(heading, to);
    expectTurnedTo(arrow, heading, to);
    // the screen's side: a checkpoint on the right has the point on the right
    const float side = tv::dot(tv::rotate(arrow, {0, 0, 1}), right);
    if (std::fabs(std::sin(b)) > 0.05f) EXPECT_EQ(side > 0.0f, std::sin(b) > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Bearings, ArrowTurn, ::testing::Values(0.0f, 20.0f, 45.0f, 90.0f, 135.0f, 180.0f, -30.0f, -90.0f, -160.0f));

TEST(CheckpointGuide, TheArrowOverTheCarPointsToTheLitCheckpointInCity2) {
    DrivingSession d;
    d.store().setInt("CheckPointMode", 1);
    d.load("City2");
    d.frames(1);
    tv::Object* arrow = d.object("CheckpointArrow");
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(d.shown("CheckpointArrow"));
    ASSERT_TRUE(d.shown("CheckpointGuide"));
    const tv::Vec3 first = d.object("CheckPoint_01")->position();
    const tv::Vec3 second = d.object("CheckPoint_02")->position();
    // From places all round the first checkpoint, near and far: the arrow rides above the car
    // and its point (+z) lies along the ground direction to the checkpoint.
    const tv::Vec3 offsets[] = {{0, 0, -300}, {250, 0, 0}, {-30, 0, 30}, {0, 0, 60}, {40, 0, -5}};
    for (const tv::Vec3& off : offsets) {
        const tv::Vec3 place = first + off;
        d.run("place tag:Player " + at(place));
        d.frames(1);
        const tv::Vec3 car = d.player()->position();
        EXPECT_NEAR(arrow->position().x, car.x, 0.01f);
        EXPECT_NEAR(arrow->position().z, car.z, 0.01f);
        EXPECT_GT(arrow->position().y, car.y + 2.0f) << "the arrow is above the car";
        expectTurnedTo(arrow->rotation(), d.player()->forward(), towards(car, first));
        EXPECT_EQ(d.text("Text_CheckpointNumber"), "1/8");
        const float metres = std::hypot(first.x - car.x, first.z - car.z);
        EXPECT_EQ(d.text("Text_CheckpointDistance"), std::to_string(std::lround(metres)) + " m");
    }
    // Through the first one: the arrow turns to the second.
    d.run("place tag:Player " + at(first));
    d.frames(1);
    EXPECT_EQ(d.text("Text_CheckpointNumber"), "2/8");
    const tv::Vec3 car = d.player()->position();
    expectTurnedTo(arrow->rotation(), d.player()->forward(), towards(car, second));
}

TEST(CheckpointGuide, AFreeDriveShowsNoArrowAndNoCheckpointTexts) {
    DrivingSession d;
    d.store().setInt("CheckPointMode", 0);
    d.load("City2");
    d.frames(3);
    EXPECT_FALSE(d.shown("CheckpointArrow"));
    EXPECT_FALSE(d.shown("CheckpointGuide"));
}

struct Caption {
    float metres;
    tv::SpeedUnit unit;
    const char* text;
};

class DistanceCaption : public ::testing::TestWithParam<Caption> {};

TEST_P(DistanceCaption, InTheSpeedUnit) {
    const Caption c = GetParam();
    EXPECT_EQ(CheckpointGuide::distanceCaption(c.metres, c.unit), c.text);
}

INSTANTIATE_TEST_SUITE_P(Units, DistanceCaption,
                         ::testing::Values(Caption{0.2f, tv::SpeedUnit::Kmh, "0 m"},
                                           Caption{170.4f, tv::SpeedUnit::Kmh, "170 m"},
                                           Caption{999.4f, tv::SpeedUnit::Kmh, "999 m"},
                                           Caption{999.6f, tv::SpeedUnit::Kmh, "1.0 km"},
                                           Caption{1260.0f, tv::SpeedUnit::Kmh, "1.3 km"},
                                           Caption{170.0f, tv::SpeedUnit::Mph, "560 ft"},
                                           Caption{300.0f, tv::SpeedUnit::Mph, "980 ft"},
                                           Caption{640.0f, tv::SpeedUnit::Mph, "0.4 mi"},
                                           Caption{-5.0f, tv::SpeedUnit::Kmh, "0 m"}));

} // namespace
