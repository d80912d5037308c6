// Control of the local ad and analytics services: what main.cpp, the frame loop, the
// engine's ad overlay and the console use. Game code reaches the services through
// platform/services.h only.
#pragma once
#include <filesystem>

#include "platform/services.h"

namespace tv {

// [Ad service]
/// How the local ad service behaves (content/game.json: ads.fill, ads.loadSeconds, ads.videoSeconds).
struct AdSettings {
    bool fill = true;           ///< requested ads can load; false: every request fails to load
    double loadSeconds = 2.0;   ///< unscaled seconds from a request until the ad is ready
    double videoSeconds = 5.0;  ///< length of a rewarded video until its reward is earned
};
AdSettings adSettings();   ///< the current world's service's

/// Moves the ad service's time on; the frame loop calls it with the unscaled frame time, so
/// ads load and videos play on while the game is paused, and headless runs are repeatable.
void tickAdService(double unscaledSeconds);

/// What the engine draws over the game (Panel_Ad with Button_CloseAd) while an ad shows.
struct AdOverlayState {
    bool showing = false;       ///< an ad is showing
    bool rewarded = false;      ///< it is a rewarded video (else an interstitial)
    double secondsLeft = 0.0;   ///< of the rewarded video until its reward; 0 once earned and for interstitials
};
AdOverlayState adOverlay();
/// Closes the showing ad (the player's close button). A rewarded video closed before its end
/// earns nothing.
void closeAdOverlay();

/// Hands every queued ad event to its handlers, in order, with the events they cause; the
/// frame loop calls it once a frame before the game's updates. Returns at once when called
/// from a handler.
void drainAdEvents();
/// Delivers the queued events and stops the service; call before the store closes. Later
/// events are dropped.
void shutdownAdService();

} // namespace tv
