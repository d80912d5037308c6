// The analytics event log in the profile folder.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/game_world.h"
#include "platform/services.h"
#include "services/clock_control.h"
#include "services/services_control.h"

namespace tv {
namespace {

// Writes events through the analytics() service and reads them back from analytics.jsonl, one JSON
// object a line. Each test gets an empty folder, a GameWorld that holds the service, and a device
// clock set to a fixed time, so the timestamps can be compared exactly. The folder must be set
// before logging is switched on, as the switch itself writes a line.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("torvaline-analytics-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        world_.analytics.setFolder(folder_);
        setDeviceClock({2026, 12, 23, 8, 30, 0});
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    app::GameWorld world_;   // the service and the clock of this test
    // A missing file gives an empty list; a line that is not valid JSON throws and fails the test.
    std::vector<nlohmann::json> lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(folder_ / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::filesystem::path folder_;
};

TEST_F(AnalyticsTest, EventsAreWrittenOnlyWhileEnabled) {
    analytics().logEvent("before");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "analytics.jsonl"));
    analytics().setEnabled(true);
    EXPECT_TRUE(analytics().enabled());
    // 61 seconds carry into the minute: 08:30:00 becomes 08:31:01.
    advanceDeviceClock(61);
    // Quotes and non-ASCII letters must survive the writing and parsing unchanged.
    analytics().logEvent("drive \"City\" ödüllü");
    // Switching off writes its own last line, which makes three with "enabled" and the drive;
    // "after" is dropped.
    analytics().setEnabled(false);
    analytics().logEvent("after");

    auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (nlohmann::json{{"time", "2026-12-23T08:30:00"}, {"event", "enabled"}}));
    EXPECT_EQ(got[1], (nlohmann::json{{"time", "2026-12-23T08:31:01"}, {"event", "drive \"City\" ödüllü"}}));
    EXPECT_EQ(got[2]["event"], "disabled");
    EXPECT_FALSE(analytics().enabled());
}

TEST_F(AnalyticsTest, EverySwitchOnIsRecordedAndLinesAreAppended) {
    analytics().setEnabled(true);
    // Already on, yet it is recorded again.
    analytics().setEnabled(true);
    analytics().logEvent("garage");
    auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["event"], "enabled");
    EXPECT_EQ(got[1]["event"], "enabled");
    EXPECT_EQ(got[2]["event"], "garage");
}

TEST_F(AnalyticsTest, NoFolderWritesNothing) {
    // An empty path means no folder, so even the "enabled" line goes nowhere.
    world_.analytics.setFolder({});
    analytics().setEnabled(true);
    analytics().logEvent("lost");
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

} // namespace
} // namespace tv
