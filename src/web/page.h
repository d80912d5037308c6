// The game in a browser page: the frame callback that runs it, the console script the page
// hands over, and the profile kept in the browser's storage.
#pragma once

namespace tv {
struct WindowRun;
}

namespace tv::web {

/// Opens the canvas's window and hands the frames to the browser (a callback per display
/// frame); does not return while the page lives. Returns 2 when no window can be opened.
int runInPage(WindowRun& run);

} // namespace tv::web
