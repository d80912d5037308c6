/*
 * Compares the store's batch counters with the values remembered at the last copy; synced moves
 * that baseline both for due and for outside callers.
 */
#include "store/sync_schedule.h"

#include "store/sqlite_store.h"

namespace tv {

bool SyncSchedule::due(const SqliteStore& store, double now) {
    const std::size_t batches = store.committedBatches();
    if (batches == batches_) return false;
    const bool urgent = store.committedUrgentBatches() != urgent_;
    // After a copy at 10.0, deferred batches wait until 15.0.
    if (!urgent && any_ && now - last_ < kQuietSeconds) return false;
    synced(store, now);
    return true;
}

void SyncSchedule::synced(const SqliteStore& store, double now) {
    batches_ = store.committedBatches();
    urgent_ = store.committedUrgentBatches();
    last_ = now;
    any_ = true;
}

} // namespace tv
