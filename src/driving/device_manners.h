// What a drive asks of the device it runs on: the screen kept on while the drive runs, and a
// short vibration on a hard crash and when a drift's multiplier rises.
#pragma once
#include "platform/object.h"

class CarDrifting;

/// On the player car of a driving scene. The screen stays on while the drive runs (not paused,
/// the player not turned away) and may dim again once it stops or the scene goes. Vibrations
/// come only while the game's sound is on: the sound setting is the player's "no buzzing" too.
class DeviceManners : public tv::Component {
public:
    /// A knock of at least this impulse (newton-seconds) is a hard crash: a car into a wall at
    /// about 35 km/h (745 measured at 45 km/h); kerbs, bumps and a brush with traffic stay under.
    static constexpr float kHardCrashImpulse = 600.0f;
    static constexpr int kCrashMillis = 80;       ///< the crash's vibration
    static constexpr int kTierMillis = 35;        ///< a multiplier's rise
    static constexpr double kCrashGapSeconds = 0.5; ///< a car scraping a wall buzzes once, not on

    void onStart() override;
    void onCollision(const tv::Collision& hit) override;
    void onLateUpdate() override;   ///< after the pause controllers have set this frame's time scale
    void onDisable() override;      ///< the drive goes: the screen may dim

private:
    tv::Ref<CarDrifting> drift_;    // the arenas' scoring; absent in the cities
    int tier_ = 0;                  // the multiplier shown at the last frame
    float strongest_ = 0.0f;        // the hardest knock since the last frame
    double lastCrash_ = -10.0;      // real time of the last crash's vibration
};
