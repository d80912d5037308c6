// The game in a real window: the program runs on SDL's offscreen driver (Mesa's software
// renderer, no display needed) with a console script that takes screenshots in the main menu
// and in a drift arena. The pictures must not be blank, and the main menu's buttons and texts
// must be drawn where their layouts put them; the layouts come from the same game run headless.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "app/session.h"
#include "front/picture.h"
#include "front/window_game.h"
#include "console/console.h"
#include "engine/engine.h"
#include "ui/ui_layout.h"
#include "front/window_session.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace fs = std::filesystem;
using namespace tv;

namespace {

const char* kSetUp = "set store LastGiftDateTime \"December 23, 2026\"\n";
const std::vector<std::string> kOverrides = app::offlineOverrides();

using tv::testing::Picture;
using tv::testing::WindowGame;

Picture load(const fs::path& file) { return tv::testing::loadPicture(file); }

/// An element's place and colours as the game lays it out.
struct Expected {
    front::PixelRect rect;
    Color tint;       // its image
    front::PixelRect captionRect;
    Color caption;    // its text
};

// SDL's offscreen driver by default; the CI run repeats these tests on an X server (Xvfb)
// with TORVALINE_TEST_VIDEODRIVER=x11.
std::string videoDriver() {
    const char* d = std::getenv("TORVALINE_TEST_VIDEODRIVER");
    return d && *d ? d : "offscreen";
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = fs::temp_directory_path() / ("torvaline-window-test-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        std::ofstream(work / "script.tvs") << kSetUp << "frames 12\n"
                                           << "screenshot " << (work / "menu.png").string() << "\n"
                                           << "click Button_Drive\nclick Button_DriftArena\nframes 45\n"
                                           << "expect scene DriftArena\n"
                                           << "screenshot " << (work / "arena.png").string() << "\nquit\n";
        std::string command = "SDL_VIDEODRIVER=" + videoDriver() + " SDL_AUDIODRIVER=dummy " + std::string(TORVALINE_BINARY) +
                              " --profile " + (work / "profile").string() + " --now 2026-12-23T10:00:00 --locale en_US --system-language English";
        for (auto& o : kOverrides) command += " --set " + o;
        command += " --script " + (work / "script.tvs").string() + " > " + (work / "out.txt").string() + " 2> " +
                   (work / "err.txt").string();
        exitCode = std::system(command.c_str());
        menu = load(work / "menu.png");
        arena = load(work / "arena.png");
        layOut();
    }
    static void TearDownTestSuite() { fs::remove_all(work); }

    // The main menu of the same game, headless: where its elements are and how they look.
    static void layOut() {
        app::SessionOptions o = app::offlineOptions(work / "layout");
        std::string error;
        auto session = app::GameSession::start(o, error);
        ASSERT_TRUE(session) << error;
        std::ostringstream out, err;
        Console console(session->engine(), session->store(), out, {});
        std::istringstream script(std::string(kSetUp) + "frames 6\nexpect scene Garage\n");
        ASSERT_EQ(console.runScript(script, err), 0) << err.str();
        record(session->engine(), {"Button_Drive", "Button_Garage", "Button_Settings", "Button_Credits",
                                   "Button_MoreGames", "Text_Header"});
        std::istringstream drive("click Button_Drive\nclick Button_DriftArena\nframes 2\nexpect scene DriftArena\n");
        ASSERT_EQ(console.runScript(drive, err), 0) << err.str();
        record(session->engine(), {"Pedal_Gas"});
    }

    static void record(const Engine& engine, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            Object* obj = engine.findShownByName(name);
            if (!obj) continue;
            Expected e{};
            front::referenceRect(*obj, e.rect);
            if (auto* img = obj->getComponent<Image>()) e.tint = img->color;
            if (auto* text = obj->getComponentInChildren<Text>()) {
                e.caption = text->color;
                front::referenceRect(text->object(), e.captionRect);
            }
            layout[name] = e;
        }
    }

    // Pixels of the text's colour in r, and the middle of their extent across.
    static int textPixels(const Picture& p, front::PixelRect r, Color c, float& middle) {
        int count = 0, lo = p.width, hi = -1;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
                const unsigned char* px = p.at(x, y);
                if (std::abs(px[0] - c.r * 255) < 45 && std::abs(px[1] - c.g * 255) < 45 && std::abs(px[2] - c.b * 255) < 45) {
                    ++count;
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        middle = 0.5f * static_cast<float>(lo + hi);
        return count;
    }

    static fs::path work;
    static int exitCode;
    static Picture menu, arena;
    static std::map<std::string, Expected> layout;
};
fs::path WindowTest::work;
int WindowTest::exitCode = -1;
Picture WindowTest::menu, WindowTest::arena;
std::map<std::string, Expected> WindowTest::layout;

TEST_F(WindowTest, TheScriptRunsInTheWindowAndTheScreenshotsShowScenes) {
    std::ifstream err(work / "err.txt");
    std::string log((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    ASSERT_EQ(exitCode, 0) << log;
    for (const Picture* p : {&menu, &arena}) {
        ASSERT_EQ(p->width, 1280);
        ASSERT_EQ(p->height, 720);
        // Not blank: many colours and a real spread of brightness.
        std::set<int> colours;
        double sum = 0, squares = 0;
        for (size_t i = 0; i < p->rgb.size(); i += 3) {
            colours.insert((p->rgb[i] >> 4) << 8 | (p->rgb[i + 1] >> 4) << 4 | (p->rgb[i + 2] >> 4));
            double l = 0.3 * p->rgb[i] + 0.59 * p->rgb[i + 1] + 0.11 * p->rgb[i + 2];
            sum += l;
            squares += l * l;
        }
        double n = static_cast<double>(p->rgb.size() / 3);
        EXPECT_GT(colours.size(), 60u);
        EXPECT_GT(std::sqrt(squares / n - (sum / n) * (sum / n)), 12.0);
    }
}

TEST_F(WindowTest, MainMenuButtonsAndTheirCaptionsSitWhereTheirLayoutsSay) {
    ASSERT_FALSE(menu.rgb.empty());
    int checked = 0;
    for (const char* name : {"Button_Drive", "Button_Garage", "Button_Settings", "Button_Credits", "Button_MoreGames"}) {
        auto it = layout.find(name);
        ASSERT_NE(it, layout.end()) << name;
        const Expected& e = it->second;
        // A strip at the button's left end, clear of its caption, shows the button's tint.
        std::vector<int> channel[3];
        for (int y = static_cast<int>(e.rect.y + e.rect.h * 0.3f); y < static_cast<int>(e.rect.y + e.rect.h * 0.7f); ++y)
            for (int x = static_cast<int>(e.rect.x + 12); x < static_cast<int>(e.rect.x + 20); ++x)
                for (int c = 0; c < 3; ++c) channel[c].push_back(menu.at(x, y)[c]);
        const float tint[3] = {e.tint.r, e.tint.g, e.tint.b};
        for (int c = 0; c < 3; ++c) {
            std::nth_element(channel[c].begin(), channel[c].begin() + channel[c].size() / 2, channel[c].end());
            float median = static_cast<float>(channel[c][channel[c].size() / 2]);
            // Over an unknown background, a tint of alpha a lands within (1 - a) of its own value.
            EXPECT_NEAR(median, tint[c] * e.tint.a * 255, (1 - e.tint.a) * 255 + 16) << name << " channel " << c;
        }
        // The caption is drawn inside the button, centred.
        float middle = 0;
        int pixels = textPixels(menu, e.captionRect, e.caption, middle);
        EXPECT_GT(pixels, 40) << name;
        EXPECT_NEAR(middle, e.captionRect.x + e.captionRect.w * 0.5f, 8.0f) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

TEST_F(WindowTest, TheHeaderShowsTheTitleCentredInItsRectangle) {
    auto it = layout.find("Text_Header");
    ASSERT_NE(it, layout.end());
    const Expected& e = it->second;
    float middle = 0;
    EXPECT_GT(textPixels(menu, e.rect, e.caption, middle), 100);
    EXPECT_NEAR(middle, e.rect.x + e.rect.w * 0.5f, 8.0f);
    // Nothing of the title's colour in the same rectangle moved down by its own height.
    front::PixelRect below{e.rect.x, e.rect.y + e.rect.h, e.rect.w, e.rect.h};
    EXPECT_LT(textPixels(menu, below, e.caption, middle), 20);
}

TEST_F(WindowTest, TheDriftArenaShowsTheDashboardOverTheDrive) {
    ASSERT_FALSE(arena.rgb.empty());
    auto it = layout.find("Pedal_Gas");
    ASSERT_NE(it, layout.end());
    // The gas pedal is drawn where its layout puts it: a dark plate with light ribs.
    const front::PixelRect r = it->second.rect;
    int dark = 0, light = 0;
    for (int y = static_cast<int>(r.y + 10); y < static_cast<int>(r.y + r.h - 10); ++y)
        for (int x = static_cast<int>(r.x + 10); x < static_cast<int>(r.x + r.w - 10); ++x) {
            const unsigned char* p = arena.at(x, y);
            int l = (p[0] + p[1] + p[2]) / 3;
            dark += l < 70;
            light += l > 150;
        }
    const int area = static_cast<int>((r.w - 20) * (r.h - 20));
    EXPECT_GT(dark, area / 3);
    EXPECT_GT(light, area / 8);
}

// The window's own input path: mouse presses and keys pushed as SDL events reach the game.
TEST(WindowInput, AClickOpensTheSettingsAndTheBackKeyClosesThem) {
    WindowGame game("input");
    front::WindowOptions wo;
    wo.pace = false;
    wo.fixedFrameSeconds = 1.0f / 30.0f;   // the same game time a frame however slowly the machine draws it
    ASSERT_EQ(game.open(wo), "");
    {
        auto& session = game.session;
        auto& window = *game.window;
        ASSERT_EQ(game.run(std::string(kSetUp) + "wait 0.5\nexpect scene Garage\nexpect hidden Panel_Settings\n"), 0) << game.err.str();

        front::PixelRect r;
        ASSERT_TRUE(front::referenceRect(*session->engine().findShownByName("Button_Settings"), r));
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(r.x + r.w / 2);
            e.button.y = static_cast<int>(r.y + r.h / 2);
            SDL_PushEvent(&e);
        }
        window.frame();
        EXPECT_TRUE(session->engine().findAnyByName("Panel_Settings")->isShown());
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_PushEvent(&key);
        key.type = SDL_KEYUP;
        window.frame();
        SDL_PushEvent(&key);
        window.frame();
        EXPECT_FALSE(session->engine().findAnyByName("Panel_Settings")->isShown());
    }
}

// Opens the game in a window on a fixed frame time (the same game time a frame however slowly
// the machine draws it) and drives it into the drift arena; "" or what failed.
std::string openInDriftArena(WindowGame& game) {
    front::WindowOptions wo;
    wo.pace = false;
    wo.fixedFrameSeconds = 1.0f / 30.0f;
    if (std::string error = game.open(wo); !error.empty()) return error;
    if (game.run(std::string(kSetUp) + "wait 0.5\nclick Button_Drive\nclick Button_DriftArena\nframes 20\n"
                                       "expect scene DriftArena\n") != 0)
        return game.err.str();
    return "";
}

// A key pressed or released as the window's event, then one frame.
void pushKey(front::WindowSession& window, SDL_Scancode key, Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
    window.frame();
}

// Keys pushed as SDL events drive the car through the frame's driving input, and the gas pedal
// is drawn pressed whichever source gives the throttle (the window's keys, the console).
TEST(WindowInput, TheGasPedalShowsTheThrottleOfKeysAndConsole) {
    WindowGame game("pedal");
    ASSERT_EQ(openInDriftArena(game), "");
    {
        auto& session = game.session;
        auto& window = *game.window;
        front::PixelRect r;
        ASSERT_TRUE(front::referenceRect(*session->engine().findShownByName("Pedal_Gas"), r));
        // The pedal's mean brightness in the picture as the window draws it now.
        auto pedal = [&] {
            std::vector<std::uint8_t> rgb;
            int w = 0, h = 0;
            window.capture(rgb, w, h);
            const float sx = static_cast<float>(w) / 1280.0f, sy = static_cast<float>(h) / 720.0f;
            double sum = 0;
            long n = 0;
            for (int y = static_cast<int>(r.y * sy); y < static_cast<int>((r.y + r.h) * sy); ++y)
                for (int x = static_cast<int>(r.x * sx); x < static_cast<int>((r.x + r.w) * sx); ++x, ++n)
                    for (int c = 0; c < 3; ++c) sum += rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
            return n ? sum / (3.0 * n) : 0.0;
        };
        const double idle = pedal();
        auto* car = tv::findWithTag("Player")->getComponent<VehicleController>();
        pushKey(window, SDL_SCANCODE_W, SDL_KEYDOWN);
        for (int i = 0; i < 30; ++i) window.frame();
        EXPECT_LT(pedal(), idle * 0.85);
        EXPECT_GT(car->speedKmh(), 5.0f);
        pushKey(window, SDL_SCANCODE_W, SDL_KEYUP);
        EXPECT_NEAR(pedal(), idle, idle * 0.05);
        ASSERT_EQ(game.run("drive throttle 1\nframes 1\n"), 0) << game.err.str();
        EXPECT_LT(pedal(), idle * 0.85);
    }
}

// The dashboard's steering wheel turns with the steering the car gets, from whichever source:
// its red top mark leaves 12 o'clock by the steer (135 degrees at full lock, clockwise to the
// right).
TEST(WindowInput, TheSteeringWheelTurnsWithTheSteeringOfKeysAndConsole) {
    WindowGame game("wheel");
    ASSERT_EQ(openInDriftArena(game), "");
    {
        auto& session = game.session;
        auto& window = *game.window;
        ASSERT_EQ(game.run("expect shown SteeringWheel\n"), 0) << game.err.str();
        front::PixelRect r;
        ASSERT_TRUE(front::referenceRect(*session->engine().findShownByName("SteeringWheel"), r));
        // The angle of the red mark round the wheel's centre as the window draws it now, in
        // degrees clockwise from 12 o'clock (NaN when no mark is seen).
        auto markAngle = [&] {
            std::vector<std::uint8_t> rgb;
            int w = 0, h = 0;
            window.capture(rgb, w, h);
            const float sx = static_cast<float>(w) / 1280.0f, sy = static_cast<float>(h) / 720.0f;
            const double cx = (r.x + r.w / 2) * sx, cy = (r.y + r.h / 2) * sy;
            double dx = 0, dy = 0;
            long n = 0;
            for (int y = static_cast<int>(r.y * sy); y < static_cast<int>((r.y + r.h) * sy); ++y)
                for (int x = static_cast<int>(r.x * sx); x < static_cast<int>((r.x + r.w) * sx); ++x) {
                    const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                    if (p[0] > 150 && p[0] > p[1] + 90 && p[0] > p[2] + 90) {
                        dx += x - cx;
                        dy += y - cy;
                        ++n;
                    }
                }
            return n < 20 ? std::nan("") : std::atan2(dx, -dy) * 180.0 / 3.14159265358979;
        };
        EXPECT_NEAR(markAngle(), 0.0, 4.0);
        pushKey(window, SDL_SCANCODE_D, SDL_KEYDOWN);
        EXPECT_NEAR(markAngle(), 134.6, 6.0);   // the right key: full lock to the right
        pushKey(window, SDL_SCANCODE_D, SDL_KEYUP);
        EXPECT_NEAR(markAngle(), 0.0, 4.0);
        for (auto [line, degrees] : {std::pair{"drive steer 0.25\nframes 1\n", 33.7},
                                     std::pair{"drive steer -0.5\nframes 1\n", -67.3},
                                     std::pair{"drive steer 0\nframes 1\n", 0.0}}) {
            ASSERT_EQ(game.run(line), 0) << game.err.str();
            EXPECT_NEAR(markAngle(), degrees, 5.0) << line;
        }
    }
}

} // namespace
