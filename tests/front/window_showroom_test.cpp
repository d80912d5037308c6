// The garage's stage and the panels in a real window (SDL's offscreen driver), at a desktop's
// 16:9 and a phone's 19.5:9: at the main menu, the garage view and both customize views a room
// stands behind the car (edges there, which go when the room is moved away),
// with the game's name in light on the main menu's wall; the game-over panel's three lines start
// at one left edge and their figures at another. TORVALINE_SCREENS_DIR=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/picture.h"
#include "front/window_game.h"

namespace tv {
namespace {

using testing::Picture;
using testing::WindowGame;

const char* kSetUp = "set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n";

struct Shape {
    const char* name;
    int w, h;      // window pixels
    float ratio;   // window pixels per CSS pixel
};

front::WindowOptions options(const Shape& s) {
    front::WindowOptions o;
    o.width = s.w;
    o.height = s.h;
    o.pace = false;
    o.fixedFrameSeconds = 1.0f / 30.0f;
    return o;
}

std::vector<std::string> settings(const Shape& s) {
    return {"screen.pixelRatio=" + std::to_string(s.ratio), "driving.driftRunSeconds=[12,12,12]"};
}

Picture take(WindowGame& game, const std::string& name) {
    const char* keep = std::getenv("TORVALINE_SCREENS_DIR");
    const std::string file = (keep ? std::string(keep) : game.folder.string()) + "/" + name + ".png";
    std::string error;
    EXPECT_TRUE(game.window->screenshot(file, error)) << error;
    return testing::loadPicture(file);
}

// A share of the picture: x and y as fractions of its sides.
struct Area {
    float x0, y0, x1, y1;
};

int luminance(const unsigned char* p) { return (3 * p[0] + 6 * p[1] + p[2]) / 10; }

// The share of a region's pixels on an edge (a step of luminance to the right or below).
double edges(const Picture& p, Area a) {
    long edges = 0, pixels = 0;
    const int x0 = static_cast<int>(a.x0 * p.width), x1 = static_cast<int>(a.x1 * p.width) - 1;
    const int y0 = static_cast<int>(a.y0 * p.height), y1 = static_cast<int>(a.y1 * p.height) - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int l = luminance(p.at(x, y));
            edges += std::abs(l - luminance(p.at(x + 1, y))) + std::abs(l - luminance(p.at(x, y + 1))) > 24;
            ++pixels;
        }
    return pixels ? static_cast<double>(edges) / static_cast<double>(pixels) : 0.0;
}

// The share of a region's pixels that differ between two pictures.
double differing(const Picture& a, const Picture& b, Area r) {
    long differ = 0, pixels = 0;
    for (int y = static_cast<int>(r.y0 * a.height); y < static_cast<int>(r.y1 * a.height); ++y)
        for (int x = static_cast<int>(r.x0 * a.width); x < static_cast<int>(r.x1 * a.width); ++x) {
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
            ++pixels;
        }
    return pixels ? static_cast<double>(differ) / static_cast<double>(pixels) : 0.0;
}

// Shares of a region's pixels that are near white and near black.
std::pair<double, double> lightAndDark(const Picture& p, Area a) {
    long light = 0, dark = 0, pixels = 0;
    for (int y = static_cast<int>(a.y0 * p.height); y < static_cast<int>(a.y1 * p.height); ++y)
        for (int x = static_cast<int>(a.x0 * p.width); x < static_cast<int>(a.x1 * p.width); ++x) {
            const unsigned char* c = p.at(x, y);
            light += std::min({c[0], c[1], c[2]}) >= 215;
            dark += std::max({c[0], c[1], c[2]}) <= 45;
            ++pixels;
        }
    return {static_cast<double>(light) / pixels, static_cast<double>(dark) / pixels};
}

// Where the main menu's camera sees the name on the back wall (above the car, right of the menu).
constexpr Area kNameWall{0.46f, 0.28f, 0.63f, 0.40f};

struct View {
    const char* name;
    const char* lines;   // console lines that bring it up from the one before
    Area behind;         // what stands behind the car there, clear of the interface (and above the floor,
                         // whose probe still mirrors the room once it is moved away)
    double covered;      // the least share of it the room changes (low: a backdrop near the dark's grey)
};

const View kViews[] = {
    {"menu", "frames 20\n", {0.36f, 0.23f, 0.98f, 0.42f}, 0.25},
    {"garage", "click Button_Garage\nframes 40\n", {0.36f, 0.23f, 0.98f, 0.42f}, 0.25},
    {"customize", "click Button_Customize\nframes 30\n", {0.5f, 0.16f, 0.98f, 0.31f}, 0.25},
    {"wheel-smoke", "click Button_WheelSmoke\nframes 45\n", {0.0f, 0.11f, 0.3f, 0.22f}, 0.03},
};

class WindowShowroom : public ::testing::TestWithParam<Shape> {};

TEST_P(WindowShowroom, ARoomStandsBehindTheCarAtEveryView) {
    const Shape s = GetParam();
    WindowGame game(std::string("showroom-") + s.name);
    ASSERT_EQ(game.open(options(s), settings(s)), "");
    ASSERT_EQ(game.run(kSetUp), 0) << game.err.str();
    for (const View& v : kViews) {
        ASSERT_EQ(game.run(v.lines), 0) << v.name << ": " << game.err.str();
        const Picture room = take(game, std::string(v.name) + "-" + s.name);
        // The same frame without the room (the floor and the car stay).
        ASSERT_EQ(game.run("place Showroom 0 -200 0\nframes 1\n"), 0) << game.err.str();
        const Picture bare = take(game, std::string(v.name) + "-bare-" + s.name);
        ASSERT_EQ(game.run("place Showroom 0 0 0\nframes 1\n"), 0) << game.err.str();
        ASSERT_EQ(room.width, s.w);
        ASSERT_EQ(bare.width, s.w);
        const double with = edges(room, v.behind), without = edges(bare, v.behind);
        const double share = differing(room, bare, v.behind);
        EXPECT_GE(share, v.covered) << v.name << ": the room covers " << share * 100 << " % of what stands behind the car";
        EXPECT_GE(with, 0.005) << v.name << ": " << with * 100 << " % edge pixels behind the car";
        EXPECT_GE(with, without * 1.5) << v.name << ": the room adds few edges (" << without * 100 << " % without it, "
                                       << with * 100 << " % with)";
        if (std::string(v.name) == "menu") {
            const auto [light, dark] = lightAndDark(room, kNameWall);
            const double bareLight = lightAndDark(bare, kNameWall).first;
            EXPECT_GE(light, 0.02) << "the name on the wall does not light up (" << light * 100 << " %)";
            EXPECT_GE(dark, 0.1) << "no dark sign behind the name (" << dark * 100 << " %)";
            EXPECT_LT(bareLight, light * 0.25) << "the light there is not the room's";
        }
    }
    EXPECT_EQ(game.err.str().find("models:"), std::string::npos) << game.err.str();   // the room's file was drawn
}

// The game-over panel: its three lines (score, money earned, high score) each start at one
// left edge, and their figures at another, in whatever language the captions are.
TEST_P(WindowShowroom, TheGameOverLinesShareTheirLeftEdges) {
    const Shape s = GetParam();
    WindowGame game(std::string("game-over-") + s.name);
    ASSERT_EQ(game.open(options(s), settings(s)), "");
    ASSERT_EQ(game.run(std::string(kSetUp) +
                       "click Button_Drive\nclick Button_DriftArena\nframes 4\nexpect scene DriftArena\n"
                       "drive throttle 1\nwait 4\ndrive throttle 0\ndrive brake 1\nwait 20\n"
                       "expect shown Canvas_GameOver\nframes 30\n"),
              0)
        << game.err.str();
    const Picture p = take(game, std::string("game-over-") + s.name);
    ASSERT_EQ(p.width, s.w);
    auto white = [](const unsigned char* c) { return std::min({c[0], c[1], c[2]}) >= 200; };
    auto yellow = [](const unsigned char* c) { return c[0] >= 200 && c[1] >= 150 && c[2] <= 120; };
    // The panel: the accent line along its top edge, the first row of the middle that is mostly orange.
    auto orange = [](const unsigned char* c) { return c[0] >= 150 && c[1] >= 40 && c[1] <= 140 && c[2] <= 70; };
    int x0 = 0, x1 = 0, y0 = 0;
    for (int y = 0; y < p.height / 2 && x1 == 0; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = p.width / 5; x < p.width * 4 / 5; ++x)
            if (orange(p.at(x, y))) {
                ++count;
                if (first < 0) first = x;
                last = x;
            }
        if (count > p.width / 4) x0 = first, x1 = last, y0 = y + 4;
    }
    ASSERT_GT(x1, x0) << "no panel with an accent line at its top";
    const int y1 = p.height * 62 / 100;
    // The rows of text in the panel's upper part, grouped into lines.
    struct Line {
        int top, bottom;
    };
    std::vector<Line> lines;
    for (int y = y0; y < y1; ++y) {
        int count = 0;
        for (int x = x0; x < x1; ++x) count += white(p.at(x, y));
        if (count < 3) continue;
        if (!lines.empty() && y - lines.back().bottom <= 3) lines.back().bottom = y;
        else lines.push_back({y, y});
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const Line& l) { return l.bottom - l.top < p.height / 60; }),
                lines.end());
    ASSERT_GE(lines.size(), 3u) << "the panel's three lines were not found";
    std::vector<int> captionLeft, figureLeft;
    for (size_t i = 0; i < 3; ++i) {
        int caption = x1, figure = x1;
        for (int y = lines[i].top; y <= lines[i].bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                if (white(p.at(x, y))) caption = std::min(caption, x);
                if (yellow(p.at(x, y))) figure = std::min(figure, x);
            }
        captionLeft.push_back(caption);
        figureLeft.push_back(figure);
    }
    const int slack = std::max(3, p.width / 400);
    auto spread = [](const std::vector<int>& v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
    EXPECT_LE(spread(captionLeft), slack) << "captions start at " << captionLeft[0] << ", " << captionLeft[1] << ", "
                                          << captionLeft[2];
    EXPECT_LE(spread(figureLeft), slack) << "figures start at " << figureLeft[0] << ", " << figureLeft[1] << ", "
                                         << figureLeft[2];
    EXPECT_GT(figureLeft[0], captionLeft[0]) << "the figures stand right of their captions";
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShowroom,
                         ::testing::Values(Shape{"16x9", 1280, 720, 1.0f},
                                           Shape{"19_5x9", 1624, 750, 2.0f}),   // 812 x 375 CSS pixels
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
