// The dynamic resolution in a real window timed as played: a drive whose frames are slowed
// draws its 3D view smaller, a step a second at most, down to the lowest quality's half sides,
// the interface at the window's size; the garage, the lowest quality and runs of fixed frame
// times (every picture-comparing test) keep the share the game asks for. The first start's
// quality level: picked on a fresh profile, kept for the next start, never over a player's choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/app.h"
#include "platform/store.h"
#include "window_game.h"

namespace tv {
namespace {

using testing::WindowGame;

const char* kSetUp = "set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n";
const char* kDrive = "click Button_Drive\nclick Button_FreeMode\nclick Button_City\nframes 4\nexpect scene City\n"
                     "drive throttle 0.5\n";

front::WindowOptions played(int w = 1280, int h = 720) {
    front::WindowOptions o;
    o.width = w;
    o.height = h;
    o.audio = false;
    return o;   // real frame times, paced: timed as played
}

// The share the `view` command prints.
float viewShare(WindowGame& game) {
    const size_t from = game.out.str().size();
    EXPECT_EQ(game.run("view\n"), 0) << game.err.str();
    return std::stof(game.out.str().substr(from));
}

// Real frames for that much wall-clock time, however long each takes.
void playFor(WindowGame& game, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) game.window->frame();
}

std::vector<std::string> changeLines(size_t from) {
    std::vector<std::string> lines;
    for (size_t i = from; i < logLines().size(); ++i)
        if (logLines()[i].rfind("front: the 3D view at ", 0) == 0) lines.push_back(logLines()[i]);
    return lines;
}

TEST(WindowFrameBudget, ASlowedDriveShrinksTheViewOnceASecondDownToHalfTheSides) {
    WindowGame game("budget-slow");
    ASSERT_EQ(game.open(played()), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + kDrive), 0) << game.err.str();
    const size_t from = logLines().size();
    ASSERT_EQ(game.run("view slow 150\n"), 0) << game.err.str();
    // Second by second until the floor, however slowly this machine draws (a judgement needs
    // six frames as well as a second).
    const auto began = std::chrono::steady_clock::now();
    double seconds = 0;
    while (game.window->renderWidth() > 640 && seconds < 60) {
        playFor(game, 1.0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    EXPECT_FLOAT_EQ(viewShare(game), 0.5f);
    EXPECT_EQ(game.window->renderWidth(), 640);
    EXPECT_EQ(game.window->windowWidth(), 1280);   // the interface keeps the window's pixels
    EXPECT_EQ(game.session->engine().screenWidth, 1280) << "the game's own resolution is not the dynamic one";
    const std::vector<std::string> changes = changeLines(from);
    EXPECT_GE(changes.size(), 1u);
    EXPECT_LE(static_cast<double>(changes.size()), seconds + 1.0) << "more than one change a second";
    // Switched off, the 3D view is the game's own size at once.
    ASSERT_EQ(game.run("view fixed\nframes 1\n"), 0) << game.err.str();
    EXPECT_FLOAT_EQ(viewShare(game), 1.0f);
    EXPECT_NE(game.run("view slow fast\n"), 0);
    EXPECT_NE(game.err.str().find("not a number of milliseconds"), std::string::npos) << game.err.str();
}

struct HoldCase {
    const char* name;
    bool fixedFrames;       // frames of a fixed game time, however long they take
    const char* quality;    // the button pressed first
    const char* where;      // console lines to a place
    float share;            // the share kept
};

class WindowFrameBudgetHolds : public ::testing::TestWithParam<HoldCase> {};

TEST_P(WindowFrameBudgetHolds, TheShareTheGameAsksForWhateverTheFramesCost) {
    const HoldCase& c = GetParam();
    WindowGame game(std::string("budget-") + c.name);
    front::WindowOptions o = played();
    if (c.fixedFrames) {
        o.pace = false;
        o.fixedFrameSeconds = 1.0f / 30.0f;
    }
    ASSERT_EQ(game.open(o), "");
    const size_t from = logLines().size();
    ASSERT_EQ(game.run(std::string(kSetUp) + "click Button_Settings\nclick " + c.quality + "\nkey Escape\nframes 2\n" + c.where +
                       "view slow 150\n"),
              0)
        << game.err.str();
    playFor(game, 3.0);
    EXPECT_FLOAT_EQ(viewShare(game), c.share);
    EXPECT_TRUE(changeLines(from).empty()) << changeLines(from).front();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WindowFrameBudgetHolds,
    ::testing::Values(HoldCase{"fixed_frame_times", true, "Button_Quality_High", kDrive, 1.0f},
                      HoldCase{"the_garage", false, "Button_Quality_High", "", 1.0f},
                      HoldCase{"the_lowest_quality", false, "Button_Quality_Low", kDrive, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowFirstStart, ASmallWindowStartsAtHighAndTheLevelInEffectIsKeptForTheNextStart) {
    WindowGame game("first-small");
    ASSERT_EQ(game.open(played()), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + "expect store StartQualityLevel == 2\n"), 0) << game.err.str();
    EXPECT_NE(std::find(logLines().begin(), logLines().end(), "front: first start on a 1280x720 window: quality 2"),
              logLines().end());
    EXPECT_FALSE(store().hasKey("QualityLevel")) << "the game's own record of a choice is the player's to write";
    ASSERT_EQ(game.run("click Button_Settings\nclick Button_Quality_Low\nframes 2\nexpect store StartQualityLevel == 0\n"), 0)
        << game.err.str();
    // The next start begins at Low, without a pick.
    game.console.reset();
    game.window.reset();
    game.session.reset();
    ASSERT_EQ(game.open(played()), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + "frames 2\n"), 0) << game.err.str();
    EXPECT_EQ(graphics().qualityLevel, 0);
    EXPECT_EQ(game.window->renderWidth(), 640);
    for (const std::string& line : logLines()) EXPECT_EQ(line.rfind("front: first start", 0), std::string::npos) << line;
}

TEST(WindowFirstStart, APlayersChoiceBeforeTheLargeWindowsPickStands) {
    WindowGame game("first-large");
    ASSERT_EQ(game.open(played(2265, 945)), "");
    // Half a game second lets the garage load however fast the frames come, and is well inside the
    // pick's own second and a half.
    ASSERT_EQ(game.run(std::string(kSetUp) + "click Button_Settings\nclick Button_Quality_Medium\n"), 0) << game.err.str();
    playFor(game, 3.0);
    ASSERT_EQ(game.run("expect store StartQualityLevel == 1\n"), 0) << game.err.str();
    EXPECT_EQ(graphics().qualityLevel, 1);
    EXPECT_NE(std::find(logLines().begin(), logLines().end(), "front: quality 1 chosen before the first start's pick"),
              logLines().end());
}

} // namespace
} // namespace tv
