// The first-run set-up and the one-time ownership migration, on a store in memory.
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "engine/world.h"
#include "profile/keys.h"
#include "profile/profile_steps.h"
#include "store/sqlite_store.h"

namespace {

// A store kept in a map, enough for the profile steps.
class MapStore : public tv::PreferenceStore {
public:
    // The variant remembers the type of the last write, so a key set as a float and read by getInt
    // counts as absent. std::less<> lets find take a string_view without building a std::string
    // first.
    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values;
    int getInt(std::string_view k) const override {
        auto it = values.find(k);
        // A missing key and a key of another type both give 0, which is also what a stored 0
        // gives; hasKey tells a missing key from a stored 0.
        return it != values.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : 0;
    }
    float getFloat(std::string_view k, float d) const override {
        auto it = values.find(k);
        return it != values.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : d;
    }
    std::string getString(std::string_view k) const override {
        auto it = values.find(k);
        return it != values.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second) : "";
    }
    void setInt(std::string_view k, int v) override { values[std::string(k)] = v; }
    void setFloat(std::string_view k, float v) override { values[std::string(k)] = v; }
    void setString(std::string_view k, std::string_view v) override { values[std::string(k)] = std::string(v); }
    bool hasKey(std::string_view k) const override { return values.find(k) != values.end(); }
    void deleteAll() override { values.clear(); }
};

// One profile before and after a single run of the steps. Keys left out of `after` are not
// checked.
struct MigrationCase {
    const char* name;
    std::map<std::string, int> before;
    std::map<std::string, int> after;   // keys checked afterwards (-1: absent)
};

class ProfileSteps : public ::testing::TestWithParam<MigrationCase> {
protected:
    MapStore store;
    // Points at `store` and is then handed to `current`, so the three members must keep this
    // order: they are built top down and destroyed bottom up.
    tv::World world = [this] {
        tv::World w;
        w.store = &store;
        return w;
    }();
    tv::CurrentWorld current{world};   // the steps read and write this store
};

TEST_P(ProfileSteps, ShapeTheProfileAsTheCatalogueSays) {
    for (auto& [k, v] : GetParam().before) store.setInt(k, v);
    profile::runFirstRunOrMigration(0);
    for (auto& [k, v] : GetParam().after) {
        // Absence has to be asked of hasKey, since getInt would report a missing key as 0.
        if (v < 0)
            EXPECT_FALSE(store.hasKey(k)) << k;
        else
            EXPECT_EQ(store.getInt(k), v) << k;
    }
}

// A run makes at most one move in these cases: with Car3 and Car4 both 1, Car3 becomes 0 and Car4
// stays 1, but Car5 is not created. A value of 2 does not move, and ChangedCars at 1 stops the
// migration. FirstPlay at 2 counts as a first run: Money drops from 50000 to 1000, while Car5
// survives because the set-up does not clear the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSteps,
    ::testing::Values(
        MigrationCase{"fresh", {}, {{"FirstPlay", 1}, {"Car0", 1}, {"Money", 1000}, {"ChangedCars", 1}, {"SelectedCar", -1}}},
        MigrationCase{"second_load", {{"FirstPlay", 1}, {"Car0", 1}}, {{"ChangedCars", 1}, {"Car0", 1}, {"Car4", -1}}},
        // an old profile (set up before the fresh-profile mark) still migrates
        MigrationCase{"old_profile_car4", {{"FirstPlay", 1}, {"Car4", 1}}, {{"Car4", 0}, {"Car5", 1}, {"ChangedCars", 1}}},
        MigrationCase{"only_first_move", {{"FirstPlay", 1}, {"Car3", 1}, {"Car4", 1}},
                      {{"Car3", 0}, {"Car4", 1}, {"Car5", -1}, {"ChangedCars", 1}}},
        MigrationCase{"car7_to_car12", {{"FirstPlay", 1}, {"Car7", 1}}, {{"Car12", 1}, {"Car7", 0}, {"ChangedCars", 1}}},
        MigrationCase{"car6_to_car10", {{"FirstPlay", 1}, {"Car6", 1}, {"Car7", 1}}, {{"Car10", 1}, {"Car6", 0}, {"Car7", 1}}},
        MigrationCase{"only_exact_one_moves", {{"FirstPlay", 1}, {"Car3", 2}}, {{"Car3", 2}, {"Car4", -1}, {"ChangedCars", 1}}},
        MigrationCase{"already_migrated", {{"FirstPlay", 1}, {"ChangedCars", 1}, {"Car3", 1}}, {{"Car3", 1}, {"Car4", -1}}},
        MigrationCase{"firstplay_2_is_fresh_again", {{"FirstPlay", 2}, {"Money", 50000}, {"Car5", 1}},
                      {{"Money", 1000}, {"FirstPlay", 1}, {"Car0", 1}, {"Car5", 1}, {"ChangedCars", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileKeys, CatalogueKeysAreRecognised) {
    for (const char* k : {"Money", "Car0", "Car12", "RedPackages", "ödüllü", "AdvertisementadvertisementCounter"})
        EXPECT_TRUE(keys::isCatalogueKey(k)) << k;
    // Near misses: a bare prefix, a suffix that is no number, an unlisted colour and a different
    // letter case.
    for (const char* k : {"Pickup_17", "Car", "CarX", "PurplePackages", "money"})
        EXPECT_FALSE(keys::isCatalogueKey(k)) << k;
}

} // namespace
