// The checkpoint arrow as the chase view shows it: with the lit checkpoint ahead, to either
// side or behind the car, the arrow's picture (the view with it against the same view without
// it) is long and narrows to a point on the side where the checkpoint lies on the screen
// (ahead: up), never the round blot of an arrow seen end-on.
// TORVALINE_SCREENS_DIR=DIR keeps each picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/scene.h"
#include "window_game.h"

namespace tv {
namespace {

using testing::WindowGame;

struct Where {
    const char* name;
    float ahead, right;   // the checkpoint's place from the car, metres along its heading and to its right
    int pointX, pointY;   // where on the screen the arrow's point should lie: -1, 0 or 1 (y: 1 is up)
};

class WindowCheckpointArrow : public ::testing::TestWithParam<Where> {};

TEST_P(WindowCheckpointArrow, ReadsAsAnArrowFromTheChaseView) {
    const Where c = GetParam();
    WindowGame game(std::string("arrow-") + c.name);
    front::WindowOptions o;
    o.width = 1280;
    o.height = 720;
    o.pace = false;
    o.fixedFrameSeconds = 1.0f / 30.0f;
    ASSERT_EQ(game.open(o), "");
    ASSERT_EQ(game.run("set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n"
                       "click Button_Drive\nclick Button_CheckpointMode\nclick Button_City\nframes 10\n"
                       "expect scene City\nexpect shown CheckpointArrow\nframes 30\n"),
              0)
        << game.err.str();
    Engine& engine = game.session->engine();
    Object* car = findWithTag("Player");
    Object* lit = engine.findShownByName("CheckPoint_01");
    ASSERT_TRUE(car && lit);
    const Vec3 heading = normalized(Vec3{car->forward().x, 0, car->forward().z});
    const Vec3 right{heading.z, 0, -heading.x};
    const Vec3 spot = car->position() + heading * c.ahead + right * c.right;
    lit->setPosition({spot.x, lit->position().y, spot.z});
    ASSERT_EQ(game.run("frames 2\n"), 0) << game.err.str();

    std::vector<std::uint8_t> with, without;
    int w = 0, h = 0;
    ASSERT_TRUE(game.window->capture(with, w, h));
    if (const char* dir = std::getenv("TORVALINE_SCREENS_DIR")) {
        std::string error;
        EXPECT_TRUE(game.window->screenshot(std::string(dir) + "/arrow-" + c.name + ".png", error)) << error;
    }
    ASSERT_EQ(game.run("place CheckpointArrow 0 -80 0\n"), 0) << game.err.str();
    ASSERT_TRUE(game.window->capture(without, w, h));
    std::vector<char> mask(static_cast<size_t>(w) * h, 0);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    long pixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                    std::abs(with[i + 2] - without[i + 2]) <= 60)
                continue;
            mask[static_cast<size_t>(y) * w + x] = 1;
            ++pixels;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    ASSERT_GT(pixels, static_cast<long>(w) * h / 500) << "the arrow hardly shows";
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    // Long along the way it points: a disc is as wide as it is high.
    const bool upright = c.pointY != 0;
    const float along = static_cast<float>(upright ? bh : bw), across = static_cast<float>(upright ? bw : bh);
    EXPECT_GT(along / across, 1.4f) << "box " << bw << " x " << bh;
    // Narrow at its point: the arrow's width a tenth of its length in from the point end,
    // against its widest (a disc keeps 0.6 there, a triangle 0.2).
    auto widthAt = [&](int k) {   // k pixels in from the point end
        int n = 0;
        if (upright) {
            const int y = c.pointY > 0 ? y0 + k : y1 - k;
            for (int x = x0; x <= x1; ++x) n += mask[static_cast<size_t>(y) * w + x];
        } else {
            const int x = c.pointX > 0 ? x1 - k : x0 + k;
            for (int y = y0; y <= y1; ++y) n += mask[static_cast<size_t>(y) * w + x];
        }
        return n;
    };
    int widest = 0;
    for (int k = 0; k < static_cast<int>(along); ++k) widest = std::max(widest, widthAt(k));
    const int nearPoint = widthAt(static_cast<int>(along * 0.1f));
    EXPECT_LT(nearPoint, widest * 0.45f) << "near its point " << nearPoint << " px of " << widest;
}

INSTANTIATE_TEST_SUITE_P(Places, WindowCheckpointArrow,
                         ::testing::Values(Where{"ahead", 120, 0, 0, 1}, Where{"right", 0, 120, 1, 0},
                                           Where{"left", 0, -120, -1, 0}, Where{"behind", -120, 0, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
