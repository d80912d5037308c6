// The picture's finish across the quality levels, in a real window (SDL's offscreen driver,
// Mesa's software renderer), the 3D view at the window's full size at every level so that the
// same pixels compare: the lights' glow, the smoothed edges and the shadow under each car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "front/window_game.h"
#include "front/window_session.h"

using namespace tv;

namespace {

constexpr const char* kGarage = "set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n"
                                "click Button_Garage\nframes 150\n";

struct Frame {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    int luma(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    }
};

front::WindowOptions fullSizeView() {
    front::WindowOptions wo;
    wo.pace = false;
    wo.audio = false;
    wo.fixedFrameSeconds = 1.0f / 30.0f;
    wo.renderScale = 1.0f;   // the lowest level's half size would move every edge
    return wo;
}

// A frame at the quality level, drawn once before (a level's first frame may still take its
// reflections' probe).
Frame captureAt(tv::testing::WindowGame& game, int quality) {
    if (game.session->engine().graphics.qualityLevel != quality) {
        game.session->engine().graphics.qualityLevel = quality;
        for (int i = 0; i < 8; ++i) game.window->frame();
    }
    Frame f;
    EXPECT_TRUE(game.window->capture(f.rgb, f.width, f.height));
    return f;
}

// The car's lit lenses: deep red pixels (an orange floor is far less red than green).
bool lens(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.at(x, y);
    return p[0] > 90 && p[0] > 3 * p[1] + 10 && p[0] > 3 * p[2] + 10;
}

bool reddish(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.at(x, y);
    return p[0] > p[1] * 3 / 2 + 25;
}

// Red light past the lenses: the mean of red over the other channels in the ring one to six
// pixels beyond them, over the pixels that were not reddish in the reference frame (the car's
// grey paint round its lights, not the orange floor).
double redPastTheLenses(const Frame& f, const Frame& reference, const std::vector<bool>& lensMask, int& ringPixels) {
    const int w = f.width, h = f.height;
    double sum = 0;
    ringPixels = 0;
    for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x) {
            if (lensMask[static_cast<size_t>(y * w + x)] || reddish(reference, x, y)) continue;
            bool nearLens = false;
            for (int dy = -6; dy <= 6 && !nearLens; ++dy)
                for (int dx = -6; dx <= 6; ++dx)
                    if (lensMask[static_cast<size_t>((y + dy) * w + x + dx)]) {
                        nearLens = true;
                        break;
                    }
            if (!nearLens) continue;
            const std::uint8_t* p = f.at(x, y);
            sum += std::max(0, p[0] - std::max(p[1], p[2]));
            ++ringPixels;
        }
    return ringPixels > 0 ? sum / ringPixels : 0.0;
}

TEST(WindowPost, TheLightsGlowAtTheHighestLevelOnly) {
    tv::testing::WindowGame game("post-glow");
    ASSERT_EQ(game.open(fullSizeView()), "");
    ASSERT_EQ(game.run(kGarage), 0) << game.err.str();
    // The lenses as a level without glow draws them, widened by a pixel for their soft edge.
    const Frame reference = captureAt(game, 1);
    const int w = reference.width, h = reference.height;
    std::vector<bool> lensMask(static_cast<size_t>(w * h));
    int lensPixels = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            bool any = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) any = any || lens(reference, x + dx, y + dy);
            if (any) {
                lensMask[static_cast<size_t>(y * w + x)] = true;
                ++lensPixels;
            }
        }
    ASSERT_GT(lensPixels, 20) << "the garage's car shows its lit tail lights";
    struct Case {
        int quality;
        bool glows;
    };
    double most = 0, glowing = 0;
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        int ring = 0;
        const double red = redPastTheLenses(captureAt(game, c.quality), reference, lensMask, ring);
        ASSERT_GT(ring, 100);
        // Measured: 0.4 and 2.0 without glow (the paint's reflections are redder near the
        // lights at Medium), 8.6 with it.
        if (c.glows) {
            EXPECT_GT(red, 4.0) << "at quality " << c.quality << " the lights' red spreads past the lenses";
            glowing = red;
        } else {
            EXPECT_LT(red, 3.0) << "at quality " << c.quality << " the lenses end where they end";
            most = std::max(most, red);
        }
    }
    EXPECT_GT(glowing, 3.0 * most);
}

// The share of the pixels on strong edges (a 3 x 3 neighbourhood spanning more than 110 levels
// of brightness) whose own brightness lies well between the two sides: stair steps drawn hard
// have none but the shading's.
double softenedEdgeShare(const Frame& f) {
    long edge = 0, between = 0;
    for (int y = f.height / 5; y < f.height * 7 / 10; ++y)
        for (int x = f.width / 3; x < f.width * 4 / 5; ++x) {
            int lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int l = f.luma(x + dx, y + dy);
                    lo = std::min(lo, l);
                    hi = std::max(hi, l);
                }
            if (hi - lo < 110) continue;
            ++edge;
            const int l = f.luma(x, y);
            if (l > lo + (hi - lo) / 4 && l < hi - (hi - lo) / 4) ++between;
        }
    return edge > 0 ? static_cast<double>(between) / static_cast<double>(edge) : 0.0;
}

TEST(WindowPost, EdgesAreSmoothedAboveTheLowestLevel) {
    tv::testing::WindowGame game("post-edges");
    ASSERT_EQ(game.open(fullSizeView()), "");
    ASSERT_EQ(game.run(kGarage), 0) << game.err.str();
    struct Case {
        int quality;
        bool smoothed;
    };
    double hard = 0;
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        const double share = softenedEdgeShare(captureAt(game, c.quality));
        if (!c.smoothed) hard = share;
        else EXPECT_GT(share, hard * 1.5 + 0.05) << "quality " << c.quality;
    }
}

struct ShadowCase {
    const char* where;
    const char* script;
};

class WindowContactShadow : public ::testing::TestWithParam<ShadowCase> {};

// The same frame with and without the contact shadows: only darker, a patch's worth of pixels,
// in the lower half of the view where the car stands.
TEST_P(WindowContactShadow, DarkensTheGroundUnderTheCarAtEveryLevel) {
    tv::testing::WindowGame game(std::string("post-contact-") + GetParam().where);
    ASSERT_EQ(game.open(fullSizeView()), "");
    ASSERT_EQ(game.run(GetParam().script), 0) << game.err.str();
    for (int quality = 0; quality <= 2; ++quality) {
        const Frame with = captureAt(game, quality);
        game.window->setContactShadowsShown(false);
        const Frame without = captureAt(game, quality);
        game.window->setContactShadowsShown(true);
        ASSERT_EQ(with.rgb.size(), without.rgb.size());
        long darker = 0, lighter = 0;
        double rows = 0;
        for (size_t i = 0; i < with.rgb.size(); i += 3) {
            const int a = with.rgb[i] + with.rgb[i + 1] + with.rgb[i + 2], b = without.rgb[i] + without.rgb[i + 1] + without.rgb[i + 2];
            if (a + 24 < b) {
                ++darker;
                rows += static_cast<double>(i / 3 / static_cast<size_t>(with.width));
            } else if (a > b + 9) {
                ++lighter;
            }
        }
        EXPECT_GT(darker, 800) << "quality " << quality;
        EXPECT_LT(lighter, darker / 50 + 5) << "quality " << quality;
        EXPECT_GT(rows / static_cast<double>(std::max<long>(darker, 1)), with.height * 0.45) << "quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Venues, WindowContactShadow,
    ::testing::Values(ShadowCase{"garage", kGarage},
                      ShadowCase{"arena", "set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nclick Button_Drive\n"
                                          "click Button_DriftArena\nframes 4\nexpect scene DriftArena\nwait 2\n"}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.where); });

} // namespace
