// The car models in a real window (SDL's offscreen driver): every body model shown in the
// showroom has an outline of its own, and a colour picked in the customize view paints the
// body's pixels.
#include <gtest/gtest.h>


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

Picture load(const fs::path& file) { return tv::testing::loadPicture(file); }

// Where the showroom car stands in the garage view (above the buttons, left of the side panel).
constexpr int kX0 = 540, kX1 = 1140, kY0 = 230, kY1 = 520;

// The car's outline: pixels of the region that differ from the empty showroom.
std::vector<bool> outline(const Picture& car, const Picture& empty) {
    std::vector<bool> mask;
    for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x) {
            const unsigned char *a = car.at(x, y), *b = empty.at(x, y);
            mask.push_back(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40);
        }
    return mask;
}

class WindowCarsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = fs::temp_directory_path() / ("torvaline-window-cars-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        // The models in the order of the car list, the first car of each model shown.
        app::SessionOptions o = app::offlineOptions(work / "layout");
        std::string error;
        {
            auto session = app::GameSession::start(o, error);
            ASSERT_TRUE(session) << error;
            for (int i = 0; i < tv::configCount("garage.cars"); ++i) {
                const std::string model = tv::configString("garage.cars[" + std::to_string(i) + "].model");
                if (!firstOf.count(model)) firstOf[model] = i;
                names.push_back(tv::configString("garage.cars[" + std::to_string(i) + "].name"));
            }
        }
        std::ostringstream s;
        s << "set store LastGiftDateTime \"December 23, 2026\"\n";
        for (size_t i = 0; i < names.size(); ++i) s << "set store Car" << i << " 1\n";   // no lock panels
        s << "frames 10\nclick Button_Garage\nframes 40\n";
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) s << "click Button_ArrowRight\nframes 3\n";
            s << "screenshot " << (work / ("car" + std::to_string(i) + ".png")).string() << "\n";
        }
        // The empty showroom: the last car moved out of sight.
        s << "place " << names.back() << " 0 -50 0\nframes 2\nscreenshot " << (work / "empty.png").string() << "\n";
        s << "place " << names.back() << " 0 0 0\nframes 2\n";
        // A colour picked in the customize view.
        s << "click Button_Customize\nframes 30\nscreenshot " << (work / "before_paint.png").string() << "\n"
          << "click Button_Color_Palette\nframes 2\npick-colour 0.1 0.85 0.15 1\nframes 2\nkey Escape\nframes 2\n"
          << "screenshot " << (work / "after_paint.png").string() << "\nquit\n";
        exitCode = tv::testing::runWindowScript(work, s.str());
    }
    static void TearDownTestSuite() { fs::remove_all(work); }

    static std::string errors() { return tv::testing::windowScriptErrors(work); }

    static fs::path work;
    static int exitCode;
    static std::map<std::string, int> firstOf;
    static std::vector<std::string> names;
};
fs::path WindowCarsTest::work;
int WindowCarsTest::exitCode = -1;
std::map<std::string, int> WindowCarsTest::firstOf;
std::vector<std::string> WindowCarsTest::names;

TEST_F(WindowCarsTest, EveryBodyModelHasAnOutlineOfItsOwnInTheShowroom) {
    ASSERT_EQ(exitCode, 0) << errors();
    EXPECT_EQ(errors().find("models:"), std::string::npos) << errors();   // every model file was drawn
    ASSERT_GE(firstOf.size(), 9u);
    const Picture empty = load(work / "empty.png");
    ASSERT_GT(empty.width, kX1);
    std::map<std::string, std::vector<bool>> outlines;
    for (const auto& [model, index] : firstOf) {
        const Picture p = load(work / ("car" + std::to_string(index) + ".png"));
        ASSERT_EQ(p.width, empty.width) << model;
        outlines[model] = outline(p, empty);
        const long area = std::count(outlines[model].begin(), outlines[model].end(), true);
        EXPECT_GT(area, 15000) << model << ": the car hardly shows";
    }
    // Two models' outlines differ in a good share of the pixels either covers.
    for (auto a = outlines.begin(); a != outlines.end(); ++a)
        for (auto b = std::next(a); b != outlines.end(); ++b) {
            long differ = 0, either = 0;
            for (size_t i = 0; i < a->second.size(); ++i) {
                differ += a->second[i] != b->second[i];
                either += a->second[i] || b->second[i];
            }
            EXPECT_GT(static_cast<double>(differ) / static_cast<double>(either), 0.08)
                << a->first << " and " << b->first << " look alike (" << differ << " of " << either << " pixels differ)";
        }
}

TEST_F(WindowCarsTest, AColourPickedInTheCustomizeViewPaintsTheBody) {
    ASSERT_EQ(exitCode, 0) << errors();
    auto green = [](const Picture& p) {
        long n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned char* c = p.at(x, y);
                n += c[1] > 60 && c[1] > c[0] + 50 && c[1] > c[2] + 50;
            }
        return n;
    };
    const Picture before = load(work / "before_paint.png"), after = load(work / "after_paint.png");
    ASSERT_GT(before.width, 0);
    ASSERT_GT(after.width, 0);
    EXPECT_GT(green(after), green(before) + 20000) << "before " << green(before) << ", after " << green(after);
}

} // namespace
