// Drift scoring on the real arena: the seconds shown, the tiers and their per-frame bonus,
// the piled-up repeating calls, collisions, the end of the clock, the high score.
#include <cmath>
#include <string>
#include <vector>

#include "driving/car_drifting.h"
#include "driving/game_over_menu.h"
#include "driving/para.h"
#include "driving_fixture.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace {

// Adds the car's own components to a session. enter must come first, and its pointers are borrowed
// from the loaded scene: once a test leaves that scene it should read only the store and the time
// scale.
struct Arena : DrivingSession {
    using DrivingSession::DrivingSession;
    CarDrifting* drift = nullptr;
    tv::VehicleController* car = nullptr;
    void enter(const std::string& scene = "DriftArena") {
        load(scene);
        drift = player()->getComponent<CarDrifting>();
        car = player()->getComponent<tv::VehicleController>();
        // A fatal assertion in a helper returns from the helper alone, so a test carries on after
        // a failed enter.
        ASSERT_TRUE(drift && car);
    }
    /// The back key: from the next frame on the game time stands still.
    void pause() {
        // A pressed key is seen in the next frame, hence the frame run here. Calling pause a
        // second time closes the pause again.
        engine().pressKey(tv::Key::Escape);
        frames(1);
    }
    /// The scripted run-up and slide of the console scripts.
    void startDrift() {
        run("drive throttle 1");
        frames(130);
        // Both lines take effect before the next frame. The six frames of full lock last 0.2 s,
        // then a slight opposite steer holds the slide while the throttle stays at 1.
        run("drive steer -1\ndrive handbrake 1");
        frames(6);
        run("drive handbrake 0\ndrive steer 0.25");
    }
};

struct Shown {
    float time;
    const char* text;
    bool red;
};

class SecondsShown : public ::testing::TestWithParam<Shown> {};

TEST_P(SecondsShown, NearestWholeSecondHalvesToEven) {
    Arena a;
    a.enter();
    // The pause stops the clock from moving the value before it is shown. Running, 5.5 would lose
    // 1/30 s and read 5 instead of 6.
    a.pause();
    a.drift->time = GetParam().time;
    a.frames(1);
    EXPECT_EQ(a.text("TimeLeft_Text"), GetParam().text);
    const tv::Color c = a.object("TimeLeft_Text")->getComponent<tv::Text>()->color;
    EXPECT_EQ(c == tv::Color(1, 0, 0, 1), GetParam().red);
}

// 6.5 gives 6 and 5.5 also gives 6, which plain rounding up of halves would not. 5.4 and 5.0 both
// read 5 but only 5.0 is red, so the colour goes by the time itself and not by the number shown.
INSTANTIATE_TEST_SUITE_P(Clock, SecondsShown,
                         ::testing::Values(Shown{99.5f, "Time: 100", false}, Shown{6.5f, "Time: 6", false},
                                           Shown{5.5f, "Time: 6", false}, Shown{5.4f, "Time: 5", false},
                                           Shown{5.0f, "Time: 5", true}, Shown{2.5f, "Time: 2", true},
                                           Shown{0.5f, "Time: 0", true}));

struct Banked {
    float current;
    float total;   // after one frame without a drift
};

class TierBonus : public ::testing::TestWithParam<Banked> {};

// Without a drift the frame first runs the tier tests (the 4 at 300 and above), then banks.
TEST_P(TierBonus, AddsFourFromThreeHundredThenBanks) {
    Arena a;
    a.enter();
    a.drift->currentDriftPoint = GetParam().current;
    a.frames(1);
    EXPECT_FLOAT_EQ(a.drift->totalDriftPoint, GetParam().total);
    EXPECT_EQ(a.drift->currentDriftPoint, 0.0f);
    // Even 4000 points leave no tier label behind once they are banked.
    for (const char* tier : {"x2", "x3", "x4", "x5"}) EXPECT_FALSE(a.shown(tier)) << tier;
    EXPECT_FALSE(a.shown("CurrentPoint_Text"));
}

// 299 and 300 stand on both sides of the limit, which is inclusive. 797.5 and 4000 show that the
// bonus of one frame stays 4 higher up.
INSTANTIATE_TEST_SUITE_P(Tiers, TierBonus,
                         ::testing::Values(Banked{299.0f, 299.0f}, Banked{300.0f, 304.0f}, Banked{797.5f, 801.5f},
                                           Banked{4000.0f, 4004.0f}));

// Rebuilds the expected points from the times of the drifting frames and compares them after each
// frame. The list starts empty, so the slide has to begin inside the loop for the count to fit.
TEST(DriftScoring, EveryDriftingFrameAddsARepeatingCall) {
    Arena a;
    a.enter();
    a.startDrift();
    // Registrations so far, by game time; each pays 1.25 at +0.1 s and every second after.
    std::vector<double> registered;
    for (int f = 0; f < 75; ++f) {
        a.frames(1);
        // The slide may start a few frames late, but once it has started it must last to the end
        // of the loop.
        ASSERT_TRUE(a.car->isDrifting() || registered.empty()) << "the slide ended at frame " << f;
        if (!a.car->isDrifting()) continue;
        registered.push_back(tv::gameTime());
        double calls = 0;
        // A registration 1.15 s old has paid floor(1.05) + 1 = 2 times, so 2.5 points. The 1e-9
        // keeps a call that is due exactly in this frame from being lost to rounding.
        for (double at : registered)
            if (tv::gameTime() >= at + 0.1 - 1e-9) calls += std::floor(tv::gameTime() - at - 0.1 + 1e-9) + 1;
        // From 300 the tier bonus would add 4 a frame, which the count leaves out. With 75
        // drifting frames there are 72 + 42 + 12 = 126 calls, or 157.5 points, well below it.
        ASSERT_LT(a.drift->currentDriftPoint, 300.0f);
        EXPECT_FLOAT_EQ(a.drift->currentDriftPoint, static_cast<float>(1.25 * calls)) << "frame " << f;
    }
    // Keeps the test from passing on a slide that hardly took place.
    EXPECT_GT(registered.size(), 30u);
}

TEST(DriftScoring, ACollisionLosesTheDriftAndReddensTheTotalForHalfASecond) {
    Arena a;
    a.enter();
    a.drift->totalDriftPoint = 50.0f;
    a.drift->currentDriftPoint = 120.0f;
    // Calling the handler directly spares the test a real crash. The 120 points are dropped, not
    // banked: the total stays at 50.
    a.drift->onCollision(tv::Collision{});
    EXPECT_EQ(a.drift->currentDriftPoint, 0.0f);
    EXPECT_EQ(a.drift->totalDriftPoint, 50.0f);
    auto* total = a.object("TotalPoint_Text")->getComponent<tv::Text>();
    a.frames(14);   // 0.47 s
    EXPECT_EQ(total->color, tv::Color(1, 0, 0, 1));
    // 16 frames make 0.53 s. The frame at exactly 0.5 s is left unchecked, since rounding could
    // tip it either way.
    a.frames(2);
    EXPECT_EQ(total->color, tv::Color(1, 1, 1, 1));
}

TEST(DriftScoring, TheClockEndsTheRunOnce) {
    Arena a;
    a.enter();
    a.drift->totalDriftPoint = 401.0f;   // a quarter, upwards: 101
    // Less than one frame of 1/30 s, so the next frame ends the run.
    a.drift->time = 0.01f;
    const int money = a.store().getInt("Money");
    a.frames(1);
    EXPECT_TRUE(a.drift->isGameOver);
    EXPECT_EQ(a.store().getInt("Money"), money + 101);
    EXPECT_EQ(a.store().getInt("block"), 1);
    EXPECT_TRUE(a.car->showroom);
    // 0.01 less a frame would be about -0.023, so the bell's frame sets the clock to 0.
    EXPECT_EQ(a.drift->time, 0.0f);
    // Another second of frames after the bell, in which a second payment would show in the store.
    a.frames(30);
    EXPECT_EQ(a.store().getInt("Money"), money + 101);
    EXPECT_EQ(a.drift->earnedMoney, 101);
    EXPECT_EQ(a.text("Text_MoneyEarned"), "101");
    EXPECT_EQ(a.text("TotalPoint_Text"), "Points : 401");
    EXPECT_LT(a.drift->time, -0.9f);                     // the clock runs on below zero
    EXPECT_EQ(a.text("TimeLeft_Text"), "Time: 0");      // and its text stops at 0
}

TEST(DriftScoring, ADriftInProgressAtTheBellIsPaidAsThePanelShowsIt) {
    Arena a;
    a.enter();
    a.startDrift();
    a.frames(45);
    ASSERT_TRUE(a.car->isDrifting());
    // Replaces whatever was banked before, so the pay depends on 100 and the open drift alone.
    a.drift->totalDriftPoint = 100.0f;
    // Read before the bell's frame, because the pay is expected from the points held at that
    // moment. With 26.25 open, the score is 127 and the pay is 31.5625 rounded up, 32.
    const float current = a.drift->currentDriftPoint;
    ASSERT_GT(current, 0.0f);
    a.drift->time = 0.01f;
    const int money = a.store().getInt("Money");
    a.frames(1);
    const int paid = a.store().getInt("Money") - money;
    EXPECT_EQ(paid, static_cast<int>(std::ceil((100.0f + current) * 0.25f)));
    // the car slides on after the bell: it earns nothing more
    for (int f = 0; f < 600 && !a.shown("Canvas_GameOver"); ++f) a.frames(1);
    ASSERT_TRUE(a.shown("Canvas_GameOver"));
    EXPECT_EQ(a.text("Text_MoneyEarned"), std::to_string(paid));
    EXPECT_EQ(a.text("Text_Score"), std::to_string(static_cast<long>(std::ceil(100.0f + current))));
    EXPECT_EQ(a.text("TotalPoint_Text"), "Points : " + a.text("Text_Score"));   // the dashboard's last total
    EXPECT_EQ(a.store().getInt("Money") - money, paid);
    EXPECT_FALSE(a.shown("CurrentPoint_Text"));
}

TEST(DriftScoring, NoPointsAccrueWhilePaused) {
    Arena a;
    a.enter();
    a.startDrift();
    a.frames(45);
    ASSERT_TRUE(a.car->isDrifting());
    // If the bonus ran on, the 60 paused frames below would add 240 points.
    a.drift->currentDriftPoint = 320.0f;   // past the tier where every frame adds 4
    a.pause();
    ASSERT_EQ(tv::timeScale(), 0.0f);
    // Read after the frame that takes the key, so that points of that frame do not count against
    // the pause.
    const float current = a.drift->currentDriftPoint;
    const float total = a.drift->totalDriftPoint;
    a.frames(60);
    // The sum is compared, so moving points from the drift to the total would not matter, but
    // gaining or losing them would.
    EXPECT_EQ(a.drift->currentDriftPoint + a.drift->totalDriftPoint, current + total);
}

TEST(DriftScoring, TheFallResetPutsTheCarBack) {
    Arena a;
    a.enter();
    a.run("place tag:Player 10 -24 10");
    a.frames(1);
    // The car was placed more than 40 units away on both axes, so only a reset brings it within
    // half a unit of this spot.
    const tv::Vec3 p = a.player()->position();
    EXPECT_NEAR(p.x, -33.0f, 0.5f);
    EXPECT_NEAR(p.z, -47.0f, 0.5f);
    EXPECT_GT(p.y, -1.0f);
}

struct Best {
    float total;
    int stored;          // -1: no stored high score
    const char* shown;
    int after;           // -1: still absent
};

class HighScore : public ::testing::TestWithParam<Best> {};

TEST_P(HighScore, StoredWhenStrictlyGreater) {
    const Best b = GetParam();
    // The score is written before the game starts. A negative value leaves the key out, which is a
    // different case from a stored 0.
    Arena a([&](tv::SqliteStore& s) {
        if (b.stored >= 0) s.setInt("HighScore", b.stored);
    });
    a.enter();
    a.drift->totalDriftPoint = b.total;
    a.drift->time = 0.01f;
    // The first frame rings the bell and the second lets the interface follow.
    a.frames(2);
    EXPECT_TRUE(a.shown("Canvas_GameOver"));   // the car stands at the spawn
    EXPECT_EQ(a.text("Text_HighScore"), b.shown);
    if (b.after < 0) EXPECT_FALSE(a.store().hasKey("HighScore"));
    else EXPECT_EQ(a.store().getInt("HighScore"), b.after);
}

// 1234.25 rounds up to 1235 and beats 1234, while an equal 1234 writes nothing. A run of 0 points
// with no stored score shows 0 and still creates no key.
INSTANTIATE_TEST_SUITE_P(GameOver, HighScore,
                         ::testing::Values(Best{1234.25f, 1234, "1235", 1235}, Best{1234.0f, 1234, "1234", 1234},
                                           Best{0.0f, -1, "0", -1}, Best{10.0f, 500, "500", 500}));

TEST(GameOver, ThePanelWaitsForTheCarToSlowDown) {
    Arena a;
    a.enter();
    a.run("drive throttle 1");
    a.frames(60);
    a.drift->time = 0.01f;
    a.frames(2);   // the interface follows the run a frame later
    // Makes sure the car is really moving, otherwise the hidden panel would prove nothing.
    ASSERT_GT(a.car->speedKmh(), 2.0f);
    EXPECT_FALSE(a.shown("Canvas_GameOver"));
    EXPECT_FALSE(a.shown("Canvas_Dashboard"));
    EXPECT_FALSE(a.shown("Button_Reset"));
    // Up to 20 s for the car to slow down. The test never takes the throttle back, so the end of
    // the run has to overrule it.
    for (int f = 0; f < 600 && !a.shown("Canvas_GameOver"); ++f) a.frames(1);
    EXPECT_LE(a.car->speedKmh(), 2.0f);
    EXPECT_TRUE(a.shown("Canvas_GameOver"));
}

// Every way out of a drift run, before and after the bell, with and without a drift in
// progress: the run is paid exactly once, what the game-over panel shows when it is up.
enum class Way { GameOverRestart, GameOverMenu, BackKeyThenMenu, PauseRestart, PauseReturn, Quit };

// One row of the exit table; name becomes the suffix of the test's name.
struct Exit {
    const char* name;
    bool atBell;         // the clock runs out first
    bool drifting;       // a drift in progress at the bell (or at the exit)
    Way way;
};

class ExitPaysOnce : public ::testing::TestWithParam<Exit> {};

TEST_P(ExitPaysOnce, WhateverWayOut) {
    const Exit e = GetParam();
    Arena a;
    a.enter(e.atBell ? "DriftArena" : "DriftArena2");
    if (e.drifting) {
        a.startDrift();
        a.frames(45);
        ASSERT_TRUE(a.car->isDrifting());
    }
    // Added to what the drift has already banked, so the pay is at least 100 and a missing payment
    // cannot go unnoticed.
    a.drift->totalDriftPoint += 400.0f;
    const int money = a.store().getInt("Money");
    int expected = 0;
    if (e.atBell) {
        a.drift->time = 0.01f;
        a.frames(1);
        ASSERT_TRUE(a.drift->isGameOver);
        for (int f = 0; f < 600 && !a.shown("Canvas_GameOver"); ++f) a.frames(1);
        ASSERT_TRUE(a.shown("Canvas_GameOver"));
        // Taken from the panel, so the store is held to the sum the player was shown.
        expected = std::stoi(a.text("Text_MoneyEarned"));
    } else {
        a.run("click Button_Pause");
        a.frames(1);
        ASSERT_TRUE(a.shown("Panel_Pause"));
        // Worked out after the pause has stopped the game, when the points no longer change. The
        // quit cases before the bell therefore quit from the paused game.
        expected = static_cast<int>(std::ceil((a.drift->totalDriftPoint + a.drift->currentDriftPoint) * 0.25f));
    }
    ASSERT_GT(expected, 0);
    switch (e.way) {
    case Way::GameOverRestart: a.run("click Button_GameOverRestart"); break;
    case Way::GameOverMenu: a.run("click Button_GameOverMenu"); break;
    case Way::BackKeyThenMenu:
        a.pause();
        EXPECT_FALSE(a.shown("Panel_Pause"));   // after the bell the back key opens nothing
        EXPECT_EQ(tv::timeScale(), 1.0f);
        a.run("click Button_GameOverMenu");
        break;
    case Way::PauseRestart: a.run("click Button_Restart"); break;
    case Way::PauseReturn: a.run("click Button_ReturnMenu"); break;
    case Way::Quit: a.engine().runQuitSteps(); break;
    }
    // Scene loads happen at the end of a frame. The extra frames also give a second payment time
    // to appear.
    a.frames(3);
    EXPECT_EQ(a.store().getInt("Money"), money + expected);
    // The time scale outlives a scene load, so leaving through the pause panel has to set it back
    // to 1. A quit loads nothing and is left out.
    if (e.way != Way::Quit) EXPECT_EQ(tv::timeScale(), 1.0f);
}

// The pause panel's buttons are paired only with runs still going, as it does not open after the
// bell.
INSTANTIATE_TEST_SUITE_P(
    Exits, ExitPaysOnce,
    ::testing::Values(Exit{"bell_restart", true, false, Way::GameOverRestart},
                      Exit{"bell_drifting_restart", true, true, Way::GameOverRestart},
                      Exit{"bell_menu", true, false, Way::GameOverMenu},
                      Exit{"bell_drifting_menu", true, true, Way::GameOverMenu},
                      Exit{"bell_back_key", true, false, Way::BackKeyThenMenu},
                      Exit{"bell_drifting_back_key", true, true, Way::BackKeyThenMenu},
                      Exit{"bell_quit", true, false, Way::Quit},
                      Exit{"bell_drifting_quit", true, true, Way::Quit},
                      Exit{"pause_restart", false, false, Way::PauseRestart},
                      Exit{"pause_drifting_restart", false, true, Way::PauseRestart},
                      Exit{"pause_return", false, false, Way::PauseReturn},
                      Exit{"pause_drifting_return", false, true, Way::PauseReturn},
                      Exit{"quit_mid_run", false, false, Way::Quit},
                      Exit{"quit_drifting_mid_run", false, true, Way::Quit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pause, PausedFramesKeepTheDashboardHidden) {
    Arena a;
    a.enter();
    a.pause();
    // The interface keeps running at time scale 0, and these frames would reveal it bringing the
    // dashboard back.
    a.frames(3);
    EXPECT_EQ(tv::timeScale(), 0.0f);
    EXPECT_FALSE(a.shown("Canvas_Dashboard"));
    EXPECT_TRUE(a.shown("Panel_Pause"));
    a.pause();
    a.frames(1);
    EXPECT_TRUE(a.shown("Canvas_Dashboard"));
    EXPECT_EQ(tv::timeScale(), 1.0f);
}

} // namespace
