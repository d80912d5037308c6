// When the browser's page copies the profile folder into the browser's storage, which rewrites
// each changed file whole: at once after a commit that held a change that may not wait (a
// purchase, a reward, money, a setting, paint), at most every few seconds while only deferred
// keys (the odometer's metres) were committed since the last copy.
#pragma once
#include <cstddef>

namespace tv {

class SqliteStore;

/// Decides, frame by frame, whether the profile is copied now.
class SyncSchedule {
public:
    /// The least time between two copies made for deferred keys alone, seconds.
    static constexpr double kQuietSeconds = 5.0;
    /// True when the profile should be copied now (`now`: seconds of a steady clock); a true
    /// answer counts as the copy made.
    bool due(const SqliteStore& store, double now);
    /// A copy was made for another reason (the start, the page hidden, the game's end).
    void synced(const SqliteStore& store, double now);

private:
    std::size_t batches_ = 0;   ///< the store's committed batches at the last copy
    std::size_t urgent_ = 0;    ///< ... and of them those that could not wait
    double last_ = 0;
    bool any_ = false;          ///< a copy was made
};

} // namespace tv
