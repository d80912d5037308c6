// The main menu's car at every screen shape: seen against the same view without it, the car
// stands beside the menu's panel, under none of the menu's own elements and inside the window.
// TORVALINE_SCREENS_DIR=DIR keeps each window's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ui/ui_layout.h"
#include "window_game.h"

namespace tv {
namespace {

using testing::WindowGame;

front::WindowOptions options(int w, int h) {
    front::WindowOptions o;
    o.width = w;
    o.height = h;
    o.pace = false;
    o.fixedFrameSeconds = 1.0f / 30.0f;
    return o;
}

struct Shape {
    const char* name;
    int w, h;
};

struct Box {
    int x0, y0, x1, y1;   // inclusive pixels; x1 < x0 when empty
};

class WindowMenuCar : public ::testing::TestWithParam<Shape> {};

TEST_P(WindowMenuCar, StandsBesideTheMenuPanel) {
    const Shape s = GetParam();
    struct Car {
        int index;
        const char* name;
    } cars[] = {{0, "Nomad"}, {3, "Bramble"}};   // the first car and the longest
    for (const Car& car : cars) {
        SCOPED_TRACE(std::string(car.name) + " at " + s.name);
        WindowGame game(std::string("menu-car-") + s.name + "-" + std::to_string(car.index));
        ASSERT_EQ(game.open(options(s.w, s.h)), "");
        const std::string setUp = "set store Car" + std::to_string(car.index) + " 1\nset store SelectedCar " +
                                  std::to_string(car.index) +
                                  "\nset store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n"
                                  "expect shown " + car.name + "\nexpect shown Buttons\nframes 60\n";
        ASSERT_EQ(game.run(setUp), 0) << game.err.str();
        std::vector<std::uint8_t> with, without;
        int w = 0, h = 0;
        ASSERT_TRUE(game.window->capture(with, w, h));
        if (const char* dir = std::getenv("TORVALINE_SCREENS_DIR")) {
            std::string error;
            EXPECT_TRUE(game.window->screenshot(std::string(dir) + "/menu-" + car.name + "-" + s.name + ".png", error));
        }
        // The same moment drawn again without the car: what differs is the car and its shadow.
        ASSERT_EQ(game.run(std::string("place ") + car.name + " 0 -50 0\n"), 0) << game.err.str();
        ASSERT_TRUE(game.window->capture(without, w, h));
        Box box{w, h, -1, -1};
        long carPixels = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = (static_cast<size_t>(y) * w + x) * 3;
                if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                        std::abs(with[i + 2] - without[i + 2]) <= 40)
                    continue;
                ++carPixels;
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        ASSERT_GT(carPixels, static_cast<long>(w) * h / 40) << "the car hardly shows";
        EXPECT_GT(box.x0, 0) << "the car runs off the window's left";
        EXPECT_LT(box.x1, w - 1) << "the car runs off the window's right";
        EXPECT_LT(box.y1, h - 1) << "the car runs off the window's foot";
        // The car's box keeps clear of the menu's panel and of the elements over the view.
        for (const char* name : {"Background", "Buttons", "Button_WatchVideo"}) {
            Object* o = game.session->engine().findShownByName(name);
            if (!o) continue;   // the video offer shows only when a video is ready
            front::PixelRect r{};
            ASSERT_TRUE(front::placedRect(*o, game.window->uiFrame(), r)) << name;
            const bool overlaps = box.x0 < r.x + r.w && r.x <= box.x1 && box.y0 < r.y + r.h && r.y <= box.y1;
            EXPECT_FALSE(overlaps) << name << " (" << r.x << " " << r.y << " " << r.w << " " << r.h << ") over the car ("
                                   << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1 << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowMenuCar,
                         ::testing::Values(Shape{"4x3", 1440, 1080}, Shape{"4x3small", 1024, 768},
                                           Shape{"16x9", 1280, 720}, Shape{"19x9", 1560, 720},
                                           Shape{"21x9", 1680, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
