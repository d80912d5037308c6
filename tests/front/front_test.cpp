// The window's parts that need no window: text decoding and layout, interface placement and
// presses, the camera's choice of view, the smoke and flames, the meshes, input maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/engine.h"
#include "front/camera_rig.h"
#include "front/device_input.h"
#include "front/effects.h"
#include "ui/font.h"
#include "front/input_map.h"
#include "front/meshes.h"
#include "front/mip_levels.h"
#include "front/occlusion.h"
#include "front/pointer_input.h"
#include "front/scene_gather.h"
#include "front/scene_renderer.h"
#include "ui/ui_layout.h"
#include "platform/audio.h"
#include "platform/car_parts.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

using namespace tv;
using namespace tv::front;

namespace {

EngineOptions quiet() {
    EngineOptions o;
    o.echoLog = false;
    return o;
}

// The rectangle is relative to the parent and in units of the 1280 by 720 reference screen;
// without a parent it is relative to the screen's corner.
Object& element(const char* name, Object* parent, PixelRect r) {
    Object& o = createObject(name, parent);
    auto& l = o.addComponent<RectLayout>();
    l.x = r.x, l.y = r.y, l.width = r.w, l.height = r.h;
    return o;
}

// A root element over the whole reference screen. Canvases with a higher order lie on top and get
// presses first, which the cover in PointerTest depends on.
Object& canvas(const char* name, int order) {
    Object& o = element(name, nullptr, {0, 0, 1280, 720});
    o.addComponent<Canvas>().order = order;
    return o;
}

// [SECTION] text

TEST(Utf8, DecodesLettersAndReplacesBrokenSequences) {
    // Each rejected byte gives one replacement character of its own: the overlong slash has two
    // bytes and gives two, the surrogate three. A sequence cut short at the end gives one for its
    // lead byte.
    struct Case {
        const char* text;
        std::u32string expected;
    } cases[] = {
        {"Araba", U"Araba"},
        {"Özelleştir", U"Özelleştir"},
        {"İğdır ışık", U"İğdır ışık"},
        {"Straße Grüße", U"Straße Grüße"},
        {"5 \xE2\x82\xAC", U"5 €"},
        {"a\xFFz", U"a\uFFFDz"},             // not a lead byte
        {"a\xC3", U"a\uFFFD"},               // cut short at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},       // overlong slash
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
    };
    for (auto& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.text;
}

class FontTest : public ::testing::Test {
protected:
    // The font is loaded once and shared by all tests of the suite, so a test must not leave it
    // changed for the next. The pointer is set before the load is checked, so the teardown frees
    // the font even when loading fails.
    static void SetUpTestSuite() {
        font = new Font;
        std::string error;
        ASSERT_TRUE(font->load(defaultFontPath(), error)) << error;
    }
    static void TearDownTestSuite() { delete font; }
    static Font* font;
};
Font* FontTest::font = nullptr;

TEST_F(FontTest, EveryTurkishAndGermanLetterIsInTheAtlas) {
    // The cast prints a missing letter as its code point number, which can be looked up even if
    // the terminal cannot show the letter.
    for (char32_t c : std::u32string(U"ÇĞİÖŞÜçğıöşüÄÖÜäöüß€…–“”’✓★▶◀"))
        EXPECT_TRUE(font->hasGlyph(c)) << static_cast<unsigned>(c);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndBetweenWordsWithinTheWidth) {
    // A width of 0 turns wrapping off, so only newlines break lines there. With 250 the same
    // sentence wraps at its spaces into three lines.
    struct Case {
        const char* text;
        float width;
        size_t lines;
    } cases[] = {
        {"GARAGE", 0, 1},
        {"WATCH A VIDEO\nAND\nGET 5,000 MONEY!", 0, 3},
        {"WATCH A VIDEO AND GET 5,000 MONEY!", 250, 3},
        {"GÜNLÜK ÖDÜLLER", 2000, 1},
        {"Anpassen", 10, 1},   // one word longer than the width keeps its line
    };
    for (auto& c : cases) {
        TextLayout l = font->layout(c.text, 28, c.width);
        EXPECT_EQ(l.lines.size(), c.lines) << c.text;
        // Leaves out the rows without a limit and the single long word, whose line is meant to be
        // wider than its limit of 10.
        if (c.width > 100) {
            for (auto& line : l.lines) EXPECT_LE(line.width, c.width) << c.text;
        }
    }
}

TEST_F(FontTest, SizeScalesTheLayout) {
    TextLayout small = font->layout("Torvaline", 20, 0), big = font->layout("Torvaline", 40, 0);
    // Twice the size should give twice the width; the slack of one pixel allows for rounding in
    // the glyph measures.
    EXPECT_NEAR(big.lines[0].width, 2 * small.lines[0].width, 1.0f);
    EXPECT_NEAR(big.lineHeight, 2 * small.lineHeight, 0.5f);
    // One quad for each of the nine letters.
    EXPECT_EQ(small.quads.size(), 9u);
}

// [SECTION] interface placement and presses

// A dashboard laid out at 1280 x 720 on other screens: what belongs to an edge or a corner
// keeps its distance to it, the rest keeps its place about the centre, one factor scales both
// sides, and a spanning element spans the screen.
TEST(UiLayout, ElementsKeepToTheirEdgesOnEveryShapeOfScreen) {
    Engine e(quiet());
    e.registerScene("S", [] {
        Object& c = canvas("Canvas", 0);
        element("Backdrop", &c, {0, 0, 1280, 720});
        element("Wheel", &c, {40, 420, 280, 280});
        element("Pedal", &c, {1110, 480, 130, 210});
        element("Header", &c, {440, 10, 400, 60});
        Object& panel = element("Panel", &c, {290, 60, 700, 600});
        element("PanelButton", &panel, {20, 500, 200, 60});   // its parent keeps its size: no anchors
        Object& bar = element("Bar", &c, {0, 0, 1280, 100});
        element("Pause", &bar, {20, 20, 80, 80});
        element("Reset", &bar, {1180, 20, 80, 80});
        element("ToTheRight", &c, {100, 100, 50, 50}).getComponent<RectLayout>()->anchorX = Anchor::End;
    });
    e.loadSceneNow("S");
    struct Case {
        const char* screen;
        int w, h;
        Insets safe;
        std::map<std::string, PixelRect> expected;
    };
    const Case cases[] = {
        {"4:3", 1440, 1080, {},
         {{"Backdrop", {0, 0, 1440, 1080}}, {"Wheel", {45, 742.5f, 315, 315}}, {"Pedal", {1248.75f, 810, 146.25f, 236.25f}},
          {"Header", {495, 11.25f, 450, 67.5f}}, {"Panel", {326.25f, 202.5f, 787.5f, 675}},
          {"PanelButton", {348.75f, 765, 225, 67.5f}}, {"Pause", {22.5f, 22.5f, 90, 90}},
          {"Reset", {1327.5f, 22.5f, 90, 90}}, {"ToTheRight", {112.5f, 112.5f, 56.25f, 56.25f}}}},
        {"16:9", 1920, 1080, {},
         {{"Backdrop", {0, 0, 1920, 1080}}, {"Wheel", {60, 630, 420, 420}}, {"Pedal", {1665, 720, 195, 315}},
          {"Header", {660, 15, 600, 90}}, {"Panel", {435, 90, 1050, 900}}, {"Pause", {30, 30, 120, 120}},
          {"Reset", {1770, 30, 120, 120}}, {"ToTheRight", {150, 150, 75, 75}}}},
        {"21:9", 2520, 1080, {},
         {{"Backdrop", {0, 0, 2520, 1080}}, {"Wheel", {60, 630, 420, 420}}, {"Pedal", {2265, 720, 195, 315}},
          {"Header", {960, 15, 600, 90}}, {"Panel", {735, 90, 1050, 900}}, {"PanelButton", {765, 840, 300, 90}},
          {"Pause", {30, 30, 120, 120}}, {"Reset", {2370, 30, 120, 120}}, {"ToTheRight", {750, 150, 75, 75}}}},
        {"19.5:9 with a notch at the left", 2340, 1080, {120, 0, 60, 30},
         {{"Backdrop", {120, 0, 2160, 1050}}, {"Wheel", {178.33f, 612.5f, 408.33f, 408.33f}},
          {"Pedal", {2032.08f, 700, 189.58f, 306.25f}}, {"Header", {908.33f, 14.58f, 583.33f, 87.5f}}}},
    };
    for (const Case& c : cases) {
        const UiScale frame = uiScale(c.w, c.h, c.safe);
        std::vector<UiNode> nodes;
        collectUi(e.frameView(), frame, nodes);
        for (const auto& [name, want] : c.expected) {
            SCOPED_TRACE(std::string(c.screen) + ": " + name);
            const Object* o = e.findShownByName(name);
            ASSERT_NE(o, nullptr);
            PixelRect placed;
            ASSERT_TRUE(placedRect(*o, frame, placed));
            EXPECT_NEAR(placed.x, want.x, 0.6f);
            EXPECT_NEAR(placed.y, want.y, 0.6f);
            EXPECT_NEAR(placed.w, want.w, 0.6f);
            EXPECT_NEAR(placed.h, want.h, 0.6f);
            // What is drawn is what a press finds.
            auto drawn = std::find_if(nodes.begin(), nodes.end(), [&](const UiNode& n) { return n.object == o; });
            ASSERT_NE(drawn, nodes.end());
            EXPECT_FLOAT_EQ(drawn->rect.x, placed.x);
            EXPECT_FLOAT_EQ(drawn->rect.y, placed.y);
            EXPECT_FLOAT_EQ(drawn->rect.w, placed.w);
        }
    }
}

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.registerScene("S", [this] {
            Object& c = canvas("Canvas", 0);
            Object& b = element("Button", &c, {100, 100, 200, 80});
            b.addComponent<Image>();
            button = &b.addComponent<Button>();
            button->onClick.push_back([this] { ++clicks; });
            Object& caption = element("Caption", &b, {0, 0, 200, 80});
            caption.addComponent<Text>().text = "DRIVE";
            Object& t = element("Toggle", &c, {100, 300, 200, 60});
            toggle = &t.addComponent<Toggle>();
            Object& s = element("Slider", &c, {100, 400, 400, 40});
            slider = &s.addComponent<Slider>();
            slider->maxValue = 10;
            Object& p = element("Pedal", &c, {900, 500, 100, 150});
            p.addComponent<Image>();
            pedal = &p.addComponent<PedalButton>();
            Object& h = element("Handbrake", &c, {1100, 500, 100, 150});
            h.addComponent<Image>();
            handbrake = &h.addComponent<PedalButton>();
            Object& w = element("Wheel", &c, {600, 450, 200, 200});
            w.addComponent<Image>();
            wheel = &w.addComponent<SteeringControl>();
            Object& top = canvas("Overlay", 5);
            cover = &element("Cover", &top, {600, 0, 680, 720});
            cover->addComponent<Image>().color = {0, 0, 0, 0.5f};
            cover->setActive(false);
        });
        e.loadSceneNow("S");
    }
    void tap(float x, float y, float upX, float upY) {
        in.down(e, -1, x, y, frame);
        in.up(e, -1, upX, upY, frame);
    }
    Engine e{quiet()};
    UiScale frame = uiScale(1280, 720);
    PointerInput in;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    PedalButton* pedal = nullptr;
    PedalButton* handbrake = nullptr;
    SteeringControl* wheel = nullptr;
    Object* cover = nullptr;
    int clicks = 0;
};

TEST_F(PointerTest, ReleaseOverTheButtonClicksItOnceEvenOnItsCaption) {
    tap(200, 140, 210, 150);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, ReleaseElsewhereOrOnADisabledButtonDoesNotClick) {
    // Pressed on the button but released at (700, 600), where no control lies. The second tap
    // stays on the button, so only the disabled state can stop it.
    tap(200, 140, 700, 600);
    button->interactable = false;
    tap(200, 140, 200, 140);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, ThePressedLookLastsWhileThePointerStaysOnTheButton) {
    in.down(e, -1, 200, 140, frame);
    EXPECT_TRUE(in.pressed(&button->object()));
    in.move(e, -1, 700, 600, frame);
    EXPECT_FALSE(in.pressed(&button->object()));
    in.up(e, -1, 700, 600, frame);
}

TEST_F(PointerTest, TogglesFlipSlidersFollowPedalsHold) {
    tap(150, 330, 150, 330);
    EXPECT_TRUE(toggle->isOn());
    in.down(e, -1, 300, 420, frame);   // the middle of the slider's travel
    EXPECT_NEAR(slider->value(), 5.0f, 0.01f);
    in.move(e, -1, 2000, 420, frame);
    EXPECT_EQ(slider->value(), 10.0f);
    in.up(e, -1, 2000, 420, frame);
    in.down(e, 7, 950, 600, frame);    // a finger on the pedal
    EXPECT_TRUE(pedal->isHeld());
    in.up(e, 7, 950, 600, frame);
    EXPECT_FALSE(pedal->isHeld());
}

// Three fingers at once, each on its own control: what one finger does touches its control only.
TEST_F(PointerTest, EachFingerHoldsItsOwnControl) {
    in.down(e, 1, 780, 550, frame);    // the wheel, four fifths to the right
    in.down(e, 2, 950, 600, frame);    // the pedal
    in.down(e, 3, 1150, 600, frame);   // the handbrake
    EXPECT_NEAR(wheel->value, 0.8f, 1e-4f);
    EXPECT_TRUE(pedal->isPressed());
    EXPECT_TRUE(handbrake->isPressed());

    in.move(e, 2, 1050, 600, frame);   // slides off the pedal, between it and the handbrake
    EXPECT_FALSE(pedal->isPressed());
    EXPECT_TRUE(handbrake->isPressed());
    EXPECT_NEAR(wheel->value, 0.8f, 1e-4f);
    in.move(e, 2, 1150, 600, frame);   // and on over the handbrake: it stays the pedal's finger
    EXPECT_FALSE(pedal->isPressed());
    in.move(e, 2, 960, 600, frame);    // back on its pedal
    EXPECT_TRUE(pedal->isPressed());

    in.move(e, 1, 620, 550, frame);    // the wheel follows its own finger
    EXPECT_NEAR(wheel->value, -0.8f, 1e-4f);
    in.up(e, 3, 1150, 600, frame);
    EXPECT_FALSE(handbrake->isPressed());
    EXPECT_TRUE(pedal->isPressed());
    EXPECT_NEAR(wheel->value, -0.8f, 1e-4f);

    in.down(e, 4, 940, 520, frame);    // a second finger on the same pedal
    in.up(e, 2, 960, 600, frame);
    EXPECT_TRUE(pedal->isPressed()) << "the pedal let go while a finger still held it";
    in.up(e, 4, 940, 520, frame);
    EXPECT_FALSE(pedal->isPressed());
    EXPECT_NEAR(wheel->value, -0.8f, 1e-4f);
    in.up(e, 1, 620, 550, frame);
    EXPECT_EQ(wheel->value, 0.0f);
}

// The screen turned upright shows no game: a finger lifted then lets go of what it held, and
// clicks nothing; one that stays keeps its pedal for when the game is back.
TEST_F(PointerTest, AFingerLiftedWhileTheGameIsNotShownLetsGoWithoutAClick) {
    in.down(e, 5, 200, 140, frame);    // the button
    in.down(e, 7, 950, 600, frame);    // the pedal
    in.down(e, 8, 1150, 600, frame);   // the handbrake, held on
    in.lift(5);
    in.lift(7);
    in.lift(42);                       // a finger it never saw
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(pedal->isPressed());
    EXPECT_TRUE(handbrake->isPressed());
    in.up(e, 8, 1150, 600, frame);
    EXPECT_FALSE(handbrake->isPressed());
}

TEST_F(PointerTest, APanelOnAHigherCanvasCatchesThePress) {
    cover->setActive(true);
    in.down(e, 3, 950, 600, frame);
    EXPECT_FALSE(pedal->isHeld());
    in.up(e, 3, 950, 600, frame);
    std::vector<UiNode> nodes;
    collectUi(e.frameView(), frame, nodes);
    UiHit hit = hitTest(nodes, 950, 600);
    ASSERT_NE(hit.node, nullptr);
    EXPECT_EQ(hit.node->object, cover);
    EXPECT_EQ(hit.control, nullptr);
}

// [SECTION] the scene and the view

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.registerScene("S", [this] {
            camera = &createObject("Main Camera");
            camera->local().position = {0, 3, -10};
            camera->addComponent<Camera>();
            Object& sun = createObject("Sun");
            sun.local().rotation = fromEuler(50, 30, 0);
            sun.addComponent<Light>();
            Object& box = createObject("Box");
            box.local().position = {1, 2, 3};
            box.local().scale = {2, 2, 2};
            auto& r = box.addComponent<Renderer>();
            r.size = {1, 0.5f, 4};
            r.offset = {0, 1, 0};
            Object& gone = createObject("Hidden");
            gone.addComponent<Renderer>();
            gone.setActive(false);
            car = &createObject("Car");
            car->setTag("Player");
            car->local().position = {0, 0, 20};
            controller = &car->addComponent<VehicleController>();
            auto& parts = car->addComponent<CarParts>();
            parts.exhausts = {{-0.4f, 0.3f, -2.2f}, {0.4f, 0.3f, -2.2f}};
            for (const char* w : {"Wheel_RL", "Wheel_RR"}) {
                Object& wheel = createObject(w, car);
                parts.wheels[w[7] == 'L' ? 2 : 3] = &wheel;
                wheel.local().position = {w[7] == 'L' ? -0.8f : 0.8f, 0.35f, -1.3f};
                auto& wr = wheel.addComponent<Renderer>();
                wr.shape = Shape::Wheel;
                wr.size = {0.25f, 0.7f, 0.7f};
            }
        });
        e.loadSceneNow("S");
        gatherScene(e.frameView(), scene);
    }
    Engine e{quiet()};
    SceneSnapshot scene;
    Object* camera = nullptr;
    Object* car = nullptr;
    VehicleController* controller = nullptr;
};

TEST_F(SceneTest, ShownRenderersAreGatheredWithTheirWorldPlacement) {
    ASSERT_EQ(scene.instances.size(), 3u);   // the box and two wheels; the hidden one is not drawn
    const DrawInstance& box = scene.instances[0];
    // The model matrix carries the unit mesh into the world, so its origin lands on the renderer's
    // centre and a unit step along z becomes the drawn length, 4 * 2 = 8.
    Vec3 centre = transformPoint(box.model, {});
    EXPECT_NEAR(centre.y, 4.0f, 1e-5f);      // offset 1 scaled by 2 above y = 2
    EXPECT_NEAR(length(transformDirection(box.model, {0, 0, 1})), 8.0f, 1e-4f);
    EXPECT_EQ(scene.camera, camera->getComponent<Camera>());
    ASSERT_NE(scene.light, nullptr);
    ASSERT_EQ(scene.cars.size(), 1u);
    EXPECT_TRUE(scene.cars[0].hasRearWheels);
    EXPECT_NEAR(scene.cars[0].rearContacts[0].y, 0.0f, 1e-4f);   // the tyre's lowest point
    EXPECT_NEAR(scene.cars[0].rearContacts[0].x, -0.8f, 1e-4f);
}

// The view follows components as they are enabled and disabled: what is switched off in a
// frame is not drawn in it, the next camera takes the view, and what comes back is drawn where
// it stands in the scene's order.
TEST_F(SceneTest, WhatIsDisabledLeavesTheViewInTheSameFrame) {
    Object& second = createObject("Second Camera");
    second.addComponent<Camera>();
    Renderer* box = e.findAnyByName("Box")->getComponent<Renderer>();
    box->setEnabled(false);
    camera->getComponent<Camera>()->setEnabled(false);
    gatherScene(e.frameView(), scene);
    ASSERT_EQ(scene.instances.size(), 2u);   // the wheels alone
    EXPECT_EQ(scene.camera, second.getComponent<Camera>());
    e.findAnyByName("Hidden")->setActive(true);
    box->setEnabled(true);
    camera->getComponent<Camera>()->setEnabled(true);
    gatherScene(e.frameView(), scene);
    ASSERT_EQ(scene.instances.size(), 4u);
    EXPECT_EQ(scene.instances[0].source, box);   // first, as in the scene, though enabled last
    EXPECT_EQ(scene.instances[1].source, e.findAnyByName("Hidden")->getComponent<Renderer>());
    EXPECT_EQ(scene.camera, camera->getComponent<Camera>());
    destroy(*car);                                // to be destroyed: neither drawn nor a car
    gatherScene(e.frameView(), scene);
    EXPECT_EQ(scene.instances.size(), 2u);
    EXPECT_TRUE(scene.cars.empty());
}

TEST_F(SceneTest, AStillSceneCameraGivesWayToTheChaseViewBehindThePlayer) {
    CameraRig rig;
    // The first update gives the rig a camera position to compare with. Only the second can tell
    // that the camera has not moved and switch to the chase view.
    rig.update(scene, 1 / 30.0f, 0);
    ViewPose v = rig.update(scene, 1 / 30.0f, 0.03);
    EXPECT_EQ(rig.kind(), ViewKind::Chase);
    EXPECT_LT(v.position.z, car->position().z);   // behind the car, which faces +z
    EXPECT_GT(v.position.y, car->position().y);
    // A positive product means the view's forward direction points towards the car, not away from
    // it.
    EXPECT_GT(dot(rotate(v.rotation, {0, 0, 1}), car->position() - v.position), 0.0f);
    // No new snapshot is gathered, so the rig has to read this flag from the live controller.
    controller->showroom = true;
    rig.update(scene, 1 / 30.0f, 1.0);
    EXPECT_EQ(rig.kind(), ViewKind::Showroom);
}

TEST_F(SceneTest, ACameraThatGameCodeMovesKeepsTheView) {
    CameraRig rig;
    rig.update(scene, 1 / 30.0f, 0);
    camera->local().position = {0, 3, -9};
    gatherScene(e.frameView(), scene);
    ViewPose v = rig.update(scene, 1 / 30.0f, 0.03);
    EXPECT_EQ(rig.kind(), ViewKind::SceneCamera);
    EXPECT_EQ(v.position, (Vec3{0, 3, -9}));
}

TEST_F(SceneTest, SmokeInTheCarsColourWhileItPreviewsFlamesToo) {
    Effects fx;
    fx.update(scene, 0.5f, 2);
    EXPECT_TRUE(fx.particles().empty());
    controller->smokePreview = true;
    controller->wheelSmokeColour = {1, 0.5f, 0, 1};
    controller->exhaustFlamePreview = true;
    gatherScene(e.frameView(), scene);
    fx.update(scene, 0.5f, 2);
    size_t smoke = 0, flames = 0;
    for (auto& p : fx.particles()) {
        if (p.additive) ++flames;
        else {
            ++smoke;
            EXPECT_EQ(p.startColour.g, p.startColour.r * 0.5f);   // orange at any brightness
        }
    }
    EXPECT_GT(smoke, 10u);
    EXPECT_GT(flames, 10u);
    size_t before = fx.particles().size();
    fx.update(scene, 0.0f, 2);   // a paused game holds its smoke
    EXPECT_EQ(fx.particles().size(), before);
    controller->smokePreview = controller->exhaustFlamePreview = false;
    gatherScene(e.frameView(), scene);
    for (int i = 0; i < 20; ++i) fx.update(scene, 0.25f, 2);
    EXPECT_TRUE(fx.particles().empty());
}

// A building 10 m wide and high and 2 m deep, 20 m ahead of an eye at the origin looking
// along +z: what stands wholly behind it is hidden, what shows past its sides or top is not.
TEST(Occluders, HideOnlyWhatAWallWhollyCovers) {
    // From the eye, the wall's edge at x = 5, z = 20 falls on x = 10 at z = 40, so a sphere of
    // radius 1 centred there is half visible. The roof falls on 2 + 8 * 2 = 18: a centre at 17 is
    // covered, but a radius of 3 reaches 20 and shows.
    struct Case {
        const char* what;
        Vec3 eye, centre;
        float radius;
        bool hidden;
    } cases[] = {
        {"behind the middle", {0, 2, 0}, {0, 3, 40}, 1.0f, true},
        {"beside it", {0, 2, 0}, {20, 3, 40}, 1.0f, false},
        {"half past its edge", {0, 2, 0}, {10, 3, 40}, 1.0f, false},
        {"its top above the roof", {0, 2, 0}, {0, 17, 40}, 3.0f, false},   // the centre ray is blocked
        {"in front of it", {0, 2, 0}, {0, 3, 10}, 1.0f, false},
        {"bigger than the wall", {0, 2, 0}, {0, 3, 40}, 12.0f, false},
        {"the eye inside the building", {0, 5, 20}, {0, 3, 40}, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case, so no wall carries over. The order is fixed: begin with the
        // eye, add the walls, finish, and only then ask what is hidden.
        Occluders o;
        o.begin(c.eye, {1, 0, 0}, {0, 1, 0});
        // The last argument is the bounding radius, half the box's diagonal: the root of 5 * 5 + 5
        // * 5 + 1 * 1 = 51.
        o.add(trs({0, 5, 20}, Quat{}, {10, 10, 2}), {0, 5, 20}, std::sqrt(50.0f + 1.0f));
        o.finish();
        EXPECT_EQ(o.hide(c.centre, c.radius), c.hidden);
    }
    // A turned wall hides along its turn.
    Occluders turned;
    turned.begin({0, 2, 0}, {1, 0, 0}, {0, 1, 0});
    // Turned by 45 degrees, the wall reaches about 4.2 to each side instead of 5, since (5 + 1) *
    // 0.707 = 4.24. It covers at most about 9.9 at z = 40, so a sphere from 11 to 13 stays in
    // view.
    turned.add(trs({0, 5, 20}, fromAxisAngle({0, 1, 0}, 45.0f), {10, 10, 2}), {0, 5, 20}, std::sqrt(51.0f));
    turned.finish();
    EXPECT_TRUE(turned.hide({0, 3, 40}, 1.0f));
    EXPECT_FALSE(turned.hide({12, 3, 40}, 1.0f));
}

// A building is hidden only behind one wall wholly nearer than it: two walls with a gap between
// them can block every ray tested and still show the building through the gap.
TEST(Occluders, ABuildingHidesOnlyBehindOneWallNearerThanAllOfIt) {
    const Vec3 eye{0, 2, 0};
    // The gap from 0.5 to 1.5 at z = 20 opens onto x = 1.5 to 4.5 at z = 60, well within a
    // building of radius 8. The third building is centred at z = 24 and reaches forward to 16, in
    // front of the wall's face at 19.
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        bool gap;   // the wall split at 0.5 < x < 1.5, between the rays to the building's outline
        bool hidden;
    } cases[] = {
        {"behind the wall", {0, 6, 60}, 8.0f, false, true},
        {"behind the split wall", {0, 6, 60}, 8.0f, true, false},
        {"reaching in front of the wall", {0, 10, 24}, 8.0f, false, false},
        {"its side past the wall's end", {84, 6, 60}, 8.0f, false, false},
        {"its top above the roof", {0, 50, 60}, 8.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Occluders o;
        o.begin(eye, {1, 0, 0}, {0, 1, 0});
        // Makes a wall 20 high and 2 deep between two x positions and adds it as an occluder of
        // its own, so a split wall counts as two.
        auto wall = [&](float x0, float x1) {
            const Vec3 centre{(x0 + x1) * 0.5f, 10, 20}, size{x1 - x0, 20, 2};
            o.add(trs(centre, Quat{}, size), centre, 0.5f * length(size));
        };
        if (c.gap) {
            wall(-30, 0.5f);
            wall(1.5f, 30);
        } else {
            wall(-30, 30);
        }
        o.finish();
        EXPECT_EQ(o.hideBehindOne(c.centre, c.radius), c.hidden);
        // Proves that the gap slips between the tested rays; without that, the split case would
        // not tell the two methods apart.
        if (c.gap) EXPECT_TRUE(o.hide(c.centre, c.radius));   // the rays alone would have hidden it
    }
}

TEST(ShadowQuality, FollowsTheQualityLevel) {
    // Level 0 has no shadows at all, so the map size and the tap count are both 0 there.
    EXPECT_EQ(shadowMapSize(0), 0);
    EXPECT_EQ(shadowMapSize(1), 1024);
    EXPECT_EQ(shadowMapSize(2), 2048);
    EXPECT_EQ(shadowTaps(0), 0);
    EXPECT_EQ(shadowTaps(1), 4);   // soft edges at both levels with shadows
    EXPECT_EQ(shadowTaps(2), 4);
}

// [SECTION] meshes

TEST(Meshes, EveryTriangleFacesOutAndStaysInTheUnitBox) {
    // Shapes are visited by number up to Wheel, so one declared after it would go untested.
    for (int s = 0; s <= static_cast<int>(Shape::Wheel); ++s)
        for (Detail d : {Detail::Fine, Detail::Coarse, Detail::Far}) {
            Mesh m = buildMesh(static_cast<Shape>(s), d);
            ASSERT_FALSE(m.indices.empty());
            for (auto& v : m.vertices) {
                // A renderer's size is applied by scaling the mesh, so a vertex beyond half a unit
                // would draw the object larger than its stated size.
                EXPECT_LE(std::fabs(v.px), 0.5001f);
                EXPECT_LE(std::fabs(v.py), 0.5001f);
                EXPECT_LE(std::fabs(v.pz), 0.5001f);
            }
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                                 &c = m.vertices[m.indices[i + 2]];
                // The cross product gives the side that the vertex order faces. It must agree with
                // the sum of the three stored normals, or the lighting and the visible side would
                // contradict each other.
                Vec3 n = cross(Vec3{b.px - a.px, b.py - a.py, b.pz - a.pz}, Vec3{c.px - a.px, c.py - a.py, c.pz - a.pz});
                if (length(n) < 1e-7f) continue;   // the cone's tip
                EXPECT_GT(dot(n, Vec3{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz}), 0.0f)
                    << "shape " << s << " triangle " << i / 3;
            }
        }
}

// [SECTION] input

// The device's tilt as the page reports it, turned into steering: a small dead zone, full lock
// at 30 degrees, and nothing from a device that cannot tell its tilt or a broken report.
TEST(Input, TiltSteersFromItsReportAndNothingElse) {
    const std::pair<float, float> steer[] = {{0.0f, 0.0f},   {1.0f, 0.0f},    {-1.5f, 0.0f}, {15.75f, 0.5f},
                                             {-15.75f, -0.5f}, {30.0f, 1.0f}, {-80.0f, -1.0f}, {NAN, 0.0f}};
    for (auto [degrees, want] : steer) EXPECT_NEAR(steeringFromTilt(degrees), want, 1e-5f) << degrees;
    DeviceInput device;
    device.setTilt(20.0f, true);
    EXPECT_TRUE(device.state().tiltAvailable);
    EXPECT_EQ(device.state().tiltDegrees, 20.0f);
    device.setTilt(20.0f, false);
    EXPECT_EQ(device.state().tiltDegrees, 0.0f);
    device.setTilt(INFINITY, true);
    EXPECT_EQ(device.state().tiltDegrees, 0.0f);
    device.setSafeArea(-5, NAN, 40, 12);
    EXPECT_EQ(device.state().safe.left, 0.0f);
    EXPECT_EQ(device.state().safe.top, 0.0f);
    EXPECT_EQ(device.state().safe.right, 40.0f);
    EXPECT_EQ(device.state().safe.bottom, 12.0f);
}

TEST(Input, KeysAndPadsMapToTheGamesInput) {
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_W), Key::W);
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_AC_BACK), Key::Escape);
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_SPACE), Key::Space);
    EXPECT_EQ(keyForScancode(SDL_SCANCODE_F1), std::nullopt);
    struct Case {
        // Beyond the dead zone the rest of the travel is stretched to the full range: (0.59 -
        // 0.18) / (1 - 0.18) = 0.5. The edge itself, 0.18, still gives 0, so the value does not
        // jump there.
        float in, out;
    } zones[] = {{0.1f, 0}, {-0.18f, 0}, {1, 1}, {-1, -1}, {0.59f, 0.5f}};
    for (auto& z : zones) EXPECT_NEAR(applyDeadZone(z.in, 0.18f), z.out, 1e-5f) << z.in;
    // Small stick and trigger values with no handbrake give an empty result, not zeros, so the
    // caller can tell a pad at rest from one in use.
    EXPECT_FALSE(padDriving(0.1f, 0.02f, 0, false));   // a resting pad leaves the keyboard in charge
    auto in = padDriving(-1, 1, 0, true);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->steer, -1);
    EXPECT_EQ(in->throttle, 1);
    EXPECT_EQ(in->handbrake, 1);
}

} // namespace

// Mip levels: each texel the rounded mean of the four above it; an odd edge is taken twice, a
// side of 1 stays 1.
TEST(MipLevels, EachLevelAveragesTheTexelsAboveIt) {
    struct Case {
        int width, height, channels;
        std::vector<std::uint8_t> texels;
        int wantWidth, wantHeight;
        std::vector<std::uint8_t> want;
    };
    // In the first row 765 / 4 = 191.25 gives 191. In the row three wide, the mean of 8 and 16 is
    // 12 and the third texel has no part in it. In the last row each channel is averaged apart,
    // 63.75 rounding to 64, and the clear texel weighs as much as the others.
    const Case cases[] = {
        {2, 2, 1, {0, 255, 255, 255}, 1, 1, {191}},
        {4, 2, 1, {10, 20, 100, 100, 30, 40, 0, 1}, 2, 1, {25, 50}},
        {3, 1, 1, {8, 16, 100}, 1, 1, {12}},
        {1, 4, 1, {0, 4, 9, 9}, 1, 2, {2, 9}},
        {2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0}, 1, 1, {64, 64, 64, 191}},
    };
    for (const Case& c : cases) {
        // halvePicture overwrites the width and height with those of the new level, so it gets
        // copies and the case keeps its own for the messages.
        int w = c.width, h = c.height;
        const std::vector<std::uint8_t> got = halvePicture(c.texels.data(), w, h, c.channels);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
        EXPECT_EQ(got, c.want) << c.width << "x" << c.height;
    }
}
