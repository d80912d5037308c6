// Start-up: the loading scene's language and caption, the move to the garage, the profile's
// first run and migration, the music that lives on, and analytics switched on.
#include <fstream>

#include "engine/window_profile.h"
#include "engine/world.h"

#include "startup/startup.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "startup/session_fixture.h"

namespace {

// One start: what the system and the profile say about the language, and what must be stored and
// shown as a result.
struct LanguageCase {
    const char* systemLanguage;
    const char* stored;     // nullptr: no "Language" key
    const char* expectedCode;
    const char* expectedCaption;
    const char* expectedUpright;   // the sentence the window is handed for an upright screen
};

class LoadingLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LoadingLanguage, PicksTheCodeOfAFreshProfileAndCaptionsTheLoadingText) {
    const LanguageCase& c = GetParam();
    // Declared before the session, so the folder object is destroyed after the session that uses
    // it.
    TempProfile profile;
    // The key has to be in the profile before the session starts, because the language is settled
    // during the start itself; with nullptr the profile stays fresh.
    if (c.stored) profile.prepare([&](tv::SqliteStore& s) { s.setString("Language", c.stored); });
    auto session = startSession(testOptions(profile.dir, c.systemLanguage));
    ASSERT_TRUE(session);
    // No frame has run yet, so everything checked from here on must be in place as soon as
    // startSession returns.
    EXPECT_EQ(session->engine().sceneName(), "Loading");
    // A code that was already stored must come back unchanged, even one without a caption of its
    // own, such as FR.
    EXPECT_EQ(session->store().getString("Language"), c.expectedCode);
    tv::Object* caption = session->engine().findAnyByName("Text_Loading");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getComponent<tv::Text>()->text, c.expectedCaption);
    const tv::WindowProfile* settings = session->engine().world().windowSettings;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->turnYourPhoneSentence(), c.expectedUpright);
}

// The system language counts only while nothing is stored: Turkish with ALM stored gives the
// German texts. A system language without a translation stores ENG, whereas a stored FR is kept
// and merely shown with the English texts.
INSTANTIATE_TEST_SUITE_P(Cases, LoadingLanguage,
                         ::testing::Values(LanguageCase{"Turkish", nullptr, "TR", "Yükleniyor...", "Oynamak için telefonunu yan çevir."},
                                           LanguageCase{"German", nullptr, "ALM", "Laden...", "Dreh dein Handy quer, um zu spielen."},
                                           LanguageCase{"French", nullptr, "ENG", "Loading...", "Turn your phone sideways to play."},
                                           LanguageCase{"Turkish", "ALM", "ALM", "Laden...", "Dreh dein Handy quer, um zu spielen."},
                                           LanguageCase{"English", "FR", "FR", "Loading...", "Turn your phone sideways to play."}),
                         [](const auto& info) {
                             // Both parts are needed for unique test names: Turkish occurs twice,
                             // as Turkish_none and Turkish_ALM.
                             return std::string(info.param.systemLanguage) + "_" + (info.param.stored ? info.param.stored : "none");
                         });

TEST(Startup, TheGarageLoadsAfterPointFifteenSecondsAndSetsUpAFreshProfile) {
    TempProfile profile;
    {
        // The inner block closes this session before the second one opens the same profile folder,
        // so the later checks read what was really saved.
        auto session = startSession(testOptions(profile.dir, "Turkish"));
        ASSERT_TRUE(session);
        tv::Engine& e = session->engine();
        // A frame lasts 1/30 s here, so the 0.15 s delay falls between the fourth and the fifth
        // frame.
        for (int i = 0; i < 4; ++i) e.runFrame(); // 0.133 s
        EXPECT_EQ(e.sceneName(), "Loading");
        e.runFrame();                             // 0.167 s
        EXPECT_EQ(e.sceneName(), "Garage");
        tv::SqliteStore& s = session->store();
        EXPECT_EQ(s.getInt("FirstPlay"), 1);
        EXPECT_EQ(s.getInt("Car0"), 1);
        EXPECT_EQ(s.getInt("Money"), 1000);
        EXPECT_EQ(s.getInt("ChangedCars"), 1);       // a new profile has nothing to migrate
        // A first run leaves the selection unset instead of storing 0, which getInt alone could
        // not show.
        EXPECT_FALSE(s.hasKey("SelectedCar"));
        EXPECT_EQ(s.getString("Language"), "TR");     // the garage keeps what the loading scene chose
        // bought and driven in this first session
        s.setInt("Car4", 1);
        s.setInt("SelectedCar", 4);
    }
    // The next start keeps the purchase where it was made.
    auto again = startSession(testOptions(profile.dir));
    ASSERT_TRUE(again);
    // Six frames make 0.2 s, enough to get past the loading scene and let the garage run its
    // profile steps again.
    for (int i = 0; i < 6; ++i) again->engine().runFrame();
    EXPECT_EQ(again->store().getInt("ChangedCars"), 1);
    EXPECT_EQ(again->store().getInt("Money"), 1000);
    EXPECT_EQ(again->store().getInt("Car4"), 1);
    // Car4 at 1 is just what the migration would move to Car5. It stays because the first session
    // already stored ChangedCars as 1.
    EXPECT_FALSE(again->store().hasKey("Car5"));
    EXPECT_EQ(again->store().getInt("SelectedCar"), 4);
}

// The two scenes read the same stored number by different rules, so a case gives the expected
// pause for each of them.
struct MusicCase {
    int stored;
    bool pausedInLoading;   // the loading scene pauses only for exactly 1
    bool pausedInGarage;    // the garage's music toggle is on for anything but 0
};
class MusicAtStart : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicAtStart, OneMusicObjectLivesOnAndKeepsThePauseTheLoadingSceneMade) {
    TempProfile profile;
    profile.prepare([&](tv::SqliteStore& s) { s.setInt("Music", GetParam().stored); });
    auto session = startSession(testOptions(profile.dir));
    ASSERT_TRUE(session);
    tv::Engine& e = session->engine();
    // Held as a Ref so that it can be tested again after the scene change: it turns false if the
    // object has been destroyed.
    tv::Ref<tv::Object> musicObject = tv::findWithTag("Music");
    ASSERT_TRUE(musicObject);
    // Kept to compare after the scene change; a restarted source would report another start time.
    double started = musicObject->getComponent<tv::AudioSource>()->startedAt();
    EXPECT_EQ(musicObject->getComponent<tv::AudioSource>()->isPaused(), GetParam().pausedInLoading);
    for (int i = 0; i < 6; ++i) e.runFrame();
    ASSERT_EQ(e.sceneName(), "Garage");
    ASSERT_TRUE(musicObject) << "the music object must survive the scene load";
    // The surviving object must also be the only one: a second one from the garage would play over
    // it.
    EXPECT_EQ(tv::findAllWithTag("Music").size(), 1u);
    auto* source = musicObject->getComponent<tv::AudioSource>();
    EXPECT_EQ(source->isPaused(), GetParam().pausedInGarage);
    EXPECT_EQ(source->startedAt(), started) << "the music must not restart";
}

// The value 2 separates the two rules: the loading scene lets the music play because 2 is not 1,
// then the garage pauses it because 2 is not 0. With 1 both pause it, with 0 neither does.
INSTANTIATE_TEST_SUITE_P(Cases, MusicAtStart,
                         ::testing::Values(MusicCase{1, true, true}, MusicCase{2, false, true}, MusicCase{0, false, false}),
                         [](const auto& info) { return "Music" + std::to_string(info.param.stored); });

TEST(Startup, AnalyticsIsSwitchedOnBeforeTheFirstFrame) {
    TempProfile profile;
    auto session = startSession(testOptions(profile.dir));
    ASSERT_TRUE(session);
    session->engine().runFrame();
    // Read while the session is still open, so the entry must have reached the file by the end of
    // the first frame and not just at shutdown.
    std::ifstream log(profile.dir / "analytics.jsonl");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    // The quotes are part of the search, so a longer word containing "enabled" does not match.
    EXPECT_NE(text.find("\"enabled\""), std::string::npos) << text;
}

} // namespace

namespace {

TEST(Startup, ACopyOfTheMusicObjectInALaterSceneRemovesItself) {
    TempProfile profile;
    auto session = startSession(testOptions(profile.dir));
    ASSERT_TRUE(session);
    tv::Engine& e = session->engine();
    tv::Ref<tv::Object> original = tv::findWithTag("Music");
    // The builder runs when the scene loads, by which time the original from the loading scene
    // already carries the tag.
    e.registerScene("WithCopy", [] {
        tv::Object& copy = tv::createObject("MusicCopy");
        copy.setTag("Music");
        // Set up to play at once, as a real second music object would be, so a copy that stayed
        // would be heard twice.
        copy.addComponent<tv::AudioSource>().playOnStart = true;
        copy.addComponent<music>();
    });
    tv::loadScene("WithCopy");
    e.runFrame();
    e.runFrame();
    // The count below would also be 1 if the original had gone and the copy had stayed, so both
    // objects are checked one by one first.
    EXPECT_TRUE(original);
    EXPECT_EQ(e.findAnyByName("MusicCopy"), nullptr);
    EXPECT_EQ(tv::findAllWithTag("Music").size(), 1u);
}

} // namespace
