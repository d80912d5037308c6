// The cross-promotion panel against the local promotion server: the rhythm of garage starts,
// the check, link and image, the daily reward panel, and every broken answer.
#include <optional>

#include "ads/get_advertisement_system.h"
#include "ads_fixture.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "promo_server.h"
#include "store/sqlite_store.h"

namespace adtest {
namespace {

class PromotionTest : public AdsSceneTest {
protected:
    /// The next garage start checks (the stored count is 7).
    void dueForACheck() {
        // The start adds one before it decides, so 7 becomes 8, the lowest count that leads to a
        // check.
        profile_.prepare([](tv::SqliteStore& s) { s.setInt("AdvertisementadvertisementCounter", 7); });
    }
    // Needs a started garage: the component is looked up at each call, because a restart or scene
    // change builds a new one.
    getAdvertisementSystem& promotion() { return *component<getAdvertisementSystem>("AdvertisementSystem"); }
};

// Follows one profile through a whole cycle: an absent count becomes 7, the next start makes it 8
// and checks, the arrived image sets it to 0, and eight more starts lead to the next check. The
// server outlives the restarts, so its request counts add up over all sessions.
TEST_F(PromotionTest, FreshProfileRhythm) {
    PromoServer server;
    start(server.overrides());
    settle();
    run("expect store AdvertisementadvertisementCounter == 7\nexpect hidden Panel_Promotion");
    EXPECT_EQ(countOf(server.requests(), "/check"), 0);

    restart();   // the second garage start checks, and the image arrives
    // The last frame of a settle may itself start requests, as when an answer leads to the next
    // download; the second settle waits for those.
    settle();
    settle();
    run("expect shown Panel_Promotion\nexpect store AdvertisementadvertisementCounter == 0");
    EXPECT_EQ(countOf(server.requests(), "/check"), 1);
    EXPECT_EQ(countOf(server.requests(), "/link"), 1);
    EXPECT_EQ(countOf(server.requests(), "/image"), 1);
    auto* rect = component<tv::RectLayout>("Button_Promotion");
    EXPECT_EQ(rect->width, 512.0f);
    EXPECT_EQ(rect->height, 256.0f);
    auto* raw = component<tv::RawImage>("Button_Promotion");
    ASSERT_TRUE(raw->texture);
    EXPECT_EQ(raw->texture->width, 512);
    EXPECT_EQ(promotion().advURL, "https://promo.torvaline.example/game");
    run("click Button_Promotion\nclick Button_ClosePromotion\nframes 1\nexpect hidden Panel_Promotion");
    // Must come before the next restart, because the log searched belongs to the current session
    // only.
    EXPECT_TRUE(logged("open address: https://promo.torvaline.example/game"));

    for (int visit = 1; visit <= 7; ++visit) {   // seven starts without a request
        restart();
        settle();
        run("expect store AdvertisementadvertisementCounter == " + std::to_string(visit));
    }
    EXPECT_EQ(countOf(server.requests(), "/check"), 1);
    restart();   // the eighth checks again
    settle();
    EXPECT_EQ(countOf(server.requests(), "/check"), 2);
}

/// The count stored before a garage start, the one stored by it, and whether it checks.
struct CountCase {
    const char* name;
    // An absent key is not the same as zero: absent gives 7 after the first start, zero gives 1.
    std::optional<int> before;   // nullopt: the key is absent
    int after;
    bool checks;
};

// Joins the promotion helpers with the table of cases; each case runs on its own fixture and so on
// its own profile.
class CountTest : public PromotionTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, EachGarageStartCountsAndOnlyCountsAboveSevenCheck) {
    const CountCase& c = GetParam();
    // Without a value nothing is written, which keeps the key absent.
    if (c.before) profile_.prepare([&](tv::SqliteStore& s) { s.setInt("AdvertisementadvertisementCounter", *c.before); });
    PromoAnswers off;
    // With "Show" the arriving image would set the count to 0 and hide what the start had stored.
    off.check = "Hide";   // a check leaves the count as this start stored it
    PromoServer server(off);
    start(server.overrides());
    settle();
    // The component's field and the stored value must agree; a difference would mean that the new
    // count was not saved.
    EXPECT_EQ(promotion().advertisementCounter, c.after);
    EXPECT_EQ(store().getInt("AdvertisementadvertisementCounter"), c.after);
    EXPECT_EQ(countOf(server.requests(), "/check"), c.checks ? 1 : 0);
}

// The cases sit on both sides of the limit: 6 gives 7 and no check, 7 gives 8 and a check. At the
// top of the range the count stays put instead of wrapping to a negative number, so it remains
// above seven and checks.
INSTANTIATE_TEST_SUITE_P(Counts, CountTest,
                         ::testing::Values(CountCase{"absent", std::nullopt, 7, false},
                                           CountCase{"zero", 0, 1, false},
                                           CountCase{"six", 6, 7, false},
                                           CountCase{"seven", 7, 8, true},
                                           CountCase{"negative", -5, -4, false},
                                           // the count stops at the top of 32 bits
                                           CountCase{"int_max", 2147483647, 2147483647, true}),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// The count falls to 0 when the image arrives, not when the panel appears. Ten frames behind the
// daily reward leave the panel hidden; closing the reward shows it one frame later.
TEST_F(PromotionTest, ArrivedImageWaitsForTheDailyRewardPanel) {
    PromoServer server;
    dueForACheck();
    // The garage reads this while it is being built, so it has to be set before the start;
    // TearDown puts it back for the next test.
    dailyRewardOpenAtStart = true;
    start(server.overrides());
    settle();
    settle();
    run("frames 10\nexpect hidden Panel_Promotion\nexpect store AdvertisementadvertisementCounter == 0\n"
        "click Button_CloseDailyReward\nframes 1\nexpect shown Panel_Promotion");
}

// The count is cleared only once the image request has ended. Leaving earlier keeps 8, so the
// return to the garage makes 9 and checks again.
TEST_F(PromotionTest, LeavingBeforeTheImageKeepsTheCount) {
    PromoServer server({}, {"image=silence"});
    dueForACheck();
    start(server.overrides());
    // settle would wait for the unanswered image request to end; watching the server's log lets
    // the test leave while it is still running.
    runUntil([&] { return countOf(server.requests(), "/image") == 1; });
    run("expect store AdvertisementadvertisementCounter == 8\n"
        "click Button_Drive\nframes 1\nclick Button_ReturnMenu\nframes 1\n"
        "expect store AdvertisementadvertisementCounter == 9");
    // The request reaches the server in real time, so the second check is waited for rather than
    // expected at once.
    runUntil([&] { return countOf(server.requests(), "/check") == 2; });
}

// The panel depends on the image, not on the link, so it can be pressed while the link is still
// outstanding. The press then only writes a log line.
TEST_F(PromotionTest, PressBeforeTheLinkArrivesOpensNothing) {
    PromoServer server({}, {"link=silence"});
    dueForACheck();
    start(server.overrides());
    runUntil([&] { return object("Panel_Promotion")->isShown(); });
    run("expect shown Panel_Promotion\nclick Button_Promotion");
    EXPECT_EQ(loggedCount("promotion: no link has arrived yet; nothing is opened"), 1);
    EXPECT_FALSE(logged("open address:"));
}

/// A broken answer, what the panel and the count do, and the line the log gets.
struct Broken {
    const char* failure;
    bool panelShown;
    // Stays at 8 when the check fails, so the next start tries again; 0 once the image request has
    // ended, even if it brought no usable picture.
    int countAfter;
    const char* logLine;
    // Set for the link cases, whose log line is written only when the button is pressed.
    bool pressPromotion = false;
};

class BrokenAnswerTest : public PromotionTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenAnswerTest, GameGoesOnUnharmed) {
    const Broken& b = GetParam();
    PromoServer server({}, {b.failure});
    dueForACheck();
    std::vector<std::string> o = server.overrides();
    // Ends the silent cases after a second, so that settle does not have to wait out a longer
    // limit.
    o.push_back("net.timeoutSeconds=1");
    // A limit of 64 KiB for the cases with a huge answer.
    o.push_back("net.maxBodyBytes=65536");
    start(o);
    settle();
    settle();
    run(std::string(b.panelShown ? "expect shown" : "expect hidden") + " Panel_Promotion\n" +
        "expect store AdvertisementadvertisementCounter == " + std::to_string(b.countAfter));
    if (b.pressPromotion) run("click Button_Promotion");
    // Exactly one line: a repeat would mean that the same failure was handled more than once.
    EXPECT_EQ(loggedCount(b.logLine), 1) << b.failure;
    EXPECT_FALSE(logged("open address:"));
    // The garage runs on.
    run("frames 30\nexpect scene Garage\nclick Button_Drive\nframes 1\nexpect scene DriftArena");
}

// A failed check stops everything before the image, a failed image keeps the panel hidden, and a
// failed link matters only at the press. The last case differs from the other link cases: a link
// did arrive, but the app refuses it because of its line break.
INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswerTest,
    ::testing::Values(
        Broken{"check=silence", false, 8, "promotion: the check request failed; no promotion"},
        Broken{"check=error", false, 8, "promotion: the check request failed; no promotion"},
        Broken{"check=huge", false, 8, "promotion: the check request failed; no promotion"},
        Broken{"check=wrong-case", false, 8, "promotion: the check answered \"show\", not \"Show\"; no promotion"},
        Broken{"check=line-break", false, 8, "promotion: the check answered \"Show\\n\", not \"Show\"; no promotion"},
        Broken{"image=not-image", false, 0, "promotion: the image answer is not a picture; the panel stays hidden"},
        Broken{"image=error", false, 0, "promotion: the image answer is not a picture; the panel stays hidden"},
        Broken{"image=huge", false, 0, "promotion: the image answer is not a picture; the panel stays hidden"},
        Broken{"image=silence", false, 0, "promotion: the image answer is not a picture; the panel stays hidden"},
        Broken{"link=error", true, 0, "promotion: no link has arrived yet; nothing is opened", true},
        Broken{"link=huge", true, 0, "promotion: no link has arrived yet; nothing is opened", true},
        Broken{"link=line-break", true, 0, "app: refused to open \"https://promo.torvaline.example/game\\n\"", true}),
    [](const ::testing::TestParamInfo<Broken>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // "check=wrong-case" becomes "check_wrong_case". The cast matters because isalnum is
        // undefined for negative char values.
        std::string name = info.param.failure;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
} // namespace adtest
