// When the browser's page copies the profile: at once after a commit of a change that may not
// wait, at most every SyncSchedule::kQuietSeconds while only deferred keys were committed,
// never without a new commit.

#include "store/sync_schedule.h"

#include "store_fixture.h"

namespace tv::test {
namespace {

constexpr std::string_view kDeferred[] = {"KMMetres"};

/// One moment of the page: a commit (or none) at `at` seconds, and whether the page copies then.
struct Step {
    enum Commit { None, Deferred, Urgent } commit;
    double at;
    bool copies;
};

struct ScheduleCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

constexpr double kQuiet = SyncSchedule::kQuietSeconds;

const ScheduleCase kCases[] = {
    {"nothing committed: no copy", {{Step::None, 1, false}, {Step::None, 100, false}}},
    {"an urgent commit is copied at once, each time",
     {{Step::Urgent, 1, true}, {Step::Urgent, 1.1, true}, {Step::None, 1.2, false}}},
    {"deferred commits are copied at most every quiet period",
     {{Step::Deferred, 1, false}, {Step::Deferred, 2, false}, {Step::Deferred, kQuiet - 0.1, false},
      {Step::Deferred, kQuiet + 0.1, true}, {Step::Deferred, kQuiet + 1, false},
      {Step::None, 2 * kQuiet + 0.2, true}, {Step::None, 3 * kQuiet + 1, false}}},
    {"an urgent commit does not wait for the quiet period",
     {{Step::Deferred, 1, false}, {Step::Urgent, 1.5, true}, {Step::Deferred, 2, false}}},
    {"the first deferred commit after a long quiet time is copied at once",
     {{Step::None, 60, false}, {Step::Deferred, 61, true}, {Step::Deferred, 62, false}}},
};

class SyncScheduleTable : public StoreFixture, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(SyncScheduleTable, CopiesWhenDue) {
    auto store = openStore();
    ASSERT_TRUE(store);
    store->setDeferredKeys(kDeferred);
    SyncSchedule schedule;
    schedule.synced(*store, 0);  // the page copies what the start wrote
    int value = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("at " + std::to_string(step.at) + " s");
        if (step.commit != Step::None) {
            store->setInt(step.commit == Step::Urgent ? "Money" : "KMMetres", ++value);
            store->commitFrame();
        }
        EXPECT_EQ(schedule.due(*store, step.at), step.copies);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SyncScheduleTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

} // namespace
} // namespace tv::test
