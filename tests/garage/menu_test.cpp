// The garage controller: where each choice drives, the links, the camera glide, the car
// list's edges and the catalogue's language switch.
#include "garage/car_info.h"
#include "garage_fixture.h"
#include "localization/language_system.h"
#include "platform/scene.h"

namespace {

// Opens the garage and checks what the menu's choices lead to: the scene waiting to load, the
// camera's resting place, the car on show, the package line and the captions. Most variations are
// tables of rows run through a parameterized fixture, with the buttons to press on one side and
// the expected result on the other. Results are read from the engine, the store or the scene's
// objects, some at once after a press and others after frames have run, because the camera and the
// back key need frames to act.
struct DriveCase {
    std::vector<const char*> buttons;
    const char* scene;      // "" : nothing loads
    int checkpointMode;
};
// Each row runs on a fresh fixture object with its own profile member and session, so a stored
// CheckPointMode doesn't reach the next row.
class DriveChoice : public GarageTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveChoice, LoadsTheSceneOfTheModeAndMap) {
    open();
    for (const char* b : GetParam().buttons) press(b);
    // Read before another frame runs, while the choice is still a request and the garage is still
    // loaded.
    EXPECT_EQ(engine().pendingScene(), GetParam().scene);
    EXPECT_EQ(store().getInt("CheckPointMode"), GetParam().checkpointMode);
}

// The MapBack rows pick a mode, step back and choose free mode: the first choice must leave no
// trace. Checkpoint, back, free, City gives mode 0, and traffic, back, free, City gives "City" and
// not "City With Traffic". Checkpoint mode loads the plain scene and differs only in the stored 1.
INSTANTIATE_TEST_SUITE_P(
    Choices, DriveChoice,
    ::testing::Values(DriveCase{{"Button_Drive", "Button_FreeMode", "Button_City"}, "City", 0},
                      DriveCase{{"Button_Drive", "Button_TrafficMode", "Button_City"}, "City With Traffic", 0},
                      DriveCase{{"Button_Drive", "Button_TrafficMode", "Button_City2"}, "City2 With Traffic", 0},
                      DriveCase{{"Button_Drive", "Button_CheckpointMode", "Button_City2"}, "City2", 1},
                      DriveCase{{"Button_Drive", "Button_CheckpointMode", "Button_MapBack", "Button_FreeMode", "Button_City"},
                                "City", 0},
                      DriveCase{{"Button_Drive", "Button_TrafficMode", "Button_MapBack", "Button_FreeMode", "Button_City"},
                                "City", 0},
                      DriveCase{{"Button_Drive", "Button_DriftArena"}, "DriftArena", 0},
                      DriveCase{{"Button_Drive", "Button_DriftArena1"}, "DriftArena1", 0},
                      DriveCase{{"Button_Drive", "Button_DriftArena2"}, "DriftArena2", 0}));

TEST_F(GarageTest, OpenSceneComparesTheMapNameExactly) {
    open();
    // One name differs only in case and the other is not a map, and neither may leave a scene
    // waiting.
    menu().OpenScene("city");
    menu().OpenScene("City3");
    EXPECT_EQ(engine().pendingScene(), "");
}

TEST_F(GarageTest, TheLinkButtonsOpenTheConfiguredAddresses) {
    open();
    press("Button_MoreGames");
    press("Button_Social");
    EXPECT_TRUE(logged("open address: https://store.torvaline.example/developer"));
    EXPECT_TRUE(logged("open address: https://social.torvaline.example/torvaline"));
}

TEST_F(GarageTest, BackClosesThePromotionPanel) {
    open();
    // Shown by hand, so the test doesn't depend on whatever would bring the panel up in play.
    menu().advertisementPanel->setActive(true);
    engine().pressKey(tv::Key::Escape);
    frames(1);
    EXPECT_FALSE(menu().advertisementPanel->isShown());
}

// Buttons are pressed in order, one frame apart. An empty list checks the view the garage opens
// with.
struct CameraCase {
    std::vector<const char*> buttons;
    const char* anchor;
};
class CameraGlide : public GarageTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraGlide, SettlesOnTheAnchorOfTheView) {
    open();
    for (const char* b : GetParam().buttons) {
        press(b);
        frames(1);
    }
    tv::Object& camera = object("Main Camera");
    tv::Object& anchor = object(GetParam().anchor);
    // 90 frames are 3 s, ten times the 0.3 s smooth time, so what is left of the glide falls below
    // the tolerances.
    frames(90);
    EXPECT_LT(tv::distance(camera.position(), anchor.position()), 0.01f);
    EXPECT_LT(tv::angleBetween(camera.rotation(), anchor.rotation()), 0.5f);
}

// The last row enters the garage view and returns, so the camera has to glide back to where it
// began.
INSTANTIATE_TEST_SUITE_P(Views, CameraGlide,
                         ::testing::Values(CameraCase{{}, "CamPos_Menu"}, CameraCase{{"Button_Garage"}, "CamPos_Garage"},
                                           CameraCase{{"Button_Garage", "Button_Customize"}, "CamPos_Customize"},
                                           CameraCase{{"Button_Garage", "Button_Customize", "Button_WheelSmoke"},
                                                      "CamPos_WheelSmoke"},
                                           CameraCase{{"Button_Garage", "Button_BackToMainMenu"}, "CamPos_Menu"}));

TEST_F(GarageTest, TheGarageViewStopsTheMenuCameraAnimationForGood) {
    open();
    auto& idle = component<tv::Animation>("Main Camera");
    EXPECT_TRUE(idle.enabled());
    EXPECT_TRUE(idle.isPlaying());
    press("Button_Garage");
    frames(1);
    press("Button_Back");
    frames(5);
    // The animation ran on opening and is still off after Back and five more frames: leaving the
    // garage view doesn't restart it.
    EXPECT_FALSE(idle.enabled());
}

TEST_F(GarageTest, TheCameraMovesHalfwayInAboutTheSmoothTime) {
    open();
    press("Button_Garage");
    tv::Object& camera = object("Main Camera");
    // Both ends are copied before any frame moves the camera; the start could not be recovered
    // afterwards.
    const tv::Vec3 from = camera.position(), to = object("CamPos_Garage").position();
    frames(9);   // 0.3 s
    // Share of the way covered: with 10 units to go at first and 4 left, 1 - 4/10 = 0.6.
    const float done = 1.0f - tv::distance(camera.position(), to) / tv::distance(from, to);
    EXPECT_GT(done, 0.4f);   // a critically damped move has covered about 59 % after its smooth time
    // The bounds are wide around 0.59 because the motion advances in whole frames. They still
    // reject a jump to the target and a glide that has hardly begun.
    EXPECT_LT(done, 0.8f);
}

TEST_F(GarageTest, AStoredCarOutsideTheListShowsTheFirstCarAndLeavesTheValue) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("SelectedCar", 99); });
    open();
    EXPECT_TRUE(object("Nomad").isShown());
    EXPECT_EQ(carousel().currentCar, 0);
    // Showing the first car instead must not overwrite the stored 99, and entering the garage view
    // must not bring that index back.
    EXPECT_EQ(store().getInt("SelectedCar"), 99);
    EXPECT_TRUE(logged("car index 99 is not in the car list"));
    press("Button_Garage");
    frames(1);
    EXPECT_EQ(carousel().currentCar, 0);
}

// car is the index of a package car and so the number of right-arrow presses from the first car.
// The car after it must be one bought with money, since the test steps one further.
struct PackageColourCase {
    int car;
    tv::Color colour;
};
class PackageLine : public GarageTest, public ::testing::WithParamInterface<PackageColourCase> {};

TEST_P(PackageLine, TakesTheColourOfThePackagesAndAMoneyCarLeavesIt) {
    open();
    press("Button_Garage");
    for (int i = 0; i < GetParam().car; ++i) press("Button_ArrowRight");
    tv::Text& line = component<tv::Text>("Text_NeededPackage");
    EXPECT_EQ(line.color, GetParam().colour);
    press("Button_ArrowRight");   // the next car is bought with money
    // The money car doesn't set the colour of the line, so it still has the one from the package
    // car before it.
    EXPECT_EQ(line.color, GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Colours, PackageLine,
                         ::testing::Values(PackageColourCase{3, {1, 0, 0, 1}}, PackageColourCase{6, {0, 1, 0, 1}},
                                           PackageColourCase{9, {0, 1, 1, 1}}));

TEST_F(GarageTest, APackageCarWithNothingToCollectIsUnlockedWithoutPackages) {
    open();
    press("Button_Garage");
    for (int i = 0; i < 3; ++i) press("Button_ArrowRight");
    frames(1);
    // Changed once the car is on show, on the info the ownership controller is using. With 0
    // needed, a profile holding no packages already has enough, and buying stores the car as
    // owned.
    ownership().carInfoScript->packageQuantity = 0;
    press("Button_Buy");
    EXPECT_EQ(store().getInt("Car3"), 1);
}

// The string handed to changeLanguage, the code it must store, and the caption the drive button
// must then show.
struct LanguageCase {
    const char* argument;
    const char* code;
    const char* drive;
};
class LanguageButtons : public GarageTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageButtons, CompareTheirStringExactly) {
    open();
    auto& catalogue = component<languageSystem>("LanguageSystem");
    // Starts from German, so the rows expecting English prove that an unmatched string switches to
    // English instead of leaving the language alone.
    catalogue.SetGerman();
    catalogue.changeLanguage(GetParam().argument);
    EXPECT_EQ(store().getString("Language"), GetParam().code);
    EXPECT_EQ(component<tv::Text>("Button_Drive_Text").text, GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(Strings, LanguageButtons,
                         ::testing::Values(LanguageCase{"Turkish", "TR", "BAŞLA"}, LanguageCase{"German", "ALM", "FAHRT"},
                                           LanguageCase{"turkish", "ENG", "DRIVE"}, LanguageCase{"GERMAN", "ENG", "DRIVE"},
                                           LanguageCase{"", "ENG", "DRIVE"}, LanguageCase{"English", "ENG", "DRIVE"}));

TEST_F(GarageTest, TheCollectCaptionsFollowTheLanguageOnlyWhileTheCalendarIsShown) {
    keepCalendar();   // a fresh profile: the calendar is open
    open();
    auto& catalogue = component<languageSystem>("LanguageSystem");
    ASSERT_TRUE(object("Panel_DailyReward").isShown());
    catalogue.SetTurkish();
    EXPECT_EQ(component<tv::Text>("Text_DayButton1").text, "ÖDÜLÜ AL");
    EXPECT_EQ(component<tv::Text>("Text_DayButton7").text, "ÖDÜLÜ AL");
    press("Button_CloseDailyReward");
    catalogue.SetGerman();
    // With the calendar closed the collect caption keeps its Turkish text, while the day names
    // change to German all the same.
    EXPECT_EQ(component<tv::Text>("Text_DayButton1").text, "ÖDÜLÜ AL");
    EXPECT_EQ(component<tv::Text>("Text_DayName1").text, "Erster Tag");
}

} // namespace
