// The advertising and analytics services.
#pragma once
#include <functional>
#include <string>

namespace tv {

/// Options passed when starting the ad service.
struct AdProperties {
    bool testMode = false;
    bool childDirected = false;
    bool muteVideos = false;
    int appVolume = 100;
};

/// Interstitial and rewarded-video adverts. Reward events arrive later, outside the call that caused them.
class AdService {
public:
    static constexpr const char* kRewardEvent = "onRewarded"; ///< event name that grants a reward
    using EventHandler = std::function<void(const std::string& event, const std::string& message)>;
    virtual ~AdService() = default;
    virtual void subscribeRewardedEvents(EventHandler handler) = 0; ///< never unsubscribed
    virtual void initialize(const std::string& appId, const AdProperties& properties) = 0;
    virtual void requestRewardedVideo(const std::string& adUnitId) = 0;
    virtual void requestInterstitial(const std::string& adUnitId) = 0;
    virtual bool isInterstitialReady() = 0;
    virtual void showInterstitial() = 0;
    virtual bool isRewardedVideoReady() = 0;
    virtual void showRewardedVideo() = 0;
};
AdService& adService();       ///< the one shared service

/// Usage analytics (a local event log).
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void setEnabled(bool enabled) = 0;   ///< switches collection on or off
    virtual bool enabled() const = 0;
    virtual void logEvent(const std::string& name) = 0;
};
AnalyticsService& analytics(); ///< the one shared service

} // namespace tv
