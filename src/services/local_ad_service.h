// The local ad service: loads and plays ads on its own clock and delivers the rewarded-video
// events from a thread of its own, as an outside advertising service does.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services.h"
#include "services/services_control.h"

namespace tv {

class LocalAdService final : public AdService {
public:
    LocalAdService();
    ~LocalAdService() override;   ///< delivers what is queued and joins the thread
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
    AdSettings settings();
    void tick(double unscaledSeconds);   ///< see tickAdService
    AdOverlayState overlay();
    void closeOverlay();
    void drain();                        ///< see drainAdEvents
    void shutdown();                     ///< see shutdownAdService
    std::thread::id threadId() const { return thread_.get_id(); }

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
    void post(std::string name, std::string message);   // needs mutex_ held
    void advance(double seconds);                        // needs mutex_ held
    bool showable(const Slot& slot, const char* what);   // needs mutex_ held; logs why not
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;      // the thread: an event was queued, or stop
    std::condition_variable drained_;   // drain(): the queue ran empty
    std::deque<Event> queue_;
    bool delivering_ = false;
    bool stopping_ = false;
    std::vector<EventHandler> handlers_;

    AdSettings settings_;
    bool initialized_ = false;
    std::string appId_;
    AdProperties properties_;
    Slot rewarded_, interstitial_;
    AdOverlayState overlay_;
    bool videoEarned_ = false;          // the showing rewarded video has given its reward
    int rewardCount_ = 0;               // rewards given in this run, the onRewarded message
    bool running_ = false;              // the thread delivers events
    std::thread thread_;
};

LocalAdService& localAdService();   ///< the one shared service (adService() returns it)

} // namespace tv
