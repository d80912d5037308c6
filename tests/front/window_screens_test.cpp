// The real game in windows of other shapes: at 4:3, 16:9, 21:9 and a phone's 19.5:9 the 3D
// view fills the window, the dashboard keeps to its corners and the header to the top's
// centre, nothing runs off the screen or into its neighbour, and fingers on the drawn controls
// hold them, several at once.
// An upright window shows one sentence instead of the game; the lowest quality draws the 3D
// view at half the window's sides. TORVALINE_SCREENS_DIR=DIR keeps each window's pictures.
// A phone held sideways, at each shape, lays every screen out for a thumb and an eye; a tablet
// keeps the layout of the reference screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "front/device_input.h"
#include "ui/ui_layout.h"
#include "phone_layout.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/vehicle.h"
#include "services/services_control.h"
#include "window_game.h"

namespace tv {
namespace {

using testing::WindowGame;

const char* kSetUp = "set store LastGiftDateTime \"December 23, 2026\"\nwait 0.5\nexpect scene Garage\n";

front::WindowOptions options(int w, int h) {
    front::WindowOptions o;
    o.width = w;
    o.height = h;
    o.pace = false;
    o.fixedFrameSeconds = 1.0f / 30.0f;
    return o;
}

front::PixelRect rectOf(WindowGame& game, const char* name) {
    front::PixelRect r{};
    Object* o = game.session->engine().findShownByName(name);
    EXPECT_NE(o, nullptr) << name << " is not shown";
    if (o) EXPECT_TRUE(front::placedRect(*o, game.window->uiFrame(), r)) << name;
    return r;
}

bool overlap(const front::PixelRect& a, const front::PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A finger goes down, moves or lifts at a window point (the offscreen window has no high-density factor).
void finger(Uint32 type, SDL_FingerID id, float x, float y, int w, int h) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / static_cast<float>(w);
    e.tfinger.y = y / static_cast<float>(h);
    SDL_PushEvent(&e);
}

void keepPicture(WindowGame& game, const std::string& name) {
    if (const char* dir = std::getenv("TORVALINE_SCREENS_DIR")) {
        std::string error;
        EXPECT_TRUE(game.window->screenshot(std::string(dir) + "/" + name + ".png", error)) << error;
    }
}

struct Screen {
    const char* name;
    int w, h;
};

class WindowScreens : public ::testing::TestWithParam<Screen> {};

TEST_P(WindowScreens, TheDashboardKeepsToItsCornersAndEachFingerHoldsItsControl) {
    const Screen s = GetParam();
    WindowGame game(std::string("screens-") + s.name);
    ASSERT_EQ(game.open(options(s.w, s.h)), "");
    ASSERT_EQ(game.run(kSetUp), 0) << game.err.str();
    const float k = std::min(s.w / 1280.0f, s.h / 720.0f);   // window pixels per layout pixel
    keepPicture(game, std::string("garage-") + s.name);
    const front::PixelRect header = rectOf(game, "Text_Header");
    EXPECT_NEAR(header.x + header.w / 2, s.w / 2.0f, 1.0f);
    EXPECT_NEAR(header.y, 18 * k, 1.0f);

    // Panels keep their place about the centre.
    ASSERT_EQ(game.run("click Button_Settings\nframes 2\n"), 0) << game.err.str();
    keepPicture(game, std::string("settings-") + s.name);
    const front::PixelRect settings = rectOf(game, "Panel_Settings");
    EXPECT_NEAR(settings.x + settings.w / 2, s.w / 2.0f - 150 * k, 1.0f);
    EXPECT_NEAR(settings.y + settings.h / 2, s.h / 2.0f + 40 * k, 1.0f);
    ASSERT_EQ(game.run("key Escape\nframes 2\nclick Button_Drive\nframes 2\n"), 0) << game.err.str();
    keepPicture(game, std::string("modes-") + s.name);

    ASSERT_EQ(game.run("click Button_DriftArena\nframes 20\nexpect scene DriftArena\n"), 0) << game.err.str();
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(game.window->capture(rgb, w, h));
    keepPicture(game, std::string("drift-") + s.name);
    ASSERT_EQ(w, s.w);
    ASSERT_EQ(h, s.h);
    // The 3D view reaches both sides: no bars of black at the left or right edge.
    for (int x : {0, w - 1}) {
        int black = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            black += p[0] < 8 && p[1] < 8 && p[2] < 8;
        }
        EXPECT_LT(black, h / 2) << "column " << x << " is a black bar";
    }

    // Corners: the wheel bottom left, the gas pedal bottom right, the pause button top left, the
    // repair button top right, each as far from its edges as on the 1280 x 720 layout, in this
    // window's scale.
    const front::PixelRect wheel = rectOf(game, "Steering"), gas = rectOf(game, "Pedal_Gas"),
                           pause = rectOf(game, "Button_Pause"), repair = rectOf(game, "Button_Repair");
    EXPECT_NEAR(wheel.x, 40 * k, 1.0f);
    EXPECT_NEAR(s.h - (wheel.y + wheel.h), 20 * k, 1.0f);
    EXPECT_NEAR(s.w - (gas.x + gas.w), 40 * k, 1.0f);
    EXPECT_NEAR(s.h - (gas.y + gas.h), 30 * k, 1.0f);
    EXPECT_NEAR(pause.x, 20 * k, 1.0f);
    EXPECT_NEAR(pause.y, 20 * k, 1.0f);
    EXPECT_NEAR(s.w - (repair.x + repair.w), 120 * k, 1.0f);
    EXPECT_NEAR(wheel.w, wheel.h, 0.5f);   // round things stay round

    const char* controls[] = {"Steering",      "Pedal_Gas",  "Pedal_Brake",  "Button_Handbrake", "Button_Pause",
                              "Button_Repair", "Text_Speed", "Text_Distance"};
    std::vector<front::PixelRect> rects;
    for (const char* name : controls) rects.push_back(rectOf(game, name));
    for (size_t i = 0; i < rects.size(); ++i) {
        const front::PixelRect& r = rects[i];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= s.w + 0.5f && r.y + r.h <= s.h + 0.5f) << controls[i] << " is off the screen";
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(r, rects[j])) << controls[i] << " runs into " << controls[j];
    }

    // Three fingers at once where the controls are drawn: the wheel's right part, the gas
    // pedal and the handbrake; then the pedal's finger lifts and only the throttle lets go.
    const front::PixelRect handbrake = rectOf(game, "Button_Handbrake");
    finger(SDL_FINGERDOWN, 1, wheel.x + wheel.w * 0.95f, wheel.y + wheel.h * 0.5f, s.w, s.h);
    finger(SDL_FINGERDOWN, 2, gas.x + gas.w / 2, gas.y + gas.h / 2, s.w, s.h);
    finger(SDL_FINGERDOWN, 3, handbrake.x + handbrake.w / 2, handbrake.y + handbrake.h / 2, s.w, s.h);
    game.window->frame();
    const DrivingInput& in = game.session->engine().drivingInput();
    EXPECT_EQ(in.value.throttle, 1.0f);
    EXPECT_EQ(in.value.handbrake, 1.0f);
    EXPECT_GT(in.value.steer, 0.8f);
    finger(SDL_FINGERUP, 2, gas.x + gas.w / 2, gas.y + gas.h / 2, s.w, s.h);
    game.window->frame();
    EXPECT_EQ(in.value.throttle, 0.0f);
    EXPECT_EQ(in.value.handbrake, 1.0f);
    EXPECT_GT(in.value.steer, 0.8f);
    finger(SDL_FINGERUP, 1, wheel.x + wheel.w * 0.95f, wheel.y + wheel.h * 0.5f, s.w, s.h);
    finger(SDL_FINGERUP, 3, handbrake.x + handbrake.w / 2, handbrake.y + handbrake.h / 2, s.w, s.h);
    game.window->frame();
    EXPECT_EQ(in.value.handbrake, 0.0f);
    EXPECT_EQ(in.value.steer, 0.0f);
}

// The customize view of the biggest car that takes spoilers and of the smallest: the car, seen
// against the view without it, shows through none of the controls around it (a control's
// translucent face over the car differs from the same face over the empty showroom). The car's
// shadow counts as the car.
TEST_P(WindowScreens, TheCustomizeViewsControlsStandClearOfTheCar) {
    const Screen s = GetParam();
    WindowGame game(std::string("customize-") + s.name);
    ASSERT_EQ(game.open(options(s.w, s.h)), "");
    struct Car {
        int index;
        const char* name;
    } cars[] = {{0, "Nomad"}, {10, "Aurora"}};
    std::string setUp = kSetUp;
    for (const Car& car : cars) setUp += "set store Car" + std::to_string(car.index) + " 1\n";
    ASSERT_EQ(game.run(setUp), 0) << game.err.str();
    const char* controls[] = {"Button_SelectSpoiler", "Button_WheelSmoke", "Button_ArrowRight", "Panel_Colors",
                              "Button_BackToMainMenu"};
    ASSERT_EQ(game.run("click Button_Garage\nframes 40\n"), 0) << game.err.str();
    int shown = 0;
    for (const Car& car : cars) {
        SCOPED_TRACE(car.name);
        for (; shown < car.index; ++shown) ASSERT_EQ(game.run("click Button_ArrowRight\nframes 3\n"), 0) << game.err.str();
        ASSERT_EQ(game.run("click Button_Customize\nframes 40\n"), 0) << game.err.str();
        std::vector<std::uint8_t> with, without;
        int w = 0, h = 0;
        ASSERT_TRUE(game.window->capture(with, w, h));
        keepPicture(game, std::string("customize-") + car.name + "-" + s.name);
        ASSERT_EQ(game.run(std::string("place ") + car.name + " 0 -50 0\nframes 2\n"), 0) << game.err.str();
        ASSERT_TRUE(game.window->capture(without, w, h));
        auto differs = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            return std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                       std::abs(with[i + 2] - without[i + 2]) > 40;
        };
        long carPixels = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) carPixels += differs(x, y);
        EXPECT_GT(carPixels, w * h / 20) << "the car hardly shows";
        for (const char* name : controls) {
            const front::PixelRect r = rectOf(game, name);
            long over = 0;
            for (int y = std::max(0, int(r.y)); y < std::min(h, int(r.y + r.h)); ++y)
                for (int x = std::max(0, int(r.x)); x < std::min(w, int(r.x + r.w)); ++x) over += differs(x, y);
            EXPECT_LT(over, r.w * r.h / 100) << name << " covers the car";
        }
        ASSERT_EQ(game.run(std::string("place ") + car.name + " 0 0 0\nkey Escape\nframes 30\n"), 0)
            << game.err.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowScreens,
                         ::testing::Values(Screen{"4x3", 1024, 768}, Screen{"16x9", 1280, 720}, Screen{"21x9", 1680, 720},
                                           Screen{"phone", 2265, 945}),   // 19.5:9 at a phone's pixel density
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop window resized from 16:9 to 21:9: the next frame lays the interface out anew and
// the pedal moves with the right edge.
TEST(WindowResize, TheLayoutFollowsTheWindow) {
    WindowGame game("resize");
    ASSERT_EQ(game.open(options(1280, 720)), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + "click Button_Drive\nclick Button_DriftArena\nframes 20\n"), 0) << game.err.str();
    EXPECT_NEAR(rectOf(game, "Pedal_Gas").x, 1110, 0.5f);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 1680, 720);
    game.window->frame();
    EXPECT_EQ(game.window->windowWidth(), 1680);
    EXPECT_NEAR(rectOf(game, "Pedal_Gas").x, 1510, 0.5f);
    EXPECT_EQ(game.window->renderWidth(), 1680);   // the 3D view follows too
}

// With the "Tilt" scheme the device's reported tilt steers the car; the safe area the page
// reports keeps the pedals clear of a notch at the right, and the console's rectangles follow.
TEST(WindowDevice, TiltSteersAndTheSafeAreaHoldsTheControls) {
    // The steering scheme is the process's: the next tests find it as they left it.
    struct KeepSettings {
        VehicleSettings kept = vehicleSettings();
        ~KeepSettings() { vehicleSettings() = kept; }
    } keep;
    WindowGame game("device");
    ASSERT_EQ(game.open(options(1680, 720)), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + "set store ControlType \"Tilt\"\nclick Button_Drive\n"
                                             "click Button_DriftArena\nframes 20\nexpect scene DriftArena\n"),
              0)
        << game.err.str();
    game.window->device().setTilt(-15.75f, true);
    game.window->device().setSafeArea(0, 0, 90, 0);
    game.window->frame();
    const DrivingInput& in = game.session->engine().drivingInput();
    EXPECT_NEAR(in.value.steer, -0.5f, 1e-4f);
    const front::PixelRect gas = rectOf(game, "Pedal_Gas");
    EXPECT_NEAR(1680 - 90 - (gas.x + gas.w), 40, 0.5f);
    game.out.str("");
    ASSERT_EQ(game.run("print rect Pedal_Gas\n"), 0) << game.err.str();
    EXPECT_EQ(game.out.str(), "1420 480 130 210\n");
    game.window->device().setTilt(0.0f, false);   // a device that cannot tell: no steering from it
    game.window->device().setSafeArea(0, 0, 0, 0);
    game.window->frame();
    EXPECT_EQ(in.value.steer, 0.0f);
}

// Upright, the window shows the sentence in the game's language on a dark ground, and a finger
// on the screen presses nothing.
TEST(WindowUpright, ShowsTheTurnYourPhoneSentenceInsteadOfTheGame) {
    WindowGame game("upright");
    ASSERT_EQ(game.open(options(720, 1280)), "");
    ASSERT_EQ(game.run(kSetUp), 0) << game.err.str();
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(game.window->capture(rgb, w, h));
    keepPicture(game, "upright");
    long light = 0, dark = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        light += rgb[i] > 200 && rgb[i + 1] > 200 && rgb[i + 2] > 200;
        dark += rgb[i] < 30 && rgb[i + 1] < 30 && rgb[i + 2] < 30;
    }
    const long all = static_cast<long>(rgb.size() / 3);
    EXPECT_GT(dark, all * 9 / 10);   // no game behind it
    EXPECT_GT(light, 500);           // the sentence
    const front::PixelRect drive = rectOf(game, "Button_Drive");
    finger(SDL_FINGERDOWN, 1, drive.x + drive.w / 2, drive.y + drive.h / 2, w, h);
    finger(SDL_FINGERUP, 1, drive.x + drive.w / 2, drive.y + drive.h / 2, w, h);
    game.window->frame();
    EXPECT_EQ(game.run("expect hidden Panel_GameMode\n"), 0) << game.err.str();
}

// The lowest quality asks for half the recorded screen: the window draws the 3D view at half
// its sides and keeps its own size for the interface; the highest draws it whole.
TEST(WindowRenderScale, FollowsTheQualityLevel) {
    WindowGame game("scale");
    ASSERT_EQ(game.open(options(1280, 720)), "");
    ASSERT_EQ(game.run(std::string(kSetUp) + "click Button_Settings\nclick Button_Quality_Low\nframes 2\n"), 0)
        << game.err.str();
    EXPECT_EQ(game.window->renderWidth(), 640);
    EXPECT_EQ(game.window->renderHeight(), 360);
    EXPECT_EQ(game.window->windowWidth(), 1280);
    EXPECT_EQ(game.session->engine().screenWidth, 640);
    ASSERT_EQ(game.run("click Button_Quality_High\nframes 2\n"), 0) << game.err.str();
    EXPECT_EQ(game.window->renderWidth(), 1280);
    EXPECT_EQ(front::WindowSession::renderScaleFor(0.5f, 540), 360.0f / 540.0f);   // never under 360 rows
}

// [SECTION] phones

struct PhoneScreen {
    const char* name;
    int w, h;      // window pixels
    float ratio;   // window pixels per CSS pixel
};

std::vector<std::string> phoneSettings(const PhoneScreen& s) {
    return {"screen.pixelRatio=" + std::to_string(s.ratio), "driving.driftRunSeconds=[12,12,12]"};
}

class WindowPhone : public ::testing::TestWithParam<PhoneScreen> {};

// The tour of every screen from the calendar to a drift run's end (the browser tests take the
// same): each has thumb-sized controls clear of each other and of the edges, and texts of at
// least 12 CSS pixels that fit their rectangles.
TEST_P(WindowPhone, EveryScreenIsLaidOutForAThumbAndAnEye) {
    const PhoneScreen s = GetParam();
    WindowGame game(std::string("phone-") + s.name);
    ASSERT_EQ(game.open(options(s.w, s.h), phoneSettings(s)), "");
    EXPECT_TRUE(game.window->uiFrame().compact);
    std::ifstream file(std::string(TORVALINE_SOURCE_DIR) + "/tests/web/scripts/layout_tour.tvs");
    std::stringstream tour;
    tour << file.rdbuf();
    ASSERT_EQ(game.run(tour.str()), 0) << game.err.str();
    const std::vector<testing::ScreenReport> screens = testing::readTour(game.out.str());
    std::vector<std::string> names;
    for (const auto& screen : screens) names.push_back(screen.name);
    EXPECT_EQ(names, (std::vector<std::string>{"daily-reward", "daily-reward-received", "main-menu", "game-mode",
                                               "map-select", "credits", "settings", "garage", "garage-locked", "customize",
                                               "palette", "loading", "driving", "pause", "game-over"}));
    for (const auto& screen : screens) {
        for (const std::string& fault : testing::layoutFaults(screen, s.ratio, s.w, s.h)) ADD_FAILURE() << fault;
        int pressable = 0;
        for (const auto& c : screen.controls) pressable += !c.covered;
        if (screen.name != "loading") EXPECT_GT(pressable, 0) << screen.name << " offers nothing to press";
    }
}

// The promotion and a rewarded video's overlay, shown over the garage.
TEST_P(WindowPhone, ThePromotionAndTheAdOverlayToo) {
    const PhoneScreen s = GetParam();
    WindowGame game(std::string("phone-ads-") + s.name);
    ASSERT_EQ(game.open(options(s.w, s.h), phoneSettings(s)), "");
    ASSERT_EQ(game.run(kSetUp), 0) << game.err.str();
    Object* promotion = game.session->engine().findAnyByName("Panel_Promotion");
    ASSERT_NE(promotion, nullptr);
    promotion->setActive(true);
    ASSERT_EQ(game.run("frames 2\necho screen promotion\nlist controls\nlist texts\n"), 0) << game.err.str();
    keepPicture(game, std::string("promotion-") + s.name);
    promotion->setActive(false);
    for (int i = 0; i < 20 && !adService().isRewardedVideoReady(); ++i) ASSERT_EQ(game.run("wait 0.5\n"), 0);
    ASSERT_TRUE(adService().isRewardedVideoReady());
    adService().showRewardedVideo();
    ASSERT_EQ(game.run("frames 3\nexpect shown Panel_Ad\necho screen ad\nlist controls\nlist texts\n"), 0)
        << game.err.str();
    keepPicture(game, std::string("ad-") + s.name);
    closeAdOverlay();   // the ad service is the process's: the next test starts without the video
    const auto screens = testing::readTour(game.out.str());
    ASSERT_EQ(screens.size(), 2u);
    const char* closers[] = {"Button_ClosePromotion", "Button_CloseAd"};
    for (size_t i = 0; i < 2; ++i) {
        for (const std::string& fault : testing::layoutFaults(screens[i], s.ratio, s.w, s.h)) ADD_FAILURE() << fault;
        bool found = false;
        for (const auto& c : screens[i].controls) found |= c.name == closers[i] && !c.covered;
        EXPECT_TRUE(found) << closers[i] << " cannot be pressed";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowPhone,
                         ::testing::Values(PhoneScreen{"16x9", 1334, 750, 2.0f},      // 667 x 375 CSS pixels
                                           PhoneScreen{"19_5x9", 2436, 1125, 3.0f},   // 812 x 375
                                           PhoneScreen{"21x9", 2520, 1080, 3.0f},     // 840 x 360
                                           PhoneScreen{"4x3", 1000, 750, 2.0f}),      // 500 x 375
                         [](const auto& info) { return std::string(info.param.name); });

// A tablet (1080 x 810 CSS pixels) is no phone: the reference layout, scaled evenly, whose
// controls a finger can also hit there.
TEST(WindowTablet, KeepsTheReferenceLayoutWithFingerSizedControls) {
    const PhoneScreen s{"tablet", 2160, 1620, 2.0f};
    WindowGame game("tablet");
    ASSERT_EQ(game.open(options(s.w, s.h), phoneSettings(s)), "");
    EXPECT_FALSE(game.window->uiFrame().compact);
    std::ifstream file(std::string(TORVALINE_SOURCE_DIR) + "/tests/web/scripts/layout_tour.tvs");
    std::stringstream tour;
    tour << file.rdbuf();
    ASSERT_EQ(game.run(tour.str()), 0) << game.err.str();
    const auto screens = testing::readTour(game.out.str());
    EXPECT_EQ(screens.size(), 15u);
    for (const auto& screen : screens)
        for (const std::string& fault : testing::layoutFaults(screen, s.ratio, s.w, s.h)) ADD_FAILURE() << fault;
    // The game-over panel where the reference layout has it, scaled evenly.
    const float k = std::min(s.w / 1280.0f, s.h / 720.0f);
    const front::PixelRect restart = rectOf(game, "Button_GameOverRestart");
    EXPECT_NEAR(restart.w, 220 * k, 1.0f);
    EXPECT_NEAR(restart.h, 70 * k, 1.0f);
}

} // namespace
} // namespace tv
