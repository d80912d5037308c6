// What the window keeps in the player's profile. The game reads and writes its own keys; the
// window is handed this (World::windowSettings) and knows none of them.
#pragma once
#include <string>

namespace tv {

class WindowProfile {
public:
    virtual ~WindowProfile() = default;
    virtual bool showFrameTimes() const = 0;            ///< the frame-time overlay was left on
    virtual void keepShowFrameTimes(bool on) = 0;       ///< ... and is now on or off
    virtual bool hasStartQuality() const = 0;           ///< a quality level was kept from an earlier start
    virtual int startQuality() const = 0;               ///< that level (0 low .. 2 high)
    virtual void keepStartQuality(int level) = 0;       ///< the level the next start begins at
    virtual bool firstPlayDone() const = 0;             ///< the player has driven at least once
    virtual int fullScreenWidth() const = 0;            ///< the full screen size the game recorded, 0 none
    virtual int fullScreenHeight() const = 0;
    virtual std::string turnYourPhoneSentence() const = 0;   ///< shown instead of the game while the screen stands upright
};

} // namespace tv
