// Every driving scene builds, spawns the chosen car under its garage name and keeps its
// stored-name objects clear of the profile's keys and of each other.
#include <set>

#include "driving/car_drifting.h"
#include "driving_fixture.h"
#include "platform/vehicle.h"
#include "profile/keys.h"
#include "scenes/cars.h"
#include "scenes/driving_common.h"

namespace {

// Loads the driving scenes in turn, with the chosen car written into the profile beforehand, and
// checks the player object that appears. Scene code reports its problems as log lines with the
// prefixes "scenes:" and "driving:", so an empty result from logged() means a good build. The last
// two tests check the register of stored names, which scenes fill through claimStoredName().
const char* const kScenes[] = {"City", "City With Traffic", "City2", "City2 With Traffic",
                               "DriftArena", "DriftArena1", "DriftArena2"};

class EveryDrivingScene : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryDrivingScene, SpawnsTheSelectedCarUnderItsGarageName) {
    DrivingSession d([](tv::SqliteStore& s) { s.setInt("SelectedCar", 2); });
    d.load(GetParam());
    d.frames(3);
    tv::Object* car = d.player();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->name(), scenes::carName(2));
    auto* controller = car->getComponent<tv::VehicleController>();
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->antiLockBrakes);
    EXPECT_FALSE(controller->tractionControl);
    EXPECT_FALSE(controller->stabilityControl);
    EXPECT_FALSE(controller->steeringAssist);
    EXPECT_TRUE(controller->tractionAssist);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(d.logged("scenes:").empty()) << d.logged("scenes:").front();
    EXPECT_TRUE(d.logged("driving:").empty()) << d.logged("driving:").front();
}

TEST_P(EveryDrivingScene, HoldsATemplateForEveryCar) {
    for (int i = 0; i < scenes::carCount(); ++i) {
        // A new session for each car, because the choice has to be in the profile before the game
        // starts.
        DrivingSession d([i](tv::SqliteStore& s) { s.setInt("SelectedCar", i); });
        d.load(GetParam());
        ASSERT_TRUE(d.player()) << "car " << i;
        EXPECT_EQ(d.player()->name(), scenes::carName(i));
        if (std::string(GetParam()).rfind("DriftArena", 0) == 0) EXPECT_TRUE(d.player()->getComponent<CarDrifting>());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryDrivingScene, ::testing::ValuesIn(kScenes),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names may not contain spaces: "City With Traffic" becomes
                             // "CityWithTraffic".
                             std::erase(n, ' ');
                             return n;
                         });

TEST(DrivingScenes, StoredNamesAreUniqueAndNoProfileKey) {
    DrivingSession d;
    // All scenes are loaded in one session so that their names are compared across scenes too.
    for (const char* scene : kScenes) d.load(scene);
    std::set<std::string> seen;
    for (const auto& [scene, name] : scenes::claimedStoredNames()) {
        EXPECT_FALSE(keys::isCatalogueKey(name)) << scene << ": " << name;
        EXPECT_TRUE(seen.insert(name).second) << scene << ": " << name << " twice";
    }
    EXPECT_GE(seen.size(), 4u * 22u);   // pickups and packages of the four city scenes
    EXPECT_TRUE(d.logged("scenes:").empty());
}

TEST(DrivingScenes, ANameThatIsAProfileKeyIsRefused) {
    DrivingSession d;
    scenes::beginStoredNames("Test");
    EXPECT_FALSE(scenes::claimStoredName("Test", "Money"));
    EXPECT_FALSE(scenes::claimStoredName("Test", "Car3"));
    EXPECT_TRUE(scenes::claimStoredName("Test", "Crate_01"));
    EXPECT_FALSE(scenes::claimStoredName("Test", "Crate_01"));
    // One line for each refusal: the two profile keys and the second Crate_01. The accepted claim
    // logs nothing.
    EXPECT_EQ(d.logged("scenes:").size(), 3u);
    scenes::beginStoredNames("Test");
}

} // namespace
