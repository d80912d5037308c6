// The local ad service. Ads load on the service's own clock (tickAdService), a shown ad is an
// overlay that the engine draws and the player closes, and the rewarded-video events reach
// their handlers on the service's thread, in the order they happened.
#include <exception>

#include "platform/app.h"
#include "services/local_ad_service.h"

namespace tv {

LocalAdService::LocalAdService() {
    // Set before the thread starts, because post() drops events and drain() returns at once while
    // it is false.
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

LocalAdService::~LocalAdService() { shutdown(); }

// [Event thread]
void LocalAdService::run() {
    // The lock is held throughout this loop except while waiting and while handlers run.
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stop request also ends the wait, but the loop goes on until the queue is empty, so
        // events posted before the shutdown still arrive.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break; // stopping, and everything queued was delivered
        Event event = std::move(queue_.front());
        queue_.pop_front();
        // The event has left the queue but is not finished; this flag keeps drain() waiting until
        // its handlers return.
        delivering_ = true;
        // Handlers run from a copy, so one subscribed during delivery first hears the next event.
        auto handlers = handlers_;
        // Handlers run unlocked: one that calls back into the service, for example to request the
        // next ad, would otherwise deadlock on the mutex.
        lock.unlock();
        for (auto& handler : handlers) {
            // An exception leaving the thread function would end the program. Catching it per
            // handler also lets the remaining handlers receive the event.
            try {
                handler(event.name, event.message);
            } catch (const std::exception& e) {
                logLine("ads: a rewarded-video event handler failed on " + event.name + ": " + e.what());
            } catch (...) {
                logLine("ads: a rewarded-video event handler failed on " + event.name);
            }
        }
        lock.lock();
        delivering_ = false;
        if (queue_.empty()) drained_.notify_all();
    }
    // Releases anyone in drain() now that nothing more will be delivered.
    running_ = false;
    drained_.notify_all();
}

void LocalAdService::post(std::string name, std::string message) {
    // Takes no lock itself; the caller must already hold mutex_. Once stopping has begun, new
    // events are silently dropped.
    if (!running_ || stopping_) return;
    queue_.push_back({std::move(name), std::move(message)});
    wake_.notify_one();
}

void LocalAdService::drain() {
    // A handler that called this would wait for its own delivery to finish, so on the event thread
    // it returns immediately.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return !running_ || (queue_.empty() && !delivering_); });
}

void LocalAdService::shutdown() {
    {
        std::lock_guard lock(mutex_);
        // After a completed shutdown the thread is no longer joinable, so the destructor's call
        // does nothing if the service was shut down earlier.
        if (!thread_.joinable()) return;
        // A thread cannot join itself, so the request is refused and the service keeps running.
        if (std::this_thread::get_id() == thread_.get_id()) {
            logLine("ads: the service cannot be shut down from its own event thread");
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    // The mutex has been released by now; the event thread needs it to deliver what is queued and
    // finish.
    thread_.join();
}

// [AdService]
void LocalAdService::subscribeRewardedEvents(EventHandler handler) {
    if (!handler) return;
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void LocalAdService::initialize(const std::string& appId, const AdProperties& properties) {
    std::lock_guard lock(mutex_);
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
    std::lock_guard lock(mutex_);
    // With no load time the ad is settled within this call instead of at the next tick; advancing
    // by zero takes no time off the other slot.
    if (request(rewarded_, adUnitId, "a rewarded video") && rewarded_.loadLeft <= 0.0) advance(0.0);
}

void LocalAdService::requestInterstitial(const std::string& adUnitId) {
    std::lock_guard lock(mutex_);
    if (request(interstitial_, adUnitId, "an interstitial") && interstitial_.loadLeft <= 0.0) advance(0.0);
}

bool LocalAdService::isInterstitialReady() {
    std::lock_guard lock(mutex_);
    return interstitial_.state == Slot::State::ready;
}

bool LocalAdService::isRewardedVideoReady() {
    std::lock_guard lock(mutex_);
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
    std::lock_guard lock(mutex_);
    if (!showable(interstitial_, "interstitial")) return;
    // An ad can be shown once; emptying the slot means another has to be requested. The overlay is
    // marked as not rewarded, so advance() runs no countdown for it.
    interstitial_ = {};
    overlay_ = {true, false, 0.0};
}

void LocalAdService::showRewardedVideo() {
    std::lock_guard lock(mutex_);
    if (!showable(rewarded_, "rewarded video")) return;
    // Copied before the slot is cleared, because the opened event still needs it.
    std::string unit = rewarded_.adUnitId;
    rewarded_ = {};
    overlay_ = {true, true, settings_.videoSeconds > 0.0 ? settings_.videoSeconds : 0.0};
    videoEarned_ = false;
    // Posted before the advance below, so that even a video of zero length reports its opening
    // before its reward.
    post("onAdOpened", unit);
    if (overlay_.secondsLeft <= 0.0) advance(0.0);
}

// [Control]
void LocalAdService::setSettings(AdSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

AdSettings LocalAdService::settings() {
    std::lock_guard lock(mutex_);
    return settings_;
}

void LocalAdService::tick(double unscaledSeconds) {
    std::lock_guard lock(mutex_);
    // A negative or NaN step counts as zero, so time never runs backwards.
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

AdOverlayState LocalAdService::overlay() {
    std::lock_guard lock(mutex_);
    return overlay_;
}

void LocalAdService::closeOverlay() {
    std::lock_guard lock(mutex_);
    if (!overlay_.showing) return;
    // The message depends on videoEarned_, so it is posted before the reset below. Closing early
    // gives "skipped" and no reward.
    if (overlay_.rewarded) post("onAdClosed", videoEarned_ ? "completed" : "skipped");
    overlay_ = {};
    videoEarned_ = false;
}

// [The shared service]
LocalAdService& localAdService() {
    // Created on first use, which also starts the event thread; its destructor at program exit
    // joins that thread if it is still running.
    static LocalAdService service;
    return service;
}

AdService& adService() { return localAdService(); }
void setAdSettings(AdSettings settings) { localAdService().setSettings(settings); }
AdSettings adSettings() { return localAdService().settings(); }
void tickAdService(double unscaledSeconds) { localAdService().tick(unscaledSeconds); }
AdOverlayState adOverlay() { return localAdService().overlay(); }
void closeAdOverlay() { localAdService().closeOverlay(); }
void drainAdEvents() { localAdService().drain(); }
void shutdownAdService() { localAdService().shutdown(); }

} // namespace tv
