/*
 * Gathers the knocks of a frame and, in the late update, turns the strongest one and a risen drift
 * tier into vibrations, while renewing the request that keeps the screen awake.
 */
#include "driving/device_manners.h"

#include <algorithm>

#include "driving/car_drifting.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/time.h"

void DeviceManners::onStart() { drift_ = object().getComponent<CarDrifting>(); }

void DeviceManners::onCollision(const tv::Collision& hit) { strongest_ = std::max(strongest_, hit.impulse); }

void DeviceManners::onLateUpdate() {
    const bool running = tv::timeScale() > 0.0f && !tv::deviceAway();
    tv::keepScreenAwake(running);
    const bool buzz = running && !tv::audioPaused();
    const int tier = drift_ ? drift_->multiplierTier() : 0;
    if (buzz && tier > tier_) tv::vibrate(kTierMillis);
    // Updated even when no buzz was allowed, so a rise missed while paused or muted is not made up
    // later.
    tier_ = tier;
    if (buzz && strongest_ >= kHardCrashImpulse && tv::realTime() - lastCrash_ >= kCrashGapSeconds) {
        lastCrash_ = tv::realTime();
        tv::vibrate(kCrashMillis);
    }
    strongest_ = 0.0f;
}

void DeviceManners::onDisable() { tv::keepScreenAwake(false); }
