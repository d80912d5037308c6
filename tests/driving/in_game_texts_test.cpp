// The in-game text catalogue: the stored language when created and before the first frame
// (English, stored as "ENG", for a missing or unknown code); the result captions only in
// "DriftArena".
#include "driving_fixture.h"
#include "localization/language_system_for_pause.h"
#include "platform/store.h"

namespace {

struct Catalogue {
    const char* scene;
    const char* stored;       // "Language" when the component is created
    const char* paused;       // gamePausedText after creation
    const char* score;        // scoreText after creation ("-" = left as the scene has it)
    const char* loading;
    const char* kept;         // "Language" after the first frame
};

class InGameTexts : public ::testing::TestWithParam<Catalogue> {};

// A catalogue created in a running scene: its creation step, then its step before the frame.
TEST_P(InGameTexts, StoredLanguageKept) {
    const Catalogue c = GetParam();
    DrivingSession d;
    d.load(c.scene);
    tv::Object& labels = tv::createObject("Labels");
    labels.setActive(false);
    tv::Text& paused = tv::createObject("Paused", &labels).addComponent<tv::Text>();
    tv::Text& score = tv::createObject("Score", &labels).addComponent<tv::Text>();
    tv::Text& loading = tv::createObject("Loading", &labels).addComponent<tv::Text>();
    score.text = "-";
    auto& catalogue = labels.addComponent<languageSystemForPause>();
    catalogue.gamePausedText = &paused;
    catalogue.scoreText = &score;
    catalogue.loadingText = &loading;
    tv::store().setString("Language", c.stored);
    labels.setActive(true);   // created now
    EXPECT_EQ(paused.text, c.paused);
    EXPECT_EQ(score.text, c.score);
    EXPECT_EQ(loading.text, c.loading);
    d.frames(1);
    EXPECT_EQ(paused.text, c.paused);
    EXPECT_EQ(loading.text, c.loading);
    EXPECT_EQ(score.text, c.score);
    EXPECT_EQ(tv::store().getString("Language"), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, InGameTexts,
    ::testing::Values(Catalogue{"DriftArena", "TR", "OYUN DURDU", "Skor :", "Yükleniyor...", "TR"},
                      Catalogue{"DriftArena", "ALM", "SPIEL PAUSIERT", "Ergebnis :", "Laden...", "ALM"},
                      Catalogue{"DriftArena", "", "GAME PAUSED", "Score :", "Loading...", "ENG"},
                      Catalogue{"DriftArena", "FR", "GAME PAUSED", "Score :", "Loading...", "ENG"},
                      Catalogue{"DriftArena1", "TR", "OYUN DURDU", "-", "Yükleniyor...", "TR"},
                      Catalogue{"City", "ALM", "SPIEL PAUSIERT", "-", "Laden...", "ALM"}));

} // namespace
