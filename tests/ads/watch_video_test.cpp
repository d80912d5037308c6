// The watch-video offer: the probe and the button rule, the timer across scenes and quits, the
// running reward total, the interstitial a drift run makes due, and the caption.
#include "ads/tessel_ads_timer.h"
#include "ads_fixture.h"
#include "platform/ui.h"
#include "promo_server.h"
#include "store/sqlite_store.h"

namespace adtest {
namespace {

using WatchVideoTest = AdsSceneTest;

// The button depends on the probe's answer, so right after the start it must be held and its
// animation still. settle() lets the local server answer. The final count shows that one probe to
// "/" is enough to free the button.
TEST_F(WatchVideoTest, ButtonWaitsForTheProbeThenPulses) {
    PromoServer server;
    start(server.overrides());
    run("expect not-interactable Button_WatchVideo");
    EXPECT_FALSE(component<tv::Animation>("Button_WatchVideo")->isPlaying());
    settle();
    run("expect interactable Button_WatchVideo");
    EXPECT_TRUE(component<tv::Animation>("Button_WatchVideo")->isPlaying());
    EXPECT_EQ(countOf(server.requests(), "/"), 1);
}

// The timer reads 31, already past the 30 the button rule asks for, so it is the missing
// connection alone that keeps the button held. Forty seconds offline must not move the timer, and
// after the restart the store must have no TesselAdsTimer key at all.
TEST_F(WatchVideoTest, OfflineTheButtonStaysHeldAndNothingIsStored) {
    start({"net.timeoutSeconds=1"});   // the probe goes to a closed loopback port
    settle();
    run("wait 40\nexpect not-interactable Button_WatchVideo");
    EXPECT_FALSE(tesselAdsTimer::instance->internet);
    EXPECT_FLOAT_EQ(tesselAdsTimer::instance->timer, 31.0f);
    restart();
    run("expect store TesselAdsTimer absent");
}

// A timer value put in the store before the start, and whether the button can be pressed as soon
// as the probe has answered.
struct StoredTimerCase {
    float stored;
    bool pressableAfterProbe;
};

class StoredTimerTest : public AdsSceneTest, public ::testing::WithParamInterface<StoredTimerCase> {};

// The stored value has to be in the profile before start(), because the timer takes it up from
// there. Both kinds of case end with a button that can be pressed; they differ in whether the
// three seconds of waiting change the timer.
TEST_P(StoredTimerTest, ButtonRuleAndGarageCounting) {
    const StoredTimerCase& c = GetParam();
    profile_.prepare([&](tv::SqliteStore& s) { s.setFloat("TesselAdsTimer", c.stored); });
    PromoServer server;
    start(server.overrides());
    settle();
    run(c.pressableAfterProbe ? "expect interactable Button_WatchVideo" : "expect not-interactable Button_WatchVideo");
    // Read after the probe rather than taken from the case, since a stored 30 has already counted
    // one frame by now and is no longer exactly 30.
    float afterProbe = tesselAdsTimer::instance->timer;
    run("wait 3\nexpect interactable Button_WatchVideo");
    // From 28, three seconds of free counting would give 31. The bound of 0.04 around 30 shows
    // that counting stops at the first frames past 30.
    if (c.pressableAfterProbe) EXPECT_EQ(tesselAdsTimer::instance->timer, afterProbe);   // the garage holds it
    else EXPECT_NEAR(tesselAdsTimer::instance->timer, 30.0f, 0.04f);   // counted just past 30, then stopped
}

INSTANTIATE_TEST_SUITE_P(Timers, StoredTimerTest,
                         ::testing::Values(StoredTimerCase{30.0f, true},    // counts one frame once online
                                           StoredTimerCase{301.0f, true},   // a new reward day's value
                                           StoredTimerCase{28.0f, false})); // counts past 30 first

// Exactly 30 is enough for the button. The value is set by hand after the probe, because a stored
// 30 would have moved on by a frame, and the rule is then applied directly so that the button
// follows the new value.
TEST_F(WatchVideoTest, ThirtyOnlineIsReadyAndTheGarageDoesNotCountIt) {
    PromoServer server;
    start(server.overrides());
    settle();
    tesselAdsTimer::instance->timer = 30.0f;
    tesselAdsTimer::instance->applyButtonRule();
    run("expect interactable Button_WatchVideo\nwait 3");
    EXPECT_EQ(tesselAdsTimer::instance->timer, 30.0f);
    run("click Button_Drive\nframes 2\nwait 1");
    EXPECT_GT(tesselAdsTimer::instance->timer, 30.0f);   // a driving scene counts on
}

// Ten stored seconds leave about twenty to count, and the drive lasts 25. The timer must therefore
// survive two scene changes, pass 30 on the way and stop there: free counting would have given
// about 35.
TEST_F(WatchVideoTest, TimerCountsOnInADrivingSceneAndIsStoredAtQuit) {
    profile_.prepare([](tv::SqliteStore& s) { s.setFloat("TesselAdsTimer", 10.0f); });
    PromoServer server;
    start(server.overrides());
    settle();
    run("expect not-interactable Button_WatchVideo\n"
        "click Button_Drive\nframes 1\nexpect scene DriftArena\n"
        "wait 25\n"
        "click Button_ReturnMenu\nframes 2\nexpect scene Garage\n"
        "expect interactable Button_WatchVideo");
    // The garage's new copy removed itself; the kept instance found the new scene's button.
    long timers = 0;
    // Each garage load brings a timer object of its own, so two roots of this name would mean that
    // two timers count and write the same stored key.
    for (auto& root : engine().roots()) timers += root->name() == "tesselAdsTimer";
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(tesselAdsTimer::instance->showVideoButton.get(), component<tv::Button>("Button_WatchVideo"));
    // Kept in a local before the restart, which replaces the running game. The stored number is
    // then compared with what the old run held when it quit.
    float counted = tesselAdsTimer::instance->timer;
    EXPECT_GT(counted, 30.0f);
    EXPECT_LT(counted, 30.04f);
    restart();
    EXPECT_FLOAT_EQ(store().getFloat("TesselAdsTimer", 0.0f), counted);
}

// Starting from 10 keeps the whole test below 30, so the stop past 30 cannot be mistaken for the
// pause. Ten paused seconds would otherwise bring the timer to about 20; the limit of 10.2 leaves
// room only for the few frames before the pause.
TEST_F(WatchVideoTest, PausedDrivingSceneHoldsTheTimer) {
    profile_.prepare([](tv::SqliteStore& s) { s.setFloat("TesselAdsTimer", 10.0f); });
    PromoServer server;
    start(server.overrides());
    settle();
    run("click Button_Drive\nframes 2\nclick Button_Pause\nwait 10");
    float paused = tesselAdsTimer::instance->timer;
    EXPECT_LT(paused, 10.2f);
    run("click Button_Resume\nwait 5");
    EXPECT_NEAR(tesselAdsTimer::instance->timer, paused + 5.0f, 0.05f);
}

// The payment grows by 10000 with each video: 10000, then 20000, then 30000, which makes 10000,
// 30000 and 60000 in the store. Loading the garage again resets the running total but not the
// money, so the next video adds just 10000 and gives 70000.
TEST_F(WatchVideoTest, RewardsPayTheRunningTotalUntilTheGarageReloads) {
    PromoServer server;
    start(server.overrides());
    settle();
    run("wait 2.2");   // the first video has loaded
    // One full viewing. The advert counts down from 5, so 5.2 seconds pass its end before it is
    // closed, and the last 2.2 seconds let the next video load so that the step can be repeated at
    // once.
    const char* watch =
        "click Button_WatchVideo\nframes 1\nexpect shown Panel_Ad\nexpect text Text_Ad == \"5\"\n"
        "wait 5.2\nclick Button_CloseAd\nframes 1\nexpect hidden Panel_Ad\nwait 2.2\n";
    run(watch);
    // ödüllü back at 0 shows that the reward was taken up; left at 1 it would be paid again.
    run("expect store Money == 10000\nexpect store ödüllü == 0");
    run(watch);
    run("expect store Money == 30000");
    run(watch);
    run("expect store Money == 60000");
    EXPECT_GE(loggedCount("Rewarding player...rewarded count"), 3);
    EXPECT_TRUE(logged("Event: onRewarded"));
    run("click Button_Drive\nframes 1\nclick Button_ReturnMenu\nframes 1\nwait 2.2");
    run(watch);
    run("expect store Money == 70000");
}

// Setting ödüllü to 1 in the store asks for a credit without playing a video, so no server is
// needed. The second credit starts from the top value itself and must leave it unchanged.
TEST_F(WatchVideoTest, CreditStopsAtTheTopOfTheMoneyLikeEveryStoredNumber) {
    start();
    // 2147480000 + 10000 does not fit 32 bits: the money stops at the top, and the game goes on.
    run("set store Money 2147480000\nset store ödüllü 1\nframes 1\n"
        "expect store Money == 2147483647\nexpect store ödüllü == 0\n"
        "set store ödüllü 1\nframes 1\nexpect store Money == 2147483647\nexpect scene Garage");
}

// After 2.5 of the five seconds the caption shows 3, so the video is still running when it is
// closed. The ten seconds that follow would reveal a late reward, and "absent" is stricter than 0:
// neither key may have been written.
TEST_F(WatchVideoTest, VideoClosedBeforeItsEndPaysNothing) {
    PromoServer server;
    start(server.overrides());
    settle();
    run("wait 2.2\nclick Button_WatchVideo\nwait 2.5\nexpect text Text_Ad == \"3\"\n"
        "click Button_CloseAd\nframes 1\nexpect hidden Panel_Ad\nwait 10\n"
        "expect store Money absent\nexpect store ödüllü absent");
    EXPECT_FALSE(tv::adService().isRewardedVideoReady());   // the next video waits for the next start
}

// A load time of 100 seconds separates the two conditions: the probe and the timer free the
// button, while no video is ready behind it. The press must then open no panel.
TEST_F(WatchVideoTest, PressWithoutAReadyVideoDoesNothing) {
    PromoServer server;
    std::vector<std::string> o = server.overrides();
    o.push_back("ads.loadSeconds=100");
    start(o);
    settle();
    run("expect interactable Button_WatchVideo\nclick Button_WatchVideo\nframes 1\nexpect hidden Panel_Ad");
}

// A stored block of 1 marks an interstitial as due, and showing it sets block back to 0. Five
// seconds in the arena are more than the advert needs to load, so only the scene can be holding it
// back. Its caption is empty, as it has no countdown, and the last wait checks that one mark shows
// one advert.
TEST_F(WatchVideoTest, DueInterstitialWaitsForTheGarage) {
    start();
    run("wait 2.2\nexpect hidden Panel_Ad\n"   // loaded, but none is due
        "click Button_Drive\nframes 1\nset store block 1\nwait 5\n"
        "expect hidden Panel_Ad\nexpect store block == 1\n"   // a drift arena shows no adverts
        "click Button_ReturnMenu\nframes 3\n"
        "expect shown Panel_Ad\nexpect store block == 0\nexpect text Text_Ad == \"\"\n"
        "click Button_CloseAd\nframes 1\nexpect hidden Panel_Ad\nwait 5\nexpect hidden Panel_Ad");
}

// The two waits, 1.9 and then 0.3 seconds, close in on the moment of loading: the advert is due
// from the start but cannot appear before about two seconds.
TEST_F(WatchVideoTest, DueInterstitialShowsOnceOneHasLoaded) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("block", 1); });
    start();
    run("wait 1.9\nexpect hidden Panel_Ad\nexpect store block == 1\nwait 0.3\nexpect shown Panel_Ad\nexpect store block == 0");
}

// With no advert to be had, block must keep its 1; clearing it without showing anything would lose
// the interstitial.
TEST_F(WatchVideoTest, WithoutFillTheInterstitialStaysDue) {
    profile_.prepare([](tv::SqliteStore& s) { s.setInt("block", 1); });
    start({"ads.fill=false"});
    run("wait 10\nexpect hidden Panel_Ad\nexpect store block == 1");
}

struct CaptionCase {
    const char* language;
    const char* caption;
};

class CaptionTest : public AdsSceneTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, WatchVideoCaptionFollowsTheStoredLanguage) {
    profile_.prepare([&](tv::SqliteStore& s) { s.setString("Language", GetParam().language); });
    start();
    EXPECT_EQ(component<tv::Text>("Text_WatchVideo")->text, GetParam().caption);
}

// The stored code is matched exactly: "tr" in small letters and an empty text both get the English
// caption. The blanks around the line breaks are part of the expected text.
INSTANTIATE_TEST_SUITE_P(Languages, CaptionTest,
                         ::testing::Values(CaptionCase{"TR", "5,000 PARA KAZANMAK \n İÇİN VİDEO İZLE!"},
                                           CaptionCase{"ALM", "5000 UHR VIDEOS \n GELD VERDIENEN"},
                                           CaptionCase{"ENG", "WATCH A VIDEO AND \n GET 5,000 MONEY!"},
                                           CaptionCase{"tr", "WATCH A VIDEO AND \n GET 5,000 MONEY!"},
                                           CaptionCase{"", "WATCH A VIDEO AND \n GET 5,000 MONEY!"}));

} // namespace
} // namespace adtest
