// The network behind WebRequest: its limits and the per-frame poll that the frame loop runs.
#pragma once
#include <cstddef>

namespace tv {

/// Bounds of every request; a request keeps the limits in force when it started.
struct NetLimits {
    double connectTimeoutSeconds = 5.0;          ///< until the connection stands
    double totalTimeoutSeconds = 10.0;           ///< for the whole request, redirects included
    std::size_t maxBodyBytes = 4u * 1024 * 1024; ///< a longer answer fails ("answer larger than ...")
    int maxImageWidth = 4096;                    ///< texture() refuses larger pictures
    int maxImageHeight = 4096;
};
NetLimits netLimits();   ///< the current world's (net.* of the configuration), else the defaults

/// Moves every running request on without waiting and finishes those that are done. The
/// engine's frame loop calls it once a frame.
void pollNetwork();
int runningRequestCount();             ///< transfers started and not yet finished or dropped

} // namespace tv
