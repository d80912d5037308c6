// Whether a window can be opened, told from the environment alone (no window library loaded).
#pragma once

namespace tv {

/// True when a display (X11 or Wayland, or SDL's offscreen driver asked for) is available.
bool displayAvailable();

} // namespace tv
