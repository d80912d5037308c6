// Paint targets per view, the wheel smoke kept across a restart, the car controller switched
// off after saving, the wheel-smoke button's place, a stored spoiler a car does not have.
#include "garage/build_car_system.h"
#include "garage/color_change_system.h"
#include "garage_fixture.h"
#include "platform/render.h"

namespace {

// Presses the garage's real buttons and checks which paint each press reaches: the body material
// of the car on show, the pair of spoiler materials the cars share, or the smoke colour on a car's
// controller. The open view decides the target, so the tests walk from garage to customize to
// wheel smoke and run frames between presses. Restart cases close the session and open it again on
// the same profile, so the colours must come back from the store. Colours count as equal within
// 1e-6 per channel.
bool same(tv::Color a, tv::Color b) {
    return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f && std::abs(a.b - b.b) < 1e-6f &&
           std::abs(a.a - b.a) < 1e-6f;
}

// Compares the materials themselves, not their colours: a renderer with its own copy in the same
// colour would look right here but miss later repaints.
TEST_F(GarageTest, EachCarsBodyRendererHoldsThePaintMaterialOfItsIndexAndSpoilersShareOnePair) {
    open();
    ColorChangeSystem& p = paint();
    // The loop indexes both lists with the same i, so a size mismatch has to end the test before
    // an out-of-range read.
    ASSERT_EQ(p.materials.size(), carousel().cars.size());
    for (size_t i = 0; i < carousel().cars.size(); ++i) {
        tv::Object* body = carousel().cars[i]->findChild("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getComponent<tv::Renderer>()->material, p.materials[i]) << i;
    }
    tv::Object* wing = engine().findAnyByName("Spoiler_2");
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->findChild("Blade")->getComponent<tv::Renderer>()->material, p.spoilerMaterials[0]);
    EXPECT_EQ(wing->findChild("Supports")->getComponent<tv::Renderer>()->material, p.spoilerMaterials[1]);
}

TEST_F(GarageTest, ColourButtonsPaintTheBodyTheSpoilersOrTheSmokeByView) {
    open();
    ColorChangeSystem& p = paint();
    // Copied by value before any press, so the later checks compare with the colours at opening
    // and not with the live material.
    const tv::Color body1 = p.materials[1]->color;
    const tv::Color spoiler0 = p.spoilerMaterials[0]->color;

    press("Button_Garage");
    frames(1);
    press("Button_Color_Red");
    EXPECT_TRUE(same(p.materials[0]->color, p.colors[2]));
    EXPECT_TRUE(same(p.materials[1]->color, body1));
    EXPECT_TRUE(same(p.spoilerMaterials[0]->color, spoiler0));
    EXPECT_EQ(p.whichCar, 0);

    press("Button_Customize");
    frames(1);
    press("Button_Color_Blue");
    // In the customize view one press paints both spoiler materials. The body keeps the red of the
    // earlier press, which shows that the view moves the target instead of adding one.
    EXPECT_TRUE(same(p.spoilerMaterials[0]->color, p.colors[3]));
    EXPECT_TRUE(same(p.spoilerMaterials[1]->color, p.colors[3]));
    EXPECT_TRUE(same(p.materials[0]->color, p.colors[2]));

    press("Button_WheelSmoke");
    press("Button_Color_Orange");
    EXPECT_TRUE(same(car("Nomad").wheelSmokeColour, tv::color255(255, 127, 0)));
    EXPECT_TRUE(same(p.spoilerMaterials[0]->color, p.colors[3]));
    EXPECT_TRUE(same(p.materials[0]->color, p.colors[2]));
    // Opening the smoke view turns both previews on, so the colour can be seen on the car.
    EXPECT_TRUE(car("Nomad").smokePreview);
    EXPECT_TRUE(car("Nomad").exhaustFlamePreview);

    p.changeColor("Purple");   // not a colour of the buttons
    EXPECT_TRUE(same(car("Nomad").wheelSmokeColour, tv::color255(255, 127, 0)));
}

TEST_F(GarageTest, APickedColourPaintsTheCarOnShowWhateverCarWasPaintedLast) {
    // Car1 = 1 marks the second car as owned, the same kind of entry a purchase leaves for Car3 in
    // the menu tests.
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("Car1", 1); });
    open();
    ColorChangeSystem& p = paint();
    press("Button_Garage");
    frames(1);
    // Paints car 0, so whichCar is 0 when the arrow then brings car 1 on show. The rest of the
    // test depends on the two differing.
    press("Button_Color_White");
    press("Button_ArrowRight");
    frames(1);
    // the palette opened in the customize view stays open back in the garage view
    press("Button_Customize");
    frames(1);
    press("Button_Color_Palette");
    engine().pressKey(tv::Key::Escape);
    frames(1);
    ASSERT_TRUE(menu().garageOn);
    ASSERT_TRUE(object("Panel_Palette").isShown());
    const tv::Color teal{0.1f, 0.6f, 0.55f, 1};
    p.PickerCallback(teal);
    // whichCar still names car 0, yet the teal lands on material 1: the picker's target comes from
    // the car on show. Material 0 keeps its white, colors[1].
    EXPECT_EQ(p.whichCar, 0);
    EXPECT_TRUE(same(p.materials[1]->color, teal));
    EXPECT_TRUE(same(p.materials[0]->color, p.colors[1]));
    // the palette button of the garage view names the car on show, a name off the buttons nothing
    press("Button_Color_Palette");
    EXPECT_EQ(p.whichCar, 1);
    // Car 0 is on show again, so an unknown name that still updated whichCar would turn it from 1
    // to 0.
    press("Button_ArrowLeft");
    p.changeColor("Purple");
    EXPECT_EQ(p.whichCar, 1);
}

TEST_F(GarageTest, ASavedWheelSmokeColourIsBackOnTheCarAfterARestart) {
    open();
    press("Button_Garage");
    frames(1);
    press("Button_Customize");
    frames(1);
    press("Button_WheelSmoke");
    press("Button_Color_Green");
    press("Button_Save");
    close();

    open();
    EXPECT_TRUE(same(car("Nomad").wheelSmokeColour, {0, 1, 0, 1}));
    // an unsaved colour is replaced by the stored one at the next load of the setup
    press("Button_Garage");
    frames(1);
    press("Button_Customize");
    frames(1);
    press("Button_WheelSmoke");
    press("Button_Color_Red");
    // Leaves without saving. The red stays on the car and only the preview ends; the stored green
    // returns when the smoke view is opened again.
    engine().pressKey(tv::Key::Escape);
    frames(1);
    EXPECT_TRUE(same(car("Nomad").wheelSmokeColour, {1, 0, 0, 1}));
    EXPECT_FALSE(car("Nomad").smokePreview);
    press("Button_WheelSmoke");
    EXPECT_TRUE(same(car("Nomad").wheelSmokeColour, {0, 1, 0, 1}));
}

TEST_F(GarageTest, SavingSwitchesTheCarControllerOffThreeSecondsLaterLeavingWithBackDoesNot) {
    open();
    press("Button_Garage");
    frames(1);
    press("Button_Customize");
    frames(1);
    EXPECT_FALSE(car("Nomad").enabled());
    press("Button_WheelSmoke");
    EXPECT_TRUE(car("Nomad").enabled());
    press("Button_Save");
    // A frame lasts 1/30 s, so 87 frames are 2.9 s, just short of the delay. The next three make
    // 90 frames, or 3.0 s, and the controller is off.
    frames(87);   // 2.9 s
    EXPECT_TRUE(car("Nomad").enabled());
    frames(3);
    EXPECT_FALSE(car("Nomad").enabled());

    press("Button_WheelSmoke");
    engine().pressKey(tv::Key::Escape);
    // 120 frames are 4 s, well past the three seconds after which a save would have switched the
    // controller off.
    frames(120);
    EXPECT_TRUE(car("Nomad").enabled());
}

TEST_F(GarageTest, TheWheelSmokeButtonTakesTheSpoilerButtonsPlaceOnACarWithoutSpoilers) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("Car3", 1); });
    open();
    auto& button = component<tv::RectLayout>("Button_WheelSmoke");
    // Compares exactly, without a tolerance, so the button must carry the anchor's own coordinates
    // unchanged.
    auto placedAt = [&](const char* anchorName) {
        auto& anchor = component<tv::RectLayout>(anchorName);
        return button.x == anchor.x && button.y == anchor.y;
    };
    press("Button_Garage");
    for (int i = 0; i < 3; ++i) press("Button_ArrowRight");
    frames(1);
    press("Button_Customize");   // Bramble takes no spoilers
    EXPECT_TRUE(placedAt("Anchor_SelectSpoiler"));
    engine().pressKey(tv::Key::Escape);
    frames(1);
    // Going back to the first car checks that the move is undone for a car with spoilers and isn't
    // made once for the whole session.
    for (int i = 0; i < 3; ++i) press("Button_ArrowLeft");
    frames(1);
    press("Button_Customize");   // Nomad does
    EXPECT_TRUE(placedAt("Anchor_WheelSmoke"));
}

TEST_F(GarageTest, AStoredSpoilerACarDoesNotHaveShowsItWithoutASpoiler) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("idSpoiler", 7); });
    open();
    BuildCarSystem* selector = object("Nomad").getComponentInChildren<BuildCarSystem>();
    ASSERT_NE(selector, nullptr);
    // 7 matches no spoiler of this car, so the selector falls back to entry 0, which stands for no
    // spoiler. The stored 7 is left as it was.
    EXPECT_EQ(selector->currentSpoiler, 0);
    EXPECT_TRUE(selector->spoilers[0]->isShown());
    EXPECT_FALSE(selector->spoilers[1]->isShown());
    EXPECT_EQ(store().getInt("idSpoiler"), 7);
}

} // namespace

namespace {

tv::Color materialOf(tv::Object& car, const char* part) {
    tv::Object* o = car.findChild(part);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros only work in functions returning
    // void. The default colour lets the caller go on after the failure is recorded.
    EXPECT_NE(o, nullptr) << part;
    return o ? o->getComponent<tv::Renderer>()->material->color : tv::Color{};
}

// Starts at the given car, so another car's wing can't be picked up by name. A missing step passes
// null down the chain, and the single check at the end reports it.
tv::Color spoilerBladeOf(tv::Object& car) {
    tv::Object* group = car.findChild("Spoilers");
    tv::Object* wing = group ? group->findChild("Spoiler_2") : nullptr;
    tv::Object* blade = wing ? wing->findChild("Blade") : nullptr;
    EXPECT_NE(blade, nullptr);
    return blade ? blade->getComponent<tv::Renderer>()->material->color : tv::Color{};
}

} // namespace

TEST_F(GarageTest, PaintLastsPerCarAcrossARestartAndReachesTheRoad) {
    open();
    // Copies, because the paint system they are read from goes away with the first session at
    // close().
    const tv::Color red = paint().colors[2], blue = paint().colors[3];
    const tv::Color authoredBody1 = paint().materials[1]->color;
    const tv::Color authoredSpoiler = paint().spoilerMaterials[0]->color;
    press("Button_Garage");
    frames(1);
    press("Button_Color_Red");           // Nomad's body
    press("Button_Customize");
    frames(1);
    press("Button_Color_Blue");          // Nomad's spoilers
    // Save is not pressed before closing: body and spoiler paint must last without it.
    close();

    open();
    EXPECT_TRUE(same(paint().materials[0]->color, red));
    // The second car was not painted and must still show its authored colour, so the red was
    // stored for the first car alone.
    EXPECT_TRUE(same(paint().materials[1]->color, authoredBody1));
    EXPECT_TRUE(same(paint().spoilerMaterials[0]->color, blue));
    EXPECT_TRUE(same(paint().spoilerMaterials[1]->color, blue));
    // another car on show wears its own (authored) spoiler paint, Nomad's comes back with it
    press("Button_Garage");
    press("Button_ArrowRight");
    frames(1);
    EXPECT_TRUE(same(paint().spoilerMaterials[0]->color, authoredSpoiler));
    press("Button_ArrowLeft");
    frames(1);
    EXPECT_TRUE(same(paint().spoilerMaterials[0]->color, blue));

    // Stores a spoiler choice before the driving scenes load, since the blade colour is read from
    // a wing on the car there.
    store().setInt("idSpoiler", 2);
    for (const char* scene : {"DriftArena", "City2"}) {
        // Only asks for the scene; the frames after it carry out the load. The name check then
        // stops the test before it looks for a car in the wrong scene.
        engine().requestSceneLoad(scene);
        frames(2);
        ASSERT_EQ(engine().sceneName(), scene);
        tv::Object* car = tv::findWithTag("Player");
        ASSERT_NE(car, nullptr);
        EXPECT_TRUE(same(materialOf(*car, "Body"), red)) << scene;
        EXPECT_TRUE(same(spoilerBladeOf(*car), blue)) << scene;
    }
}
