// The car's paint in a real window (SDL's offscreen driver): in the customize view at the high
// quality a black car mirrors the showroom's lights and a white car stays white; the environment
// probe the paint mirrors is taken by the quality level (none at the lowest, once a scene at
// the middle one, again along a drive at the high one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "front/picture.h"
#include "front/window_game.h"

namespace fs = std::filesystem;

namespace {

using tv::testing::Picture;

double luminance(const unsigned char* c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Where the car stands in the customize view.
constexpr int kX0 = 380, kX1 = 900, kY0 = 200, kY1 = 560;

// The car's paint: pixels of the car (not the empty showroom) that a white and a black paint
// tell apart. Glass, tyres and lamps look alike in both; so do highlights white in both.
std::vector<std::pair<int, int>> paintPixels(const Picture& black, const Picture& white, const Picture& empty) {
    auto differs = [](const unsigned char* a, const unsigned char* b) {
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 30;
    };
    std::vector<std::pair<int, int>> paint;
    for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x) {
            const unsigned char *b = black.at(x, y), *w = white.at(x, y), *e = empty.at(x, y);
            if ((differs(b, e) || differs(w, e)) && luminance(w) - luminance(b) > 40) paint.push_back({x, y});
        }
    return paint;
}

// The probe's cube side and the faces drawn into it since the window opened: in the garage, in
// the city at its start and after a drive down its street.
struct ProbeFigures {
    int size = -1;
    long garageFaces = -1, cityFaces = -1, drivenFaces = -1;
};

class WindowPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = fs::temp_directory_path() / ("torvaline-window-paint-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        std::ostringstream s;
        s << "set store LastGiftDateTime \"December 23, 2026\"\nframes 10\n"
          << "click Button_Settings\nclick Button_Quality_High\nkey Escape\nframes 2\nclick Button_Garage\nframes 40\n";
        // Painted in the garage view, seen in the customize view.
        for (const char* colour : {"Black", "White"})
            s << "click Button_Color_" << colour << "\nframes 2\nclick Button_Customize\nframes 30\nscreenshot "
              << (work / (std::string(colour) + ".png")).string() << "\nkey Escape\nframes 20\n";
        s << "click Button_Customize\nframes 30\nplace Nomad 0 -50 0\nframes 2\nscreenshot " << (work / "Empty.png").string()
          << "\nquit\n";
        exitCode = tv::testing::runWindowScript(work, s.str());
    }
    static void TearDownTestSuite() { fs::remove_all(work); }
    static std::string errors() { return tv::testing::windowScriptErrors(work); }
    static Picture load(const std::string& name) { return tv::testing::loadPicture(work / (name + ".png")); }

    // The probe's figures at a quality level, from the console's `view probe`.
    static ProbeFigures probeAt(const std::string& button) {
        const fs::path folder = work / button;
        fs::create_directories(folder);
        const std::string script = "set store LastGiftDateTime \"December 23, 2026\"\nframes 10\nclick Button_Settings\nclick " +
                                   button + "\nkey Escape\nframes 10\nview probe\nclick Button_Drive\nclick Button_TrafficMode\n"
                                   "click Button_City\nframes 12\nexpect scene \"City With Traffic\"\nview probe\n"
                                   "drive throttle 0.8\nwait 2\nplace tag:Player 0 80 0\nframes 4\nview probe\nquit\n";
        ProbeFigures f;
        if (tv::testing::runWindowScript(folder, script) != 0) return f;
        std::ifstream out(folder / "out.txt");
        std::string word;
        std::vector<long> faces;
        while (out >> word)
            if (word == "probe") {
                long faceCount = -1;
                out >> f.size >> faceCount;
                faces.push_back(faceCount);
            }
        if (faces.size() == 3) f.garageFaces = faces[0], f.cityFaces = faces[1], f.drivenFaces = faces[2];
        return f;
    }

    static fs::path work;
    static int exitCode;
};
fs::path WindowPaintTest::work;
int WindowPaintTest::exitCode = -1;

TEST_F(WindowPaintTest, ABlackCarMirrorsTheShowroomsLights) {
    ASSERT_EQ(exitCode, 0) << errors();
    const Picture black = load("Black"), white = load("White"), empty = load("Empty");
    ASSERT_GT(black.width, kX1);
    const auto paint = paintPixels(black, white, empty);
    ASSERT_GT(paint.size(), 15000u) << "the car's paint hardly shows";
    std::vector<double> lum;
    for (auto [x, y] : paint) lum.push_back(luminance(black.at(x, y)));
    std::sort(lum.begin(), lum.end());
    const long bright = static_cast<long>(lum.end() - std::lower_bound(lum.begin(), lum.end(), 150.0));
    // A matte black car (its paint mirroring a sky gradient) had no such pixels and its brightest
    // hundredth stopped at 71; a lacquered one shows the room's lights.
    EXPECT_GT(bright, 0) << "no paint pixel is bright";
    EXPECT_GE(lum[lum.size() * 99 / 100], 100.0) << "the brightest hundredth of the paint";
}

TEST_F(WindowPaintTest, AWhiteCarStaysWhite) {
    ASSERT_EQ(exitCode, 0) << errors();
    const Picture black = load("Black"), white = load("White"), empty = load("Empty");
    ASSERT_GT(white.width, kX1);
    const auto paint = paintPixels(black, white, empty);
    ASSERT_GT(paint.size(), 15000u) << "the car's paint hardly shows";
    double sum = 0;
    for (auto [x, y] : paint) sum += luminance(white.at(x, y));
    // The paint mirroring only a sky gradient measured 107.5 here; what the room adds must not
    // take the white away.
    EXPECT_GE(sum / static_cast<double>(paint.size()), 107.5);
}

TEST_F(WindowPaintTest, TheProbeIsTakenByTheQualityLevel) {
    const ProbeFigures low = probeAt("Button_Quality_Low"), medium = probeAt("Button_Quality_Medium"),
                       high = probeAt("Button_Quality_High");
    // The lowest level: no probe at all, nothing drawn into one (the faces counted before it are
    // the first start's, which begins at the high level on a large window).
    EXPECT_EQ(low.size, 0);
    EXPECT_GE(low.garageFaces, 0);
    EXPECT_EQ(low.cityFaces, low.garageFaces);
    EXPECT_EQ(low.drivenFaces, low.garageFaces);
    // The middle level: a small probe, taken whole for each scene and not again while driving.
    EXPECT_GT(medium.size, 0);
    EXPECT_GT(medium.garageFaces, 0);
    EXPECT_GE(medium.cityFaces, medium.garageFaces + 6);
    EXPECT_EQ(medium.drivenFaces, medium.cityFaces);
    // The high level: a larger probe, taken again once the car stands far from where it was taken.
    EXPECT_GT(high.size, medium.size);
    EXPECT_GE(high.cityFaces, high.garageFaces + 6);
    EXPECT_GT(high.drivenFaces, high.cityFaces);
}

} // namespace
