// The device the game runs on, as a phone's manners need it: whether the player has turned away
// from the game (its page hidden, its screen upright), keeping the screen on, a short vibration.
#pragma once

namespace tv {

/// The page is hidden or the screen stands upright, now or at a report since the last frame
/// began (a page hidden and shown again between two frames still counts in the next one).
bool deviceAway();
/// On: the screen must not dim or lock (the browser page holds a wake lock); off lets it.
void keepScreenAwake(bool on);
/// A short vibration of the device, milliseconds (1..1000), where it has a vibrator.
void vibrate(int milliseconds);

} // namespace tv
