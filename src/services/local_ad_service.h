// The local ad service: loads and plays ads on its own clock and queues the rewarded-video
// events, which reach their handlers in a delivery slice of the frame loop (drain), outside
// the call that caused them, as an outside service's callbacks arrive in a context of their own.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/services.h"
#include "services/services_control.h"

namespace tv {

class LocalAdService final : public AdService {
public:
    LocalAdService() = default;
    ~LocalAdService() override;   ///< delivers what is queued
    LocalAdService(const LocalAdService&) = delete;
    LocalAdService& operator=(const LocalAdService&) = delete;

    void subscribeRewardedEvents(EventHandler handler) override;
    void initialize(const std::string& appId, const AdProperties& properties) override;
    void requestRewardedVideo(const std::string& adUnitId) override;
    void requestInterstitial(const std::string& adUnitId) override;
    bool isInterstitialReady() override;
    void showInterstitial() override;
    bool isRewardedVideoReady() override;
    void showRewardedVideo() override;

    void setSettings(AdSettings settings);
    AdSettings settings() const;
    void tick(double unscaledSeconds);   ///< see tickAdService
    AdOverlayState overlay() const;
    void closeOverlay();
    void drain();                        ///< see drainAdEvents
    void shutdown();                     ///< see shutdownAdService
    std::size_t queuedEvents() const { return queue_.size(); } ///< posted, not yet delivered

private:
    /// One ad format's slot: empty, loading, or loaded and ready to show.
    struct Slot {
        enum class State { empty, loading, ready } state = State::empty;
        std::string adUnitId;
        double loadLeft = 0.0;
        bool willFill = true;
    };
    struct Event {
        std::string name, message;
    };
    bool request(Slot& slot, const std::string& adUnitId, const char* what);
    void post(std::string name, std::string message);
    void advance(double seconds);
    bool showable(const Slot& slot, const char* what); // logs why not

    std::deque<Event> queue_;
    bool delivering_ = false;           // drain() is running the handlers
    bool stopped_ = false;              // shut down: later events are dropped
    std::vector<EventHandler> handlers_;

    AdSettings settings_;
    bool initialized_ = false;
    std::string appId_;
    AdProperties properties_;
    Slot rewarded_, interstitial_;
    AdOverlayState overlay_;
    bool videoEarned_ = false;          // the showing rewarded video has given its reward
    int rewardCount_ = 0;               // rewards given in this run, the onRewarded message
};

LocalAdService& localAdService();   ///< the one shared service (adService() returns it)

} // namespace tv
