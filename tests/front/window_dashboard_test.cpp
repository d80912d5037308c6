// The texts and the steering wheel of a drive in a real window (SDL's offscreen driver), on the
// brightest floor there is, the light concrete of the second drift arena: the speed, its unit,
// the distance, the points, the clock and the wheel each stand out from what lies around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include <unistd.h>

#include "front/picture.h"
#include "front/window_game.h"

namespace fs = std::filesystem;

namespace {

using tv::testing::Picture;

int luminance(const unsigned char* c) { return (c[0] * 30 + c[1] * 59 + c[2] * 11) / 100; }

struct Legibility {
    long letterPixels = 0;   // the edges of the white cores of the letters (or the wheel)
    int groundMedian = 0;    // what the text lies on
    int contrastMedian = 0;  // a core's edge against the darkest pixel within 3 px of it
};

// The text in a band of the picture: its white letters, as light as core or lighter, against
// their surroundings.
Legibility legibility(const Picture& p, int x0, int y0, int x1, int y1, int core) {
    Legibility l;
    std::vector<int> ground, contrast;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int lum = luminance(p.at(x, y));
            ground.push_back(lum);
            if (lum < core) continue;
            bool inside = true;   // the middle of a thick stroke is far from what it lies on
            for (const auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                inside = inside && luminance(p.at(x + dx, y + dy)) >= core;
            if (inside) continue;
            int darkest = lum;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) darkest = std::min(darkest, luminance(p.at(x + dx, y + dy)));
            contrast.push_back(lum - darkest);
        }
    auto median = [](std::vector<int>& v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    l.letterPixels = static_cast<long>(contrast.size());
    l.groundMedian = median(ground);
    l.contrastMedian = median(contrast);
    return l;
}

TEST(WindowDashboard, TheDrivesTextsAndItsWheelStandOutOnTheLightConcreteOfTheSecondArena) {
    const fs::path work = fs::temp_directory_path() / ("torvaline-window-dashboard-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const int exit = tv::testing::runWindowScript(
        work, "view fixed\nset store LastGiftDateTime \"December 23, 2026\"\nframes 6\nclick Button_Drive\n"
              "click Button_DriftArena1\nframes 60\nexpect scene DriftArena1\nscreenshot " +
                  (work / "arena.png").string() + "\nquit\n");
    ASSERT_EQ(exit, 0) << tv::testing::windowScriptErrors(work);
    const Picture p = tv::testing::loadPicture(work / "arena.png");
    fs::remove_all(work);
    ASSERT_EQ(p.width, 1280);
    struct Band {
        const char* what;
        int x0, y0, x1, y1;
        int core;   // the light of the text (the translucent wheel is less white)
    } bands[] = {
        {"the distance, the speed and its unit", 520, 598, 760, 716, 235},
        {"the points", 110, 15, 540, 75, 235},
        {"the clock", 840, 15, 1170, 75, 235},
        {"the steering wheel", 40, 420, 320, 700, 200},
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        const Legibility l = legibility(p, b.x0, b.y0, b.x1, b.y1, b.core);
        EXPECT_GT(l.letterPixels, 100) << "no text there";
        EXPECT_GT(l.groundMedian, 140) << "not a bright ground: the test shows nothing";
        EXPECT_GT(l.contrastMedian, 150) << "the letters melt into the ground";
    }
}

} // namespace
