// The interface's looks in a real window (SDL's offscreen driver): the chosen quality level and
// the muted state read at a glance, F3 shows the frame times and keeps the setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "app/session.h"
#include "console/console.h"
#include "engine/engine.h"
#include "ui/ui_layout.h"
#include "front/ui_renderer.h"
#include "front/window_session.h"
#include "store/sqlite_store.h"
#include "profile/keys.h"

namespace fs = std::filesystem;
using namespace tv;

namespace {

// A variable that is set but empty counts as unset, so both cases give "offscreen".
std::string videoDriver() {
    const char* d = std::getenv("TORVALINE_TEST_VIDEODRIVER");
    return d && *d ? d : "offscreen";
}

class WindowInterface : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads both variables when its video and audio start, so they must be set before the
        // window opens. The final 1 replaces values already in the environment.
        setenv("SDL_VIDEODRIVER", videoDriver().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("torvaline-window-interface-" + std::to_string(getpid()));
        fs::remove_all(folder);
        app::SessionOptions o = app::offlineOptions(folder);
        o.headless = false;
        std::string error;
        session = app::GameSession::start(o, error);
        ASSERT_TRUE(session) << error;
        window = std::make_unique<front::WindowSession>(session->engine());
        front::WindowOptions wo;
        wo.pace = false;
        wo.audio = false;
        wo.fixedFrameSeconds = 1.0f / 30.0f;
        ASSERT_TRUE(window->open(wo, error)) << error;
        ConsoleHooks hooks;
        // Frames the console's script asks for go through the window, so the hook may run only
        // while the window exists.
        hooks.runFrame = [this] { window->frame(); };
        console = std::make_unique<Console>(session->engine(), session->store(), out, hooks);
        run("set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n");
    }
    // Takes things down in reverse order of building: the console uses the window, the store and
    // the engine, and the window uses the engine. Resetting an empty pointer does nothing, so this
    // also works when SetUp stopped early.
    void TearDown() override {
        console.reset();
        window.reset();
        session.reset();
        fs::remove_all(folder);
    }
    // Runs the lines as one script and reports its error text on a nonzero result. The ASSERT
    // leaves only this helper, so the calling test goes on after a failed script.
    void run(const std::string& lines) {
        std::istringstream script(lines);
        std::ostringstream err;
        ASSERT_EQ(console->runScript(script, err), 0) << err.str();
    }
    // Share of the pixels in the middle of an element's left end that are the chosen green.
    double greenShare(const char* name) {
        std::vector<std::uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(window->capture(rgb, w, h));
        Object* o = session->engine().findShownByName(name);
        EXPECT_NE(o, nullptr) << name;
        front::PixelRect r;
        if (!o || !front::referenceRect(*o, r)) return -1;
        // The rectangle is in layout units until here; the scale for the captured size turns it
        // into picture pixels.
        r = front::uiScale(w, h).map(r);
        int green = 0, all = 0;
        // Samples the middle half of the height, from 6 pixels in to a fifth of the width. An
        // element of 200 x 40 at (100, 50) gives rows 60 to 79 and columns 106 to 139, 680 pixels.
        for (int y = static_cast<int>(r.y + r.h * 0.25f); y < static_cast<int>(r.y + r.h * 0.75f); ++y)
            for (int x = static_cast<int>(r.x + 6); x < static_cast<int>(r.x + r.w * 0.2f); ++x) {
                const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                // The comparison adds 1 or 0. A pixel of (60, 180, 90) counts; a light grey (200,
                // 200, 200) fails on red.
                green += p[1] > 140 && p[0] < 110 && p[2] < 140;
                ++all;
            }
        // An element 30 pixels wide or less leaves no columns to sample, and -1 stands for no
        // share.
        return all ? static_cast<double>(green) / all : -1;
    }
    // Press and release each get a frame of their own, so one call is a full keystroke and
    // advances the game by two frames.
    void key(SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
        window->frame();
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        window->frame();
    }

    fs::path folder;
    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<front::WindowSession> window;
    std::unique_ptr<Console> console;
    std::ostringstream out;
};

TEST_F(WindowInterface, TheChosenQualityAndTheMutedSoundReadAtAGlance) {
    run("click Button_Settings\nframes 3\nexpect shown Panel_Settings\n");
    const int level = session->engine().graphics.qualityLevel;
    // The order must follow the quality levels 0, 1 and 2, since the index is compared with the
    // engine's level.
    const char* names[] = {"Button_Quality_Low", "Button_Quality_Medium", "Button_Quality_High"};
    for (int i = 0; i < 3; ++i) {
        if (i == level) EXPECT_GT(greenShare(names[i]), 0.9) << names[i];
        else EXPECT_LT(greenShare(names[i]), 0.05) << names[i];
    }
    // Music plays: its toggle is lit; muted, it is not, and the sound toggle beside it stays lit.
    EXPECT_GT(greenShare("Toggle_Music"), 0.9);
    // This toggle's "on" means muted, so switching it on must put its green out.
    run("toggle Toggle_Music on\nframes 2\n");
    EXPECT_LT(greenShare("Toggle_Music"), 0.05);
    EXPECT_GT(greenShare("Toggle_Sound"), 0.9);
}

TEST_F(WindowInterface, F3ShowsTheFrameTimesAndKeepsTheSetting) {
    run("frames 5\n");
    EXPECT_FALSE(session->engine().graphics.showFrameTimes);   // off on a fresh profile
    EXPECT_TRUE(window->frameTimesText().empty());
    key(SDL_SCANCODE_F3);
    run("frames 3\n");
    EXPECT_TRUE(session->engine().graphics.showFrameTimes);
    EXPECT_EQ(session->store().getInt(keys::FrameTimes), 1);
    EXPECT_NE(window->frameTimesText().find(" fps"), std::string::npos) << window->frameTimesText();
    // Drawn: its light lines over a dark plate, where nothing of it is without it.
    std::vector<std::uint8_t> shown, hidden;
    int w = 0, h = 0;
    ASSERT_TRUE(window->capture(shown, w, h));
    // The second F3 switches the display off again, so the two captures differ by the overlay and
    // by what moved in the frames between.
    key(SDL_SCANCODE_F3);
    ASSERT_TRUE(window->capture(hidden, w, h));
    EXPECT_FALSE(session->engine().graphics.showFrameTimes);
    EXPECT_EQ(session->store().getInt(keys::FrameTimes), 0);
    const front::PixelRect r = front::UiRenderer::overlayRect(w, h);
    size_t differ = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            // The sum binds before the comparison, so a pixel counts once when its red and green
            // together changed by more than 30.
            differ += std::abs(shown[i] - hidden[i]) + std::abs(shown[i + 1] - hidden[i + 1]) > 30;
        }
    EXPECT_GT(differ, static_cast<size_t>(r.w * r.h * 0.05));
}

TEST(FrameTimes, TheSummaryGivesTheMeanTheWorstPercentAndTheShares) {
    // 99 frames of 10 ms and one of 50 ms last 1.04 s: a mean of 10.4 ms and 96 fps. The worst
    // hundredth is the single 50 ms frame, and a draw share of 0.75 leaves 25% to logic.
    std::vector<double> frames(99, 0.010);
    frames.push_back(0.050);
    const std::string text = front::WindowSession::frameTimesSummary(frames, 0.75);
    EXPECT_NE(text.find("10.4 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("1% worst 50.0 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("96 fps"), std::string::npos) << text;
    EXPECT_NE(text.find("draw 75%"), std::string::npos) << text;
    EXPECT_NE(text.find("logic 25%"), std::string::npos) << text;
    // Without frames there is no mean to give, so the text must be empty.
    EXPECT_TRUE(front::WindowSession::frameTimesSummary({}, 0.5).empty());
}

} // namespace
