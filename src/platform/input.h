// Keyboard and device input sampled once per frame.
#pragma once

namespace tv {

/// The keys the game and the window use.
enum class Key { Escape, J, R, Space, Up, Down, Left, Right, W, A, S, D, Enter, Count };

bool keyDown(Key key);        ///< went down in this frame
bool keyHeld(Key key);        ///< is down now
float deviceTilt();           ///< left/right tilt of the device, -1..1 (0 on a desktop)

} // namespace tv
