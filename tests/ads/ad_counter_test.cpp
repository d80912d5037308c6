// The in-game ad countdown: its 110-second cycle frame by frame, the languages, the pause.
#include "ads/ad_captions.h"
#include "ads_fixture.h"
#include "platform/ui.h"
#include "store/sqlite_store.h"

namespace adtest {
namespace {

/// One frame of the driving scene and what the countdown shows after it.
struct Step {
    // Handed to runFrame as the frame's length, so the cases count in game seconds without waiting
    // for real time.
    float frameSeconds;
    // Frames run before the text is checked once, after the last of them; the frames in between
    // are not looked at.
    int repeat;
    const char* text;   // nullptr: hidden
};

class AdCounterTest : public AdsSceneTest {
protected:
    // The language goes into the stored profile before the session opens on it. The scene is
    // confirmed loaded here, so the steps of check start from the countdown's first counted
    // frames.
    void drive(const std::string& language) {
        profile_.prepare([&](tv::SqliteStore& s) { s.setString("Language", language); });
        start();
        run("click Button_Drive\nframes 1\nexpect scene DriftArena");
    }
    // Plays the steps in order on one running session, so a second call goes on where the first
    // stopped; only the frame number in the messages starts again.
    void check(const std::vector<Step>& steps) {
        int frame = 0;
        for (const Step& s : steps) {
            for (int i = 0; i < s.repeat; ++i, ++frame) engine().runFrame(s.frameSeconds);
            tv::Object* counter = object("Text_AdCounter");
            ASSERT_TRUE(counter);
            if (!s.text) {
                EXPECT_FALSE(counter->isShown()) << "after frame " << frame;
            } else {
                EXPECT_TRUE(counter->isShown()) << "after frame " << frame;
                EXPECT_EQ(counter->getComponent<tv::Text>()->text, s.text) << "after frame " << frame;
            }
        }
    }
};

// The displayed number is 110 minus the whole seconds elapsed. The first frame counts as if 110 s
// had already passed, so one second gives -1 and the clock then restarts at zero.
TEST_F(AdCounterTest, CycleShowsTheLastFiveSecondsInEnglish) {
    drive("ENG");
    check({{1.0f, 1, "Ad in .. -1"},   // the first frame closes a cycle
           {1.0f, 104, nullptr},       // 1 .. 104 s
           {1.0f, 1, "Ad in .. 5"},
           {1.0f, 1, "Ad in .. 4"},
           {1.0f, 3, "Ad in .. 1"},
           {1.0f, 1, "Ad in .. 0"},    // 110: shown for this frame, the cycle starts again
           {1.0f, 1, nullptr}});
}

// A language changed in the store shows in the next frame without reloading the scene: 105 s reads
// 5 in English, 106 s reads 4 in Turkish.
TEST_F(AdCounterTest, GermanCountsDownInEnglishTurkishInTurkish) {
    drive("ALM");
    check({{0.5f, 1, "Ad in .. 0"}, {1.0f, 105, "Ad in .. 5"}});
    run("set store Language \"TR\"");
    check({{1.0f, 1, "4 saniye içinde reklam"}});
}

// Half seconds round the remaining time up: 109.5 s leaves 0.5 and reads 1. A frame that jumps
// past 110 still shows its overshoot once before the text hides.
TEST_F(AdCounterTest, LongFrameShowsANegativeNumber) {
    drive("TR");
    check({{0.5f, 1, "0 saniye içinde reklam"},
           {1.0f, 109, "1 saniye içinde reklam"},   // 109 s
           {0.5f, 1, "1 saniye içinde reklam"},     // 109.5 s
           {1.5f, 1, "-1 saniye içinde reklam"},    // 111 s
           {1.0f, 1, nullptr}});
}

// The pause button sets the time scale to zero, so thirty one-second frames leave the clock at 106
// s; the first frame after resuming makes it 107 and reads 3.
TEST_F(AdCounterTest, PauseHoldsTheCountdown) {
    drive("ENG");
    check({{1.0f, 1, "Ad in .. -1"}, {1.0f, 106, "Ad in .. 4"}});
    run("click Button_Pause");
    check({{1.0f, 30, "Ad in .. 4"}});
    run("click Button_Resume");
    check({{1.0f, 1, "Ad in .. 3"}});
}

// Checks the wording alone, with no session: negative numbers pass through unchanged, and ALM
// shares the English sentence.
TEST(AdTexts, CountdownTextPerLanguage) {
    EXPECT_EQ(adCountdownText("TR", 3), "3 saniye içinde reklam");
    EXPECT_EQ(adCountdownText("ALM", 3), "Ad in .. 3");
    EXPECT_EQ(adCountdownText("ENG", -2), "Ad in .. -2");
    EXPECT_EQ(adCountdownText("", 0), "Ad in .. 0");
}

} // namespace
} // namespace adtest
