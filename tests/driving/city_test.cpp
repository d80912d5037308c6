// The city scenes: mode switches, pickups and their flags, the checkpoint cycle, colour
// packages, the odometer, the jump, tail lights and look-at signs.
#include <cmath>

#include "driving/bonus_earner.h"
#include "driving/car_utilities.h"
#include "driving/checkpoint_system.h"
#include "driving/package_type.h"
#include "driving_fixture.h"
#include "platform/pickup.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"

namespace {

std::string at(tv::Vec3 p, float up = 0.3f) {
    return std::to_string(p.x) + " " + std::to_string(p.y + up) + " " + std::to_string(p.z);
}

struct Mode {
    const char* scene;
    int checkPointMode;   // -1: absent
    bool checkpointsShown;
    bool trafficActive;
};

class ModeSwitches : public ::testing::TestWithParam<Mode> {};

TEST_P(ModeSwitches, CheckpointsByTheModeTrafficByTheScene) {
    const Mode m = GetParam();
    // This callback writes the key ahead of the garage's start; the second write below is the one
    // that decides what the loaded scene sees.
    DrivingSession d([&](tv::SqliteStore& s) {
        if (m.checkPointMode >= 0) s.setInt("CheckPointMode", m.checkPointMode);
    });
    // The garage writes 0 at its start; the mode chosen there is written afterwards.
    if (m.checkPointMode >= 0) d.store().setInt("CheckPointMode", m.checkPointMode);
    d.load(m.scene);
    EXPECT_EQ(d.shown("CheckPoints"), m.checkpointsShown);
    tv::Object* spawner = d.player()->findChild("TrafficSpawner");
    // The spawner must be found even where it is inactive, since half of the question is whether
    // it is switched off. A null here would be dereferenced by the next check.
    ASSERT_TRUE(spawner);
    EXPECT_EQ(spawner->activeSelf(), m.trafficActive);
}

// Mode 2 hides the checkpoints just as 0 does; 1 is the value that shows them. Traffic runs in the
// "With Traffic" scenes whether the mode is 0 or 1, so the two switches do not depend on each
// other.
INSTANTIATE_TEST_SUITE_P(Scenes, ModeSwitches,
                         ::testing::Values(Mode{"City", 1, true, false}, Mode{"City", 0, false, false},
                                           Mode{"City", 2, false, false}, Mode{"City With Traffic", 1, true, true},
                                           Mode{"City2", 1, true, false}, Mode{"City2 With Traffic", 0, false, true}));

struct Collected {
    const char* scene;
    const char* pickup;
    int stored;
    bool shown;
};

class PickupsAtLoad : public ::testing::TestWithParam<Collected> {};

TEST_P(PickupsAtLoad, HiddenInCityOnlyWhenTheirNameHoldsOne) {
    const Collected c = GetParam();
    DrivingSession d([&](tv::SqliteStore& s) { s.setInt(c.pickup, c.stored); });
    d.load(c.scene);
    EXPECT_EQ(d.shown(c.pickup), c.shown);
}

// In "City" the stored value must be exactly 1 to hide the bonus: 2 leaves it visible like 0. The
// rows for "City2" and "City With Traffic" store 1 and still expect the bonus to be shown.
INSTANTIATE_TEST_SUITE_P(Flags, PickupsAtLoad,
                         ::testing::Values(Collected{"City", "MoneyBonus_C1_03", 1, false},
                                           Collected{"City", "MoneyBonus_C1_03", 2, true},
                                           Collected{"City", "MoneyBonus_C1_03", 0, true},
                                           Collected{"City2", "MoneyBonus_C2_03", 1, true},
                                           Collected{"City With Traffic", "MoneyBonus_C1T_03", 1, true}));

// Two bonuses overlap here. At 30 frames a second the money is taken in frame 1 and the checkpoint
// in frame 91, and the first bonus's call falls due after 120 frames. By frame 122 it has cleared
// the flag and the text, though the checkpoint's bonus is only about a second old. The money goes
// up by 500 and then by 300, 800 in all.
TEST(Pickups, ThePickupsCallClearsTheFlagEvenAfterANewerBonus) {
    DrivingSession d;
    // Set after the session has started because the garage writes 0 at its start. In this mode a
    // checkpoint pays money, which the second bonus needs.
    d.store().setInt("CheckPointMode", 1);
    d.load("City");
    auto* earner = d.player()->getComponent<BonusEarner>();
    const int money = d.store().getInt("Money");
    d.run("place tag:Player " + at(d.object("MoneyBonus_C1_01")->position()));
    d.frames(1);
    EXPECT_TRUE(earner->getBonus);
    EXPECT_EQ(d.store().getInt("Money"), money + 500);
    d.frames(89);   // 3 s
    d.run("place tag:Player " + at(d.object("CheckPoint_01")->position()));
    d.frames(1);
    EXPECT_EQ(d.store().getInt("Money"), money + 800);
    EXPECT_EQ(d.text("Bonus_Text"), "+300");
    d.frames(31);   // the pickup's call, 4 s after it, is due
    EXPECT_FALSE(earner->getBonus);
    EXPECT_FALSE(d.shown("Bonus_Text"));
}

struct Reached {
    const char* pickup;
    tv::PickupKind kind;
};

class PickupEvents : public ::testing::TestWithParam<Reached> {};

// The outputs hear of a pickup from the code that collects it: one event, in that frame alone
// (in checkpoint mode a checkpoint also pays money, still one event of a checkpoint).
TEST_P(PickupEvents, ReachingAPickupIsOneEventOfItsKindInThatFrame) {
    const Reached r = GetParam();
    DrivingSession d;
    d.store().setInt("CheckPointMode", 1);
    d.load("City");
    tv::Object* pickup = d.object(r.pickup);
    ASSERT_TRUE(pickup);
    // The list must be empty before the car is moved, so that the event found later comes from the
    // pickup it is placed on.
    d.frames(2);
    EXPECT_TRUE(d.engine().frameView().pickups().empty());
    d.run("place tag:Player " + at(pickup->position()));
    d.frames(1);
    const auto& collected = d.engine().frameView().pickups();
    // ASSERT rather than EXPECT, as the next lines read element 0.
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].kind, r.kind);
    EXPECT_EQ(collected[0].name, r.pickup);
    // The car has not been moved away, so this frame shows that staying at the place does not
    // repeat the event.
    d.frames(1);
    EXPECT_TRUE(d.engine().frameView().pickups().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PickupEvents,
                         ::testing::Values(Reached{"MoneyBonus_C1_01", tv::PickupKind::Money},
                                           Reached{"Package_C1_Red_01", tv::PickupKind::Package},
                                           Reached{"CheckPoint_01", tv::PickupKind::Checkpoint}));

struct Cycle {
    int n;
    int start;
    std::vector<int> lit;   // the lit checkpoint after each pass
};

class CheckpointCycle : public ::testing::TestWithParam<Cycle> {};

// Builds its own row of n points with just the start one active and calls enableNextCheckPoint
// directly, with no car involved. After each call exactly one child may be active, and it must be
// the one currentPoint names.
TEST_P(CheckpointCycle, LightsTheNextOneEndlessly) {
    const Cycle c = GetParam();
    DrivingSession d;
    d.load("City2");
    tv::Object& parent = tv::createObject("CheckPoints");
    for (int i = 0; i < c.n; ++i) tv::createObject("P" + std::to_string(i), &parent).setActive(i == c.start);
    auto& cycle = tv::createObject("Runner").addComponent<checkpointSystem>();
    // Set before the first frame, in which the component gathers its points, so that the cycle
    // begins where the active child is.
    cycle.currentPoint = c.start;
    d.frames(1);
    // Guards the loop below, which relies on the component having taken the points made here and
    // not some others.
    ASSERT_EQ(cycle.checkPoints.size(), static_cast<size_t>(c.n));
    for (int lit : c.lit) {
        cycle.enableNextCheckPoint();
        EXPECT_EQ(cycle.currentPoint, lit);
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(parent.child(i).activeSelf(), i == lit) << "checkpoint " << i;
    }
}

// With three points from 0 the lit one goes 1, 2, 0, 1, wrapping after the last. With a single
// point the next one is the same one, so it must still be lit after the step. A start at 2 of 4
// goes to 3 and then wraps to 0.
INSTANTIATE_TEST_SUITE_P(Runs, CheckpointCycle,
                         ::testing::Values(Cycle{3, 0, {1, 2, 0, 1}}, Cycle{1, 0, {0, 0}}, Cycle{4, 2, {3, 0}}));

TEST(Packages, ACollectedPackageStaysGoneAndCountsItsColour) {
    DrivingSession d;
    d.load("City");
    tv::Object* red = d.object("Package_C1_Red_01");
    ASSERT_TRUE(red);
    auto* package = red->getComponent<PackageType>();
    // Compares the material itself, not its colour: the renderer must hold the very one that the
    // component keeps for red.
    EXPECT_EQ(red->getComponent<tv::Renderer>()->material, package->redPackageMat);
    EXPECT_EQ(d.object("Package_C1_Green_01")->getComponent<tv::Renderer>()->material,
              d.object("Package_C1_Green_01")->getComponent<PackageType>()->greenPackageMat);
    const int money = d.store().getInt("Money");
    d.run("place tag:Player " + at(red->position()));
    d.frames(1);
    EXPECT_EQ(d.store().getInt("Package_C1_Red_01"), 1);
    EXPECT_EQ(d.store().getInt("RedPackages"), 1);
    // A package raises the count of its colour and pays no money, unlike a money bonus.
    EXPECT_EQ(d.store().getInt("Money"), money);
    // The lookup also finds inactive objects, as the one after the reload shows, so null here
    // means that the object is gone and not merely hidden. For that reason the pointer in red is
    // not used again.
    EXPECT_FALSE(d.object("Package_C1_Red_01"));
    d.load("City");
    tv::Object* again = d.object("Package_C1_Red_01");
    ASSERT_TRUE(again);
    // On the second load the object exists again, but the 1 stored under its own name keeps it
    // inactive. The second red package has no such entry and stays visible.
    EXPECT_FALSE(again->activeSelf());
    EXPECT_TRUE(again->getComponent<PackageType>()->isCollected);
    EXPECT_TRUE(d.shown("Package_C1_Red_02"));
}

struct Drive {
    std::vector<float> drives;   // units travelled in each drive (one jump each)
    int km;
};

class Odometer : public ::testing::TestWithParam<Drive> {};

// Each drive is a single jump straight up, as the odometer counts height too. Loading the scene
// again puts the car back and begins the next drive. The total is read without leaving the last
// scene, so the distance must already be stored while driving.
TEST_P(Odometer, AddsTheDrivesUpWithTheirRemainders) {
    DrivingSession d;
    for (float units : GetParam().drives) {
        d.load("DriftArena");
        const tv::Vec3 p = d.player()->position();
        d.run("place tag:Player " + at(p, units));
        d.frames(1);   // counted before the car falls back
    }
    EXPECT_EQ(d.store().getInt("KM"), GetParam().km);
}

// Going by the 901 metres for 750 units, a unit counts as about 1.2 metres. So 900 units make
// about 1080 metres, 1 km, while 800 make about 960 and leave KM at 0. Twice 800 gives about 1920
// metres and KM 1, which works only if the first drive's remainder is kept.
INSTANTIATE_TEST_SUITE_P(Drives, Odometer,
                         ::testing::Values(Drive{{900.0f}, 1}, Drive{{800.0f}, 0}, Drive{{800.0f, 800.0f}, 1},
                                           Drive{{1700.0f}, 2},
                                           // ten drives of 0.9 km each (901 odometer metres)
                                           Drive{std::vector<float>(10, 750.0f), 9}));

TEST(CarUtilities, TheJumpAndTheFallLiftCountAsDistance) {
    DrivingSession d;
    d.load("City");
    d.frames(30);
    // The readings are taken after thirty frames, so whatever the car moves just after the load
    // stays out of the difference.
    auto* odometer = d.player()->getComponent<DistanceCalculator>();
    const float before = odometer->distanceTravelled;
    const float y = d.player()->position().y;
    d.engine().pressKey(tv::Key::J);
    d.frames(1);
    EXPECT_NEAR(d.player()->position().y, y + 10.0f, 0.1f);
    d.frames(1);   // the odometer sees it in the next frame
    EXPECT_NEAR(odometer->distanceTravelled - before, 10.0f, 0.2f);
    const tv::Vec3 p = d.player()->position();
    // Puts the car below the city at height -15. One frame later it must be near 25, that is 40
    // units higher.
    d.run("place tag:Player " + std::to_string(p.x) + " -15 " + std::to_string(p.z));
    d.frames(1);
    EXPECT_NEAR(d.player()->position().y, 25.0f, 0.2f);
}

TEST(CarUtilities, TailLightsRedWhileBrakingOrReversing) {
    DrivingSession d;
    d.load("City");
    d.frames(2);
    auto* lights = d.player()->findChild("Taillights")->getComponent<tv::Renderer>();
    auto* pedal = d.object("Pedal_Brake")->getComponent<tv::PedalButton>();
    auto* car = d.player()->getComponent<tv::VehicleController>();
    EXPECT_EQ(lights->material->color, tv::color255(150, 150, 150, 255));
    pedal->setHeld(true);
    d.frames(1);
    EXPECT_EQ(lights->material->color, tv::Color(1, 0, 0, 1));
    pedal->setHeld(false);
    d.frames(1);
    EXPECT_EQ(lights->material->color, tv::color255(150, 150, 150, 255));
    // The pedal is up and the lights were just seen grey, so the red that follows can come from
    // the direction alone. onUpdate is called by hand so that no frame lies between in which
    // driveDirection could change.
    car->driveDirection = -1;
    d.engine().findAnyByName("CarUtilities")->getComponent<Fren>()->onUpdate();
    EXPECT_EQ(lights->material->color, tv::Color(1, 0, 0, 1));
}

struct CarButton {
    const char* scene;
    const char* button;
};

class CarButtons : public ::testing::TestWithParam<CarButton> {};

// The dashboard's reset button puts a car lying on its roof back on its wheels; the repair
// button clears its damage.
TEST_P(CarButtons, ResetUprightsAndRepairClearsTheDamage) {
    const CarButton b = GetParam();
    DrivingSession d;
    d.load(b.scene);
    d.frames(3);
    auto* car = d.player()->getComponent<tv::VehicleController>();
    const bool reset = std::string(b.button) == "Button_Reset";
    // A turn of 180 about z points the car's up axis at the ground, so its y starts at -1. The
    // check wants more than 0.95, which is within about 18 degrees of upright.
    if (reset) d.player()->setRotation(tv::fromEuler(0, 30, 180));
    else car->damage = 0.6f;
    d.run(std::string("click ") + b.button);
    d.frames(2);
    if (reset) EXPECT_GT(tv::rotate(d.player()->rotation(), {0, 1, 0}).y, 0.95f);
    else EXPECT_EQ(car->damage, 0.0f);
}

// The repair button is tried in a city and in an arena, the reset button in "City".
INSTANTIATE_TEST_SUITE_P(Dashboard, CarButtons,
                         ::testing::Values(CarButton{"City", "Button_Reset"}, CarButton{"City2", "Button_Repair"},
                                           CarButton{"DriftArena1", "Button_Repair"}));

class LookAtSigns : public ::testing::TestWithParam<int> {};

TEST_P(LookAtSigns, FaceTheCameraOrVanishInACheckpointRun) {
    const int checkpointRun = GetParam();
    DrivingSession d;
    d.store().setInt("CheckPointMode", checkpointRun);
    d.load("City");
    tv::Object* sign = d.object("LookAtSign_01");
    const tv::Quat before = sign->rotation();
    // Brings the car to within 7 units of the sign, on its -x side, and gives the sign ten frames
    // to react.
    d.run("place tag:Player " + at(sign->position() + tv::Vec3{-7, 0, 0}));
    d.frames(10);
    if (checkpointRun == 1) {
        EXPECT_FALSE(sign->activeSelf());
        // The rest is about a sign that stays and turns, so a checkpoint run ends here with the
        // sign inactive.
        return;
    }
    EXPECT_TRUE(sign->activeSelf());
    EXPECT_GT(tv::angleBetween(before, sign->rotation()), 1.0f);
    // it keeps facing the camera point after the car left
    d.run("place tag:Player " + at(sign->position() + tv::Vec3{-200, 0, 0}));
    d.frames(10);
    // Taken afresh after the car's second move, because the camera point has moved since. A dot
    // product above 0.99 allows the sign to be off by about 8 degrees.
    const tv::Vec3 toCamera = tv::normalized(d.object("CameraTarget")->position() - sign->position());
    EXPECT_GT(tv::dot(sign->forward(), toCamera), 0.99f);
}

INSTANTIATE_TEST_SUITE_P(Modes, LookAtSigns, ::testing::Values(0, 1));

} // namespace

namespace {

// A gentle turn at city speed: the car's heading and place after it.
struct Turn {
    tv::Vec3 position;
    tv::Vec3 forward;
};

// Loads "City" itself, so both callers start from the same place whatever they drove before. At 30
// frames a second it is four seconds of full throttle, then two more with slight steering.
Turn gentleTurn(DrivingSession& d) {
    d.load("City");
    d.run("drive throttle 1");
    d.frames(120);
    d.run("drive steer 0.15");
    d.frames(60);
    return {d.player()->position(), d.player()->forward()};
}

// The vehicle settings are reached without a session, so what an arena sets there could outlive
// it. The first run gives the reference; the second passes through "DriftArena" and must end in
// the same place and heading.
TEST(Handling, TheCityDrivesAsFreshAfterAnArena) {
    DrivingSession fresh;
    const Turn before = gentleTurn(fresh);
    EXPECT_EQ(tv::vehicleSettings().handlingPreset, tv::HandlingPreset::Default);

    DrivingSession after;
    after.load("DriftArena");
    after.frames(5);
    // Proves that the arena did change the preset; otherwise the comparison below would pass
    // without testing anything.
    EXPECT_EQ(tv::vehicleSettings().handlingPreset, tv::HandlingPreset::Drift);
    after.run("drive throttle 0");
    const Turn turn = gentleTurn(after);
    EXPECT_EQ(tv::vehicleSettings().handlingPreset, tv::HandlingPreset::Default);
    EXPECT_NEAR(tv::distance(turn.position, before.position), 0.0f, 0.05f);
    // Both directions have length 1, so a dot product within 1e-4 of 1 means that the headings
    // differ by less than one degree.
    EXPECT_NEAR(tv::dot(turn.forward, before.forward), 1.0f, 1e-4f);
}

} // namespace
