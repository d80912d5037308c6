// The same console script gives the same store on every run of the program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

// A drift run in the first arena, then a pickup and a checkpoint in "City".
std::string script() {
    std::ifstream in(std::string(TORVALINE_SOURCE_DIR) + "/tests/scripts/driving/drift_arena.tvs");
    std::stringstream s;
    s << in.rdbuf();
    return s.str() +
           "click Button_Drive\nclick Button_CheckpointMode\nclick Button_City\nframes 1\n"
           "drive throttle 1\nframes 90\ndrive steer 0.5\nframes 60\n"
           "place tag:Player -305.425 0.3 299.007\nframes 2\nplace tag:Player -40 0.3 80\nframes 30\n"
           "dump store\n";
}

TEST(Determinism, TheSameScriptGivesTheSameStore) {
    const std::string args = "--now 2026-12-23T10:00:00 --locale en_US";
    TempProfile first, second;
    const RunResult a = runGame(first.dir, args, script());
    const RunResult b = runGame(second.dir, args, script());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // The dump is the last line printed.
    const auto dump = [](const std::string& out) { return out.substr(out.rfind("\n{") + 1); };
    EXPECT_EQ(dump(a.out), dump(b.out));
    EXPECT_NE(dump(a.out).find("\"HighScore\""), std::string::npos);
    EXPECT_NE(dump(a.out).find("\"MoneyBonus_C1_01\""), std::string::npos);
}

} // namespace
