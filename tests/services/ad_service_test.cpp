// The local ad service: loading on its own clock, the overlay, and the rewarded-video events
// delivered in the frame loop's delivery slice, never inside the call that caused them.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/game_world.h"
#include "services/local_ad_service.h"

namespace tv {
namespace {

// Tests the ad service on hand-fed time: tick moves loading and playback on, while the events this
// causes wait in a queue until drain hands them to the subscribed handlers. The fixture keeps what
// its handler received, and events() drains before it reads, so calling it is itself a delivery
// slice. A rewarded video goes through initialize, request, tick, show, tick and closeOverlay, in
// that order. The last test runs the same flow through the free functions that reach a GameWorld's
// service.
struct Received {
    std::string event, message;
};

/// A fresh service with a handler that records every event it receives.
class AdServiceTest : public ::testing::Test {
protected:
    // The tick amounts in the tests follow from these settings: 2 seconds to load and 5 seconds of
    // video, unless a test sets its own.
    void SetUp() override {
        service_.setSettings({.fill = true, .loadSeconds = 2.0, .videoSeconds = 5.0});
        service_.subscribeRewardedEvents([this](const std::string& event, const std::string& message) {
            received_.push_back({event, message});
        });
    }
    // Returns the whole history, since received_ is never cleared: a later call repeats the
    // earlier events before the new ones. A test that must see what is still queued reads
    // received_ or queuedEvents() instead.
    std::vector<std::string> events() {
        service_.drain();
        std::vector<std::string> out;
        for (auto& r : received_) out.push_back(r.event + "(" + r.message + ")");
        return out;
    }
    // Ticks exactly the fixture's load time and does not drain, so onAdLoaded is still queued on
    // return. A failed ASSERT here leaves this helper only; the calling test goes on.
    void loadRewardedVideo() {
        service_.initialize("app", {});
        service_.requestRewardedVideo("video-unit");
        service_.tick(2.0);
        ASSERT_TRUE(service_.isRewardedVideoReady());
    }

    LocalAdService service_;
    std::vector<Received> received_;
};

TEST_F(AdServiceTest, AdsAreReadyAfterTheLoadTime) {
    service_.initialize("app", {});
    service_.requestRewardedVideo("video-unit");
    service_.requestInterstitial("interstitial-unit");
    service_.tick(1.0);
    // 1.0 + 0.9 = 1.9 seconds, just short of the 2.0 needed; the next 0.1 completes both loads.
    service_.tick(0.9);
    EXPECT_FALSE(service_.isRewardedVideoReady());
    EXPECT_FALSE(service_.isInterstitialReady());
    service_.tick(0.1);
    EXPECT_TRUE(service_.isRewardedVideoReady());
    EXPECT_TRUE(service_.isInterstitialReady());
    // Only the rewarded video reports its load; the interstitial becomes ready without an event.
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdLoaded(video-unit)"}));
}

TEST_F(AdServiceTest, RequestsBeforeInitialisingAreIgnored) {
    service_.requestRewardedVideo("video-unit");
    service_.requestInterstitial("interstitial-unit");
    // Five times the load time, so an ad that was merely late would show up here.
    service_.tick(10.0);
    EXPECT_FALSE(service_.isRewardedVideoReady());
    EXPECT_FALSE(service_.isInterstitialReady());
    EXPECT_TRUE(events().empty());
}

TEST_F(AdServiceTest, WithoutFillNothingIsEverReady) {
    service_.setSettings({.fill = false, .loadSeconds = 1.0, .videoSeconds = 5.0});
    service_.initialize("app", {});
    service_.requestRewardedVideo("video-unit");
    service_.requestInterstitial("interstitial-unit");
    // 100 seconds against a load time of 1. The single event checked below shows that the failure
    // is reported once, not on each tick.
    for (int i = 0; i < 100; ++i) service_.tick(1.0);
    EXPECT_FALSE(service_.isRewardedVideoReady());
    EXPECT_FALSE(service_.isInterstitialReady());
    // Showing without a ready video opens no overlay and queues no onAdOpened.
    service_.showRewardedVideo();
    EXPECT_FALSE(service_.overlay().showing);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdFailedToLoad(no fill)"}));
}

TEST_F(AdServiceTest, AWatchedVideoRewardsInTheDeliverySlice) {
    loadRewardedVideo();
    service_.showRewardedVideo();
    // Showing uses up the loaded video; another needs a new request.
    EXPECT_FALSE(service_.isRewardedVideoReady());
    AdOverlayState shown = service_.overlay();
    EXPECT_TRUE(shown.showing);
    EXPECT_TRUE(shown.rewarded);
    EXPECT_DOUBLE_EQ(shown.secondsLeft, 5.0);

    // 4.9 of 5.0 seconds: no reward yet. events() empties the queue here, which leaves two
    // received events as the baseline for the check after the next tick.
    service_.tick(4.9);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdLoaded(video-unit)", "onAdOpened(video-unit)"}));
    service_.tick(0.2);
    // Reads received_ directly because events() would drain and deliver the reward, hiding whether
    // tick had called the handler itself.
    EXPECT_EQ(received_.size(), 2u) << "the reward reached a handler inside the service's tick";
    EXPECT_EQ(service_.queuedEvents(), 1u);
    // 4.9 + 0.2 = 5.1 seconds have passed, yet the time left stops at 0 and does not become -0.1.
    EXPECT_DOUBLE_EQ(service_.overlay().secondsLeft, 0.0);
    EXPECT_TRUE(service_.overlay().showing); // the player closes it
    service_.closeOverlay();
    EXPECT_FALSE(service_.overlay().showing);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdLoaded(video-unit)", "onAdOpened(video-unit)",
                                                  "onRewarded(1)", "onAdClosed(completed)"}));
}

TEST_F(AdServiceTest, ClosingTheVideoEarlyGivesNoReward) {
    loadRewardedVideo();
    service_.showRewardedVideo();
    service_.tick(4.0);
    service_.closeOverlay();
    // The video had 1 second left when it was closed. Ticking well past that shows that playback
    // does not run on to a reward behind a closed overlay.
    service_.tick(10.0);
    EXPECT_FALSE(service_.overlay().showing);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdLoaded(video-unit)", "onAdOpened(video-unit)",
                                                  "onAdClosed(skipped)"}));
}

TEST_F(AdServiceTest, InterstitialShowsUntilClosed) {
    service_.initialize("app", {});
    service_.requestInterstitial("interstitial-unit");
    service_.showInterstitial(); // not loaded yet: nothing
    EXPECT_FALSE(service_.overlay().showing);
    service_.tick(2.0);
    service_.showInterstitial();
    EXPECT_FALSE(service_.isInterstitialReady());
    AdOverlayState shown = service_.overlay();
    EXPECT_TRUE(shown.showing);
    EXPECT_FALSE(shown.rewarded);
    // Unlike the load, the end of an interstitial does not depend on time: it stays up until
    // closeOverlay.
    service_.tick(60.0);
    EXPECT_TRUE(service_.overlay().showing);
    service_.closeOverlay();
    EXPECT_FALSE(service_.overlay().showing);
    EXPECT_TRUE(events().empty()); // interstitials send no rewarded-video events
}

TEST_F(AdServiceTest, HandlersMayRequestTheNextVideoWhileEventsAreDelivered) {
    // Added beside the fixture's recorder, not in its place, so received_ still gets the events.
    service_.subscribeRewardedEvents([this](const std::string& event, const std::string&) {
        if (event == AdService::kRewardEvent) service_.requestRewardedVideo("video-unit");
    });
    for (int reward = 1; reward <= 3; ++reward) {
        // Only the first video is loaded by hand; the later rounds show the one the handler
        // requested during the previous round's drain.
        if (reward == 1) loadRewardedVideo();
        service_.showRewardedVideo();
        // Exactly the video's length, which queues the reward; the handler sees it only in the
        // drain that follows.
        service_.tick(5.0);
        service_.drain();        // the handler has asked for the next video
        service_.closeOverlay();
        service_.tick(2.0);
        EXPECT_TRUE(service_.isRewardedVideoReady()) << "after reward " << reward;
    }
    auto got = events();
    // The reward's message counts up with each reward, so the third round's text occurs once.
    EXPECT_EQ(std::count(got.begin(), got.end(), "onRewarded(3)"), 1);
    // One load by hand plus three requested by the handler, the last of which is never shown.
    EXPECT_EQ(std::count(got.begin(), got.end(), "onAdLoaded(video-unit)"), 4);
}

TEST_F(AdServiceTest, EventsCausedByAHandlerFollowInTheSameSlice) {
    // With no load time a request completes inside the call, so the handler below queues a new
    // event while drain is still delivering.
    service_.setSettings({.fill = true, .loadSeconds = 0.0, .videoSeconds = 1.0});
    int nested = 0;
    service_.subscribeRewardedEvents([this, &nested](const std::string& event, const std::string&) {
        if (event != AdService::kRewardEvent) return;
        service_.requestRewardedVideo("video-unit"); // loads at once: its event is queued
        service_.drain();                            // from a handler: returns at once
        // The recorder subscribed first and already has the reward: loaded, opened, rewarded make
        // 3. Had the nested drain delivered the new onAdLoaded, this would be 4.
        nested = static_cast<int>(received_.size());
    });
    service_.initialize("app", {});
    service_.requestRewardedVideo("video-unit");
    service_.showRewardedVideo();
    service_.tick(1.0);
    // The second onAdLoaded was queued during this very drain and still arrives in it. There is no
    // onAdClosed because the overlay is left open.
    EXPECT_EQ(events(), (std::vector<std::string>{"onAdLoaded(video-unit)", "onAdOpened(video-unit)",
                                                  "onRewarded(1)", "onAdLoaded(video-unit)"}));
    EXPECT_EQ(nested, 3); // the nested drain delivered nothing ahead of the handler's return
    EXPECT_EQ(service_.queuedEvents(), 0u);
}

TEST_F(AdServiceTest, EverySubscriptionReceivesEachEvent) {
    int second = 0;
    service_.subscribeRewardedEvents([&second](const std::string&, const std::string&) { ++second; });
    loadRewardedVideo();
    service_.showRewardedVideo();
    service_.tick(5.0);
    // Must come before the check of second: events() drains, and until then neither handler has
    // been called.
    EXPECT_EQ(events().size(), 3u);
    EXPECT_EQ(second, 3);
}

TEST(SharedAdServiceTest, ControlFunctionsReachTheWorldsService) {
    app::GameWorld world;
    // Set on the world's member but felt through adService(): the 0.5 second load below works only
    // if both are the same service.
    world.ads.setSettings({.fill = true, .loadSeconds = 0.5, .videoSeconds = 1.0});
    int rewards = 0;
    adService().subscribeRewardedEvents([&rewards](const std::string& event, const std::string&) {
        if (event == AdService::kRewardEvent) ++rewards;
    });
    adService().initialize("app", {});
    adService().requestRewardedVideo("video-unit");
    tickAdService(0.5);
    ASSERT_TRUE(adService().isRewardedVideoReady());
    adService().showRewardedVideo();
    EXPECT_TRUE(adOverlay().rewarded);
    tickAdService(1.0);
    closeAdOverlay();
    drainAdEvents();
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(adOverlay().showing);
    // The handler stays subscribed, so a reward delivered after this point would still raise the
    // count.
    shutdownAdService();
    adService().requestRewardedVideo("video-unit");
    tickAdService(1.0);
    drainAdEvents();
    EXPECT_EQ(rewards, 1); // the service has stopped: nothing more arrives
}

} // namespace
} // namespace tv
