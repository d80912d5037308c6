// The dynamic resolution's controller fed with frames at 30 a second whose cost follows the 3D
// view's share as a device's would: it shrinks under slow frames at most once a second down to
// its floor, grows back when there is room, and leaves frames within the budget alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "front/frame_budget.h"

namespace tv::front {
namespace {

constexpr double kBudget = 1.0 / 30.0;

struct Change {
    double at;
    float share;
};

// Runs seconds of frames, 30 a second, each costing cost(share, time) seconds; the changes made.
std::vector<Change> run(FrameBudget& b, double seconds, const std::function<double(float, double)>& cost, double start = 0) {
    std::vector<Change> changes;
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
        const double t = start + i / 30.0;
        if (b.frame(cost(b.share(), t), t)) changes.push_back({t, b.share()});
    }
    return changes;
}

double ms(double x) { return x / 1000.0; }

enum class Expect { Shrinks, Grows, Holds };

struct Case {
    std::string name;
    float startShare;                             // reached first by slow frames when below 1
    std::function<double(float, double)> cost;    // seconds, by share and time
    Expect expect;
    float finalShare;                             // < 0: anywhere strictly inside the range
};

class FrameBudgetCases : public ::testing::TestWithParam<Case> {};

TEST_P(FrameBudgetCases, ChangesAtMostOnceASecondTowardsTheBudget) {
    const Case& c = GetParam();
    FrameBudget b(kBudget, 0.5f);
    double t = 0;
    if (c.startShare < 1.0f) {
        // Slow frames bring the share down first; the case begins where they leave it.
        while (b.share() > c.startShare && t < 60) {
            run(b, 1.0, [](float, double) { return ms(80); }, t);
            t += 1.0;
        }
        ASSERT_LE(b.share(), c.startShare);
        b.restart();
    }
    const float before = b.share();
    const std::vector<Change> changes = run(b, 20.0, c.cost, t);
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i].at - changes[i - 1].at, 1.0 - 1e-9) << "two changes within a second";
        if (c.expect == Expect::Shrinks) {
            EXPECT_LT(changes[i].share, changes[i - 1].share);
        } else if (c.expect == Expect::Grows) {
            EXPECT_GT(changes[i].share, changes[i - 1].share);
        }
    }
    for (const Change& ch : changes) {
        EXPECT_GE(ch.share, 0.5f) << "under the floor";
        EXPECT_LE(ch.share, 1.0f);
    }
    switch (c.expect) {
    case Expect::Shrinks:
        ASSERT_FALSE(changes.empty());
        EXPECT_LT(b.share(), before);
        break;
    case Expect::Grows:
        ASSERT_FALSE(changes.empty());
        EXPECT_GT(b.share(), before);
        break;
    case Expect::Holds:
        EXPECT_TRUE(changes.empty()) << changes.size() << " changes, the first to " << changes.front().share;
        break;
    }
    if (c.finalShare > 0) EXPECT_FLOAT_EQ(b.share(), c.finalShare);
    else EXPECT_TRUE(b.share() > 0.5f && b.share() < 1.0f) << b.share();
}

// A device whose drawing costs per pixel of the 3D view (share squared) above a fixed part.
auto device(double fixedMs, double fullMs) {
    return [=](float share, double) { return ms(fixedMs + fullMs * share * share); };
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameBudgetCases,
    ::testing::Values(
        Case{"over_budget_shrinks_to_the_floor", 1.0f, [](float, double) { return ms(60); }, Expect::Shrinks, 0.5f},
        Case{"just_over_budget_shrinks", 1.0f, [](float, double) { return ms(36); }, Expect::Shrinks, 0.5f},
        Case{"under_budget_grows_back_to_the_whole_window", 0.5f, [](float, double) { return ms(10); }, Expect::Grows, 1.0f},
        Case{"a_quantised_display_callback_with_room_grows_back", 0.5f, [](float, double) { return ms(16.7); },
             Expect::Grows, 1.0f},
        Case{"within_budget_holds_the_whole_window", 1.0f, [](float, double) { return ms(30); }, Expect::Holds, 1.0f},
        Case{"within_budget_holds_a_smaller_share", 0.6f, [](float, double) { return ms(30); }, Expect::Holds, -1.0f},
        Case{"a_display_callback_on_time_holds", 1.0f, [](float, double) { return ms(33.4); }, Expect::Holds, 1.0f},
        Case{"a_slow_frame_in_twenty_holds", 1.0f,
             [](float, double t) { return std::lround(t * 30) % 20 == 0 ? ms(90) : ms(20); }, Expect::Holds, 1.0f},
        Case{"a_pixel_bound_device_settles_inside", 1.0f, device(6, 60), Expect::Shrinks, -1.0f},
        Case{"a_device_too_slow_even_at_the_floor_stays_there", 1.0f, device(40, 40), Expect::Shrinks, 0.5f},
        Case{"stalls_of_a_second_tell_nothing", 1.0f, [](float, double) { return 1.5; }, Expect::Holds, 1.0f}),
    [](const auto& info) { return info.param.name; });

TEST(FrameBudget, APixelBoundDeviceSettlesWithinTheBudgetAndStays) {
    FrameBudget b(kBudget, 0.5f);
    auto cost = device(6, 60);
    run(b, 15.0, cost);
    const float settled = b.share();
    const double c = cost(settled, 0);
    EXPECT_LE(c, kBudget * 1.05);
    EXPECT_GE(c, kBudget * 0.5) << "shrank further than the budget needs";
    EXPECT_TRUE(run(b, 30.0, cost, 15.0).empty()) << "no flicker once settled";
}

TEST(FrameBudget, TheFloorFollowsTheWindowAndRestartForgetsTheFrames) {
    FrameBudget b(kBudget, 0.5f);
    run(b, 10.0, [](float, double) { return ms(80); });
    EXPECT_FLOAT_EQ(b.share(), 0.5f);
    b.setFloor(0.75f);   // a smaller window: its floor is higher, and the share with it
    EXPECT_FLOAT_EQ(b.share(), 0.75f);
    b.setFloor(0.5f);    // back: the share stays until frames move it
    EXPECT_FLOAT_EQ(b.share(), 0.75f);
    // Frames after a gap of more than a second are judged on their own.
    EXPECT_TRUE(run(b, 2.5, [](float, double) { return ms(30); }, 12.0).empty());
    // Slow frames before a restart are not judged with the ones within the budget after it.
    for (int i = 0; i < 25; ++i) b.frame(ms(80), 20.0 + i / 30.0);
    b.restart();
    EXPECT_TRUE(run(b, 2.5, [](float, double) { return ms(30); }, 21.0).empty());
    EXPECT_FLOAT_EQ(b.share(), 0.75f);
    // Without the restart the same frames do move it.
    for (int i = 0; i < 25; ++i) b.frame(ms(80), 30.0 + i / 30.0);
    EXPECT_FALSE(run(b, 2.5, [](float, double) { return ms(30); }, 31.0).empty());
    EXPECT_LT(b.share(), 0.75f);
}

struct PickCase {
    int width, height;
    double garageMs;   // < 0: not measured
    int level;
};

class FirstStartQuality : public ::testing::TestWithParam<PickCase> {};

TEST_P(FirstStartQuality, FollowsTheCanvasAndTheGaragesFrames) {
    const PickCase& c = GetParam();
    EXPECT_EQ(firstStartQuality(c.width, c.height, c.garageMs < 0 ? -1.0 : ms(c.garageMs), kBudget), c.level);
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstStartQuality,
                         ::testing::Values(PickCase{1280, 720, -1, 2},     // a desktop window: unmeasured
                                           PickCase{1280, 720, 200, 2},    // small: High whatever it measured
                                           PickCase{1334, 750, -1, 2},     // an iPhone SE held sideways
                                           PickCase{2265, 945, 12, 2},     // a Pixel 7 with a fast GPU
                                           PickCase{2265, 945, 16.7, 2},   // ... a frame within a display refresh
                                           PickCase{2265, 945, 33.4, 1},   // ... one refresh over
                                           PickCase{2265, 945, 36, 1},
                                           PickCase{2265, 945, 50, 0},     // ... two refreshes over
                                           PickCase{2796, 1290, 67, 0},    // an iPhone 14 Pro Max in software
                                           PickCase{2160, 1620, 100, 0}));

} // namespace
} // namespace tv::front
