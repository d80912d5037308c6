// The spoilers in a real window (SDL's offscreen driver): in the customize view of every body
// model that takes spoilers, and on the road in a drift arena, each variant sits on its car in
// the spoiler paint, and the car itself still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "app/session.h"
#include "front/picture.h"
#include "front/window_game.h"
#include "platform/config.h"

namespace fs = std::filesystem;

namespace {

using tv::testing::Picture;

// The spoilers' paint, picked in the customize view: a magenta no body or showroom has.
constexpr const char* kPaint = "1 0 1 1";
bool painted(const unsigned char* c) { return c[0] > c[1] + 50 && c[2] > c[1] + 50; }

bool differs(const Picture& a, const Picture& b, int x, int y) {
    const unsigned char *p = a.at(x, y), *q = b.at(x, y);
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40;
}

// Where the car is seen, and the one control over it that changes with the variant shown.
struct Region {
    int x0, y0, x1, y1;
    int skipX0 = 0, skipY0 = 0, skipX1 = 0, skipY1 = 0;
    bool skips(int x, int y) const { return x >= skipX0 && x < skipX1 && y >= skipY0 && y < skipY1; }
};

// What a spoiler variant adds to its car, against the car without one and the empty view.
struct Added {
    long carPixels = 0;         // the car's outline (and shadow) without a spoiler
    long carStillShown = 0;     // of those, still the car's (not the empty view) with the spoiler
    long added = 0;             // pixels the spoiler changed, its shadow among them
    long addedOffCar = 0;       // of those, outside the car's outline box (widened by a twentieth)
    long painted = 0;           // of those, in the spoiler paint: the spoiler itself
    long paintedOffCar = 0;     // of those, outside the car's outline box
};

Added compare(const Picture& bare, const Picture& with, const Picture& empty, Region r) {
    Added a;
    int x0 = r.x1, x1 = r.x0, y0 = r.y1, y1 = r.y0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (differs(bare, empty, x, y)) {
                ++a.carPixels;
                a.carStillShown += differs(with, empty, x, y);
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    const int mx = (x1 - x0) / 20, my = (y1 - y0) / 20;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            if (r.skips(x, y) || !differs(with, bare, x, y)) continue;
            const bool off = x < x0 - mx || x > x1 + mx || y < y0 - my || y > y1 + my;
            ++a.added;
            a.addedOffCar += off;
            if (painted(with.at(x, y))) {
                ++a.painted;
                a.paintedOffCar += off;
            }
        }
    return a;
}

class WindowSpoilersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = fs::temp_directory_path() / ("torvaline-window-spoilers-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        std::vector<std::string> names;
        std::vector<int> spoilers;
        std::vector<std::string> models;
        {
            std::string error;
            auto session = app::GameSession::start(app::offlineOptions(work / "layout"), error);
            ASSERT_TRUE(session) << error;
            for (int i = 0; i < tv::configCount("garage.cars"); ++i) {
                const std::string at = "garage.cars[" + std::to_string(i) + "].";
                names.push_back(tv::configString(at + "name"));
                spoilers.push_back(tv::configInt(at + "spoilers"));
                const std::string model = tv::configString(at + "model");
                models.push_back(model);
                if (spoilers.back() > 1 && !firstOf.count(model)) firstOf[model] = {i, spoilers.back()};
                if (model == "muscle" && arenaCar < 0) arenaCar = i;
            }
        }
        auto shot = [](const std::string& name) { return "screenshot " + (work / (name + ".png")).string() + "\n"; };
        std::ostringstream s;
        // The pictures compared are drawn at one resolution, however slowly this machine draws the drives.
        s << "view fixed\nset store LastGiftDateTime \"December 23, 2026\"\nset store idSpoiler 0\n";
        for (size_t i = 0; i < names.size(); ++i) s << "set store Car" << i << " 1\n";
        // At the middle quality the paint's environment probe is taken once a scene: at the highest
        // it is taken again while a car stands 50 m away for the empty view, and the pictures would
        // differ by where each face of it was taken, not by the spoiler.
        s << "frames 10\nclick Button_Settings\nclick Button_Quality_Medium\nkey Escape\nframes 2\n";
        s << "click Button_Garage\nframes 40\n";
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) s << "click Button_ArrowRight\nframes 3\n";
            const std::string& model = models[i];
            if (!firstOf.count(model) || firstOf[model].first != static_cast<int>(i)) continue;
            // The customize view's arrows step the spoilers; its palette paints them.
            // Two game seconds, not a count of frames: the camera's glide into the customize view
            // runs on the frames' time, which a fast machine makes short.
            s << "click Button_Customize\nwait 2\nclick Button_Color_Palette\npick-colour " << kPaint
              << "\nclick Button_Color_Palette\nframes 3\n" << shot(model + "_0");
            for (int v = 1; v < spoilers[i]; ++v) s << "click Button_ArrowRight\nframes 3\n" << shot(model + "_" + std::to_string(v));
            s << "click Button_ArrowRight\nplace " << names[i] << " 0 -50 0\nframes 3\n" << shot(model + "_empty");
            s << "place " << names[i] << " 0 0 0\nkey Escape\nframes 30\n";
        }
        // On the road: the muscle car in the first arena, without and with the wing.
        s << "key Escape\nframes 5\nset store SelectedCar " << arenaCar << "\n";
        for (int v : {0, 2}) {
            s << "set store idSpoiler " << v << "\nclick Button_Drive\nclick Button_DriftArena\nframes 60\n"
              << shot("arena_" + std::to_string(v));
            if (v == 0) s << "place tag:Player 0 -50 0\nframes 1\n" << shot("arena_empty");
            s << "click Button_Pause\nframes 1\nclick Button_ReturnMenu\nframes 10\n";
        }
        s << "quit\n";
        exitCode = tv::testing::runWindowScript(work, s.str());
    }
    static void TearDownTestSuite() { fs::remove_all(work); }

    static std::string errors() { return tv::testing::windowScriptErrors(work); }
    static Picture load(const std::string& name) { return tv::testing::loadPicture(work / (name + ".png")); }

    static void expectOnTheCar(const Added& a, long leastPainted) {
        EXPECT_GT(a.carPixels, 15000) << "the car hardly shows";
        EXPECT_GT(a.carStillShown, a.carPixels * 9 / 10) << "the car is no longer drawn";
        EXPECT_GT(a.painted, leastPainted) << "the spoiler hardly shows in its paint";
        EXPECT_LE(a.paintedOffCar, a.painted / 100) << "the spoiler reaches off its car";
        EXPECT_LT(a.addedOffCar, a.added / 10) << "the spoiler or its shadow lies away from the car";
    }

    static fs::path work;
    static int exitCode;
    static std::map<std::string, std::pair<int, int>> firstOf;   // model -> first car, its variants
    static int arenaCar;
};
fs::path WindowSpoilersTest::work;
int WindowSpoilersTest::exitCode = -1;
std::map<std::string, std::pair<int, int>> WindowSpoilersTest::firstOf;
int WindowSpoilersTest::arenaCar = -1;

// The customize view less its select-spoiler button, whose label follows the variant.
constexpr Region kCustomizeView{300, 170, 1100, 610, 875, 415, 1145, 505};

TEST_F(WindowSpoilersTest, EverySpoilerSitsOnItsCarInItsPaintInTheCustomizeView) {
    ASSERT_EQ(exitCode, 0) << errors();
    ASSERT_GE(firstOf.size(), 5u);
    for (const auto& [model, car] : firstOf) {
        const Picture bare = load(model + "_0"), empty = load(model + "_empty");
        ASSERT_GT(bare.width, 1000) << model;
        for (int v = 1; v < car.second; ++v) {
            SCOPED_TRACE(model + " with spoiler " + std::to_string(v));
            expectOnTheCar(compare(bare, load(model + "_" + std::to_string(v)), empty, kCustomizeView), 800);
        }
    }
}

TEST_F(WindowSpoilersTest, TheChosenWingSitsOnTheCarInTheDriftArenasChaseView) {
    ASSERT_EQ(exitCode, 0) << errors();
    ASSERT_GE(arenaCar, 0);
    const Picture bare = load("arena_0");
    ASSERT_GT(bare.width, 1000);
    expectOnTheCar(compare(bare, load("arena_2"), load("arena_empty"), {340, 120, 940, 600}), 2000);
}

} // namespace
