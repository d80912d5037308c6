// Settings: resolution requests per quality level, the settings checker in the scenes that
// carry it, the control schemes, music and sound.
#include "garage/check_settings.h"
#include "garage_fixture.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "scenes/ui_kit.h"

namespace {

// One row: the sizes put in the profile, the quality button pressed, the level expected in both
// the graphics settings and the store, and the size the press must request.
struct ResolutionCase {
    int storedWidth, storedHeight;
    const char* button;
    int level;
    int width, height;   // 0: no request
};
// Joins the garage fixture to the table of rows. GoogleTest builds a new fixture object for a row,
// so it gets its own profile and session and nothing stored by one row reaches the next.
class QualityButtons : public GarageTest, public ::testing::WithParamInterface<ResolutionCase> {};

// The level must be set and stored whether or not a size is known; the screen request is made on
// top of that, and only when both width and height are stored.
TEST_P(QualityButtons, SetTheLevelAndRequestTheStoredSizeOrItsHalf) {
    const ResolutionCase& c = GetParam();
    profile_.prepare([&](tv::SqliteStore& s) {
        // With FirstPlay set the loading scene records no screen size of its own, so the store
        // holds just what the row puts there. On a fresh profile it would write 1280 by 720 and
        // the rows without a size could not be tested.
        s.setInt("FirstPlay", 1);
        s.setInt("Car0", 1);
        // A zero leaves the key out of the store instead of storing 0, so the last row, 1920 and
        // 0, tests a width whose height is missing.
        if (c.storedWidth) s.setInt("ScreenWidth", c.storedWidth);
        if (c.storedHeight) s.setInt("ScreenHeight", c.storedHeight);
    });
    open();
    press("Button_Settings");
    // Opening the garage can make screen requests too, so the count is taken just before the press
    // and only the difference is judged.
    const size_t before = engine().screenRequests.size();
    press(c.button);
    EXPECT_EQ(engine().graphics.qualityLevel, c.level);
    EXPECT_EQ(store().getInt("QualityLevel"), c.level);
    if (c.width == 0) {
        EXPECT_EQ(engine().screenRequests.size(), before);
        EXPECT_TRUE(logged("no screen size stored"));
        return;
    }
    // An ASSERT, because back() below needs a non-empty list; the exact count also catches a press
    // that requests twice.
    ASSERT_EQ(engine().screenRequests.size(), before + 1);
    const tv::ScreenRequest& r = engine().screenRequests.back();
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_TRUE(r.fullScreen);
}

// Low asks for half the stored size, rounded down: 1920 by 1080 gives 960 by 540, and 1281 by 721
// gives 640 by 360. Medium and High ask for the stored size itself.
INSTANTIATE_TEST_SUITE_P(Levels, QualityButtons,
                         ::testing::Values(ResolutionCase{1920, 1080, "Button_Quality_Low", 0, 960, 540},
                                           ResolutionCase{1920, 1080, "Button_Quality_Medium", 1, 1920, 1080},
                                           ResolutionCase{1920, 1080, "Button_Quality_High", 2, 1920, 1080},
                                           ResolutionCase{1281, 721, "Button_Quality_Low", 0, 640, 360},
                                           ResolutionCase{0, 0, "Button_Quality_Low", 0, 0, 0},
                                           ResolutionCase{1920, 0, "Button_Quality_High", 2, 0, 0}));

// FirstPlay is left unset here, which is what makes the profile a fresh one: the size is then
// written to the store and also requested from the engine.
TEST_F(GarageTest, AFreshProfilesScreenSizeIsRecordedInTheLoadingSceneAndKeptAfterwards) {
    open();
    EXPECT_EQ(store().getInt("ScreenWidth"), 1280);
    EXPECT_EQ(store().getInt("ScreenHeight"), 720);
    ASSERT_FALSE(engine().screenRequests.empty());
    EXPECT_EQ(engine().screenRequests.back().width, 1280);
    EXPECT_TRUE(engine().graphics.neverSleep);
    EXPECT_EQ(engine().graphics.targetFrameRate, 30);
    EXPECT_EQ(engine().graphics.shadowCascades, 2);
    EXPECT_TRUE(logged("width1280"));
    EXPECT_TRUE(logged("height720"));
}

// The counterpart of the fresh profile: FirstPlay is set but no size is stored, so the game must
// neither request a resolution nor write one into the store.
TEST_F(GarageTest, WithNoStoredSizeTheSettingsCheckerKeepsTheCurrentResolution) {
    profile_.prepare([](tv::SqliteStore& s) {
        s.setInt("FirstPlay", 1);
        s.setInt("Car0", 1);
    });
    open();
    EXPECT_TRUE(engine().screenRequests.empty());
    EXPECT_FALSE(store().hasKey("ScreenWidth"));
    EXPECT_TRUE(logged("no screen size stored"));
}

// -- the settings checker in the scenes that carry it --

struct SceneCase {
    // The scene's name matters as much as the stored values: the same Gear and Units give
    // different results in the City and DriftArena scenes.
    const char* scene;
    int gear;
    const char* units;
    bool gearShown, semiAuto, autoGearbox;
    tv::SpeedUnit unit;
    tv::InputSource input;
};
class SettingsChecker : public GarageTest, public ::testing::WithParamInterface<SceneCase> {};

// Builds the least a settings checker needs. The gear object starts inactive, so finding it active
// after the load proves that the checker showed it, and it has to exist before the checker that is
// given its address.
void smallDrivingScene() {
    tv::Object& gear = kit::node("Gear");
    gear.setActive(false);
    tv::Object& car = kit::node("Car");
    car.addComponent<tv::VehicleController>();
    kit::node("Settings").addComponent<CheckSettings>().gear = &gear;
}

TEST_P(SettingsChecker, AppliesGearControlGearboxUnitAndInputSourceOfItsScene) {
    const SceneCase& c = GetParam();
    profile_.prepare([&](tv::SqliteStore& s) {
        s.setInt("Gear", c.gear);
        s.setString("Units", c.units);
    });
    open();
    engine().registerScene(c.scene, smallDrivingScene);
    // Seeded after open(), because the garage's own checker sets the input source to the keyboard
    // while opening. The values start away from what the arenas must set, so an unchanged field
    // stands out.
    tv::VehicleSettings& settings = tv::vehicleSettings();
    settings.autoGearbox = false;
    settings.speedUnit = tv::SpeedUnit::Kmh;
    settings.inputSource = tv::InputSource::Keyboard;
    engine().requestSceneLoad(c.scene);
    frames(1);
    ASSERT_EQ(engine().sceneName(), c.scene);
    EXPECT_EQ(object("Gear").activeSelf(), c.gearShown);
    EXPECT_FALSE(car("Car").semiAutoShift);   // 0.1 s later
    // Set to reverse before the delayed step runs. Where semi-automatic shifting is switched on,
    // that step must also put the direction back to 1; elsewhere the -1 must survive.
    car("Car").driveDirection = -1;
    frames(4);
    EXPECT_EQ(car("Car").semiAutoShift, c.semiAuto);
    EXPECT_EQ(car("Car").driveDirection, c.semiAuto ? 1 : -1);
    EXPECT_EQ(settings.autoGearbox, c.autoGearbox);
    EXPECT_EQ(settings.speedUnit, c.unit);
    EXPECT_EQ(settings.inputSource, c.input);
}

// The City rows expect the seeded values back: City stores MPH yet stays at Kmh, and its automatic
// gearbox stays off. The DriftArena rows take the unit from the store and turn the automatic
// gearbox on. All of them end with touch input.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SettingsChecker,
    ::testing::Values(SceneCase{"City", 1, "MPH", true, true, false, tv::SpeedUnit::Kmh, tv::InputSource::Touch},
                      SceneCase{"City2", 0, "", false, false, false, tv::SpeedUnit::Kmh, tv::InputSource::Touch},
                      SceneCase{"DriftArena", 1, "MPH", true, true, true, tv::SpeedUnit::Mph, tv::InputSource::Touch},
                      SceneCase{"DriftArena1", 0, "KMH", false, false, true, tv::SpeedUnit::Kmh, tv::InputSource::Touch},
                      SceneCase{"DriftArena2", 0, "MPH", false, false, true, tv::SpeedUnit::Mph, tv::InputSource::Touch}));

// Gear 1 is stored, which in City or DriftArena would turn on semi-automatic shifting. Touch input
// is seeded so that the change to the keyboard is visible, and the five extra frames let a delayed
// gear step show itself if there were one.
TEST_F(GarageTest, InTheGarageTheSettingsCheckerTakesKeyboardInputAndLeavesGearsAlone) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("Gear", 1); });
    tv::VehicleSettings before;
    before.inputSource = tv::InputSource::Touch;
    before.autoGearbox = false;
    startWith(before);
    open();
    EXPECT_EQ(tv::vehicleSettings().inputSource, tv::InputSource::Keyboard);
    EXPECT_FALSE(tv::vehicleSettings().autoGearbox);
    frames(5);
    EXPECT_FALSE(car("Nomad").semiAutoShift);
}

// -- control schemes --

struct SchemeCase {
    const char* button;       // nullptr: the handler with the text below
    const char* type;
    bool tilt, wheel;         // the flags after it (both set before)
    const char* tiltSprite;   // the images after it
    const char* wheelSprite;
    const char* buttonsSprite;
};
class ControlSchemes : public GarageTest, public ::testing::WithParamInterface<SchemeCase> {};

// Both steering flags are set first, so a scheme has to clear the ones it does not use: Tilt must
// drop the wheel, Steering Wheel must drop tilt, and Buttons must drop both.
TEST_P(ControlSchemes, SetSteeringFlagsAndButtonImagesAndStoreTheString) {
    const SchemeCase& c = GetParam();
    open();
    press("Button_Settings");
    tv::VehicleSettings& settings = tv::vehicleSettings();
    settings.steerByTilt = true;
    settings.steerByWheel = true;
    // Rows without a button call the handler directly, since they pass strings that the three
    // scheme buttons do not send. The string is stored even when it matches no scheme, and the
    // match is case-sensitive: "tilt" is not "Tilt".
    if (c.button) press(c.button);
    else menu().Control(c.type);
    EXPECT_EQ(store().getString("ControlType"), c.type);
    EXPECT_EQ(settings.steerByTilt, c.tilt);
    EXPECT_EQ(settings.steerByWheel, c.wheel);
    EXPECT_EQ(component<tv::Image>("Button_Control_Tilt").sprite, c.tiltSprite);
    EXPECT_EQ(component<tv::Image>("Button_Control_SteeringWheel").sprite, c.wheelSprite);
    EXPECT_EQ(component<tv::Image>("Button_Control_Buttons").sprite, c.buttonsSprite);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ControlSchemes,
    ::testing::Values(
        SchemeCase{"Button_Control_Tilt", "Tilt", true, false, "control_tilt_selected", "control_wheel", "control_buttons"},
        SchemeCase{"Button_Control_SteeringWheel", "Steering Wheel", false, true, "control_tilt", "control_wheel_selected",
                   "control_buttons"},
        SchemeCase{"Button_Control_Buttons", "Buttons", false, false, "control_tilt", "control_wheel",
                   "control_buttons_selected"},
        // any other string keeps the flags, and the images show the steering they give (tilt wins)
        SchemeCase{nullptr, "tilt", true, true, "control_tilt_selected", "control_wheel", "control_buttons"},
        SchemeCase{nullptr, "Joystick", true, true, "control_tilt_selected", "control_wheel", "control_buttons"},
        SchemeCase{nullptr, "", true, true, "control_tilt_selected", "control_wheel", "control_buttons"}));

// No button is pressed: the string in the store has to bring the flags and the selected image into
// line while the garage opens.
TEST_F(GarageTest, TheStoredSchemeIsAppliedWhenTheGarageOpens) {
    profile_.prepare([](tv::SqliteStore& s) { s.setString("ControlType", "Buttons"); });
    tv::vehicleSettings().steerByWheel = true;
    open();
    EXPECT_FALSE(tv::vehicleSettings().steerByWheel);
    EXPECT_FALSE(tv::vehicleSettings().steerByTilt);
    EXPECT_EQ(component<tv::Image>("Button_Control_Buttons").sprite, "control_buttons_selected");
}

// -- music and sound --

TEST_F(GarageTest, TheMusicToggleOnPausesTheMusicAndOffPlaysItAgain) {
    open();
    tv::AudioSource* music = tv::findWithTag("Music")->getComponent<tv::AudioSource>();
    ASSERT_TRUE(music->isPlaying());
    press("Button_Settings");
    // The toggle works in the inverse sense: on means the music is silenced, and the stored 1
    // stands for paused, 0 for playing.
    component<tv::Toggle>("Toggle_Music").setIsOn(true);
    EXPECT_TRUE(music->isPaused());
    EXPECT_EQ(store().getInt("Music"), 1);
    component<tv::Toggle>("Toggle_Music").setIsOn(false);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(store().getInt("Music"), 0);
}

// The same inverse sense on the way in: a stored 1 must give a paused source and a toggle that is
// already on, or the menu would contradict what is heard.
TEST_F(GarageTest, StoredMusicOffKeepsTheMusicPausedAndTheToggleOn) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("Music", 1); });
    open();
    EXPECT_TRUE(tv::findWithTag("Music")->getComponent<tv::AudioSource>()->isPaused());
    EXPECT_TRUE(component<tv::Toggle>("Toggle_Music").isOn());
}

// Inverse like the music toggle, but it acts on the global audio pause instead of one source.
TEST_F(GarageTest, TheSoundTogglePausesAllAudioUntilItIsTurnedOff) {
    open();
    press("Button_Settings");
    component<tv::Toggle>("Toggle_Sound").setIsOn(true);
    EXPECT_TRUE(tv::audioPaused());
    EXPECT_EQ(store().getInt("Sound"), 1);
    component<tv::Toggle>("Toggle_Sound").setIsOn(false);
    EXPECT_FALSE(tv::audioPaused());
    EXPECT_EQ(store().getInt("Sound"), 0);
}

// Two presses make a full round: from the fresh profile's km/h to mph and back, so the button
// switches the unit instead of setting a fixed one.
TEST_F(GarageTest, TheUnitButtonSwitchesTheSpeedUnitOfTheCars) {
    open();
    press("Button_Settings");
    press("Button_Units");
    EXPECT_EQ(tv::vehicleSettings().speedUnit, tv::SpeedUnit::Mph);
    press("Button_Units");
    EXPECT_EQ(tv::vehicleSettings().speedUnit, tv::SpeedUnit::Kmh);
}

} // namespace
