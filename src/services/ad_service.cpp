// The local ad service. Ads load on the service's own clock (tickAdService), a shown ad is an
// overlay that the engine draws and the player closes, and the rewarded-video events reach
// their handlers in the frame loop's delivery slice (drainAdEvents), in the order they happened.
#include <exception>

#include "platform/app.h"
#include "services/local_ad_service.h"
#include "engine/world.h"

namespace tv {

LocalAdService::~LocalAdService() { shutdown(); }

// [Delivery]
// One thread runs everything, so that the game builds for hosts without threads. An event is
// never handed to a handler inside the service call that caused it: it waits in the queue for
// the frame loop's delivery slice, where handlers may call the service again (the next video's
// request) and events they cause are delivered in the same slice, in order.
void LocalAdService::post(std::string name, std::string message) {
    if (stopped_) return;
    queue_.push_back({std::move(name), std::move(message)});
}

void LocalAdService::drain() {
    if (delivering_) return; // a handler asked: its own events follow once it returns
    delivering_ = true;
    while (!queue_.empty()) {
        Event event = std::move(queue_.front());
        queue_.pop_front();
        auto handlers = handlers_; // a handler may subscribe another
        for (auto& handler : handlers) {
            try {
                handler(event.name, event.message);
            } catch (const std::exception& e) {
                logLine("ads: a rewarded-video event handler failed on " + event.name + ": " + e.what());
            } catch (...) {
                logLine("ads: a rewarded-video event handler failed on " + event.name);
            }
        }
    }
    delivering_ = false;
}

void LocalAdService::shutdown() {
    if (stopped_) return;
    if (delivering_) {
        logLine("ads: the service cannot be shut down from one of its event handlers");
        return;
    }
    drain();
    stopped_ = true;
}

// [AdService]
void LocalAdService::subscribeRewardedEvents(EventHandler handler) {
    if (!handler) return;
    handlers_.push_back(std::move(handler));
}

void LocalAdService::initialize(const std::string& appId, const AdProperties& properties) {
    appId_ = appId;
    properties_ = properties;
    initialized_ = true;
}

// Returns true only when a new load has begun. The caller holds mutex_.
bool LocalAdService::request(Slot& slot, const std::string& adUnitId, const char* what) {
    if (!initialized_) {
        logLine(std::string("ads: ") + what + " requested before the service was initialised; ignored");
        return false;
    }
    // Repeating a request for the same unit while it is loading or ready changes nothing. A
    // different unit takes over the slot, even if the earlier ad was ready.
    if (slot.state != Slot::State::empty && slot.adUnitId == adUnitId) return false; // already on its way
    slot.state = Slot::State::loading;
    slot.adUnitId = adUnitId;
    // Load time and outcome are copied now, so a later setSettings affects only later requests.
    slot.loadLeft = settings_.loadSeconds;
    slot.willFill = settings_.fill;
    return true;
}

void LocalAdService::requestRewardedVideo(const std::string& adUnitId) {
    if (request(rewarded_, adUnitId, "a rewarded video") && rewarded_.loadLeft <= 0.0) advance(0.0);
}

void LocalAdService::requestInterstitial(const std::string& adUnitId) {
    if (request(interstitial_, adUnitId, "an interstitial") && interstitial_.loadLeft <= 0.0) advance(0.0);
}

bool LocalAdService::isInterstitialReady() {
    return interstitial_.state == Slot::State::ready;
}

bool LocalAdService::isRewardedVideoReady() {
    return rewarded_.state == Slot::State::ready;
}

// Only one ad can be on screen, whichever kind it is, so a ready ad is refused while the overlay
// is showing. The refused ad stays in its slot.
bool LocalAdService::showable(const Slot& slot, const char* what) {
    if (slot.state != Slot::State::ready) {
        logLine(std::string("ads: no ") + what + " is ready to show");
        return false;
    }
    if (overlay_.showing) {
        logLine(std::string("ads: an ad is already showing; the ") + what + " is not shown");
        return false;
    }
    return true;
}

void LocalAdService::showInterstitial() {
    if (!showable(interstitial_, "interstitial")) return;
    interstitial_ = {};
    overlay_ = {true, false, 0.0};
}

void LocalAdService::showRewardedVideo() {
    if (!showable(rewarded_, "rewarded video")) return;
    std::string unit = rewarded_.adUnitId;
    rewarded_ = {};
    overlay_ = {true, true, settings_.videoSeconds > 0.0 ? settings_.videoSeconds : 0.0};
    videoEarned_ = false;
    post("onAdOpened", unit);
    if (overlay_.secondsLeft <= 0.0) advance(0.0);
}

// [Control]
void LocalAdService::setSettings(AdSettings settings) {
    settings_ = settings;
}

AdSettings LocalAdService::settings() const {
    return settings_;
}

void LocalAdService::tick(double unscaledSeconds) {
    advance(unscaledSeconds > 0.0 ? unscaledSeconds : 0.0);
}

// Moves both loads and the playing video on by dt; the caller holds mutex_. With a load time of
// 1.0 and ticks of 0.4, the remaining time goes 0.6, 0.2, then below zero, and the third tick
// settles the load.
void LocalAdService::advance(double dt) {
    for (Slot* slot : {&rewarded_, &interstitial_}) {
        if (slot->state != Slot::State::loading) continue;
        slot->loadLeft -= dt;
        if (slot->loadLeft > 0.0) continue;
        if (slot->willFill) {
            slot->state = Slot::State::ready;
            // Only the rewarded slot reports its loading through events; the interstitial is
            // polled with isInterstitialReady().
            if (slot == &rewarded_) post("onAdLoaded", slot->adUnitId);
        } else {
            if (slot == &rewarded_) post("onAdFailedToLoad", "no fill");
            *slot = {};
        }
    }
    // videoEarned_ ensures one reward per showing. The overlay stays up after the countdown until
    // closeOverlay() is called.
    if (overlay_.showing && overlay_.rewarded && !videoEarned_) {
        overlay_.secondsLeft -= dt;
        if (overlay_.secondsLeft <= 0.0) {
            overlay_.secondsLeft = 0.0;
            videoEarned_ = true;
            ++rewardCount_;
            // The message is the running total of rewards, so the first video sends "1" and the
            // second "2".
            post(kRewardEvent, std::to_string(rewardCount_));
        }
    }
}

AdOverlayState LocalAdService::overlay() const {
    return overlay_;
}

void LocalAdService::closeOverlay() {
    if (!overlay_.showing) return;
    if (overlay_.rewarded) post("onAdClosed", videoEarned_ ? "completed" : "skipped");
    overlay_ = {};
    videoEarned_ = false;
}

// [The shared service]
// The current world's service; a world without one (a tool, a test) reaches this process's.
LocalAdService& localAdService() {
    if (LocalAdService* a = currentWorld().ads) return *a;
    static LocalAdService unowned;
    return unowned;
}

AdService& adService() { return localAdService(); }
AdSettings adSettings() { return localAdService().settings(); }
void tickAdService(double unscaledSeconds) { localAdService().tick(unscaledSeconds); }
AdOverlayState adOverlay() { return localAdService().overlay(); }
void closeAdOverlay() { localAdService().closeOverlay(); }
void drainAdEvents() { localAdService().drain(); }
void shutdownAdService() { localAdService().shutdown(); }

} // namespace tv
