#include "profile/profile_steps.h"

#include "platform/store.h"
#include "profile/keys.h"

namespace profile {

namespace {
// Each row moves one ownership flag; the first row whose source is exactly 1 applies.
struct Move {
    int from, to;
};
constexpr Move kMigration[] = {{3, 4}, {4, 5}, {5, 8}, {6, 10}, {7, 12}};
} // namespace

void runFirstRunOrMigration(int currentCar) {
    tv::PreferenceStore& store = tv::store();
    if (store.getInt(keys::FirstPlay) != 1) {
        for (int i = 0; i < currentCar; ++i) store.setInt(keys::car(i), 0);
        store.setInt(keys::car(0), 1);
        store.setInt(keys::Money, 1000);
        store.setInt(keys::FirstPlay, 1);
        // A profile made now has no ownership flags of the old car order: nothing to migrate,
        // and the cars bought from now on must stay the cars bought.
        store.setInt(keys::ChangedCars, 1);
        return;
    }
    if (store.getInt(keys::ChangedCars) != 0) return;
    for (const Move& m : kMigration) {
        if (store.getInt(keys::car(m.from)) == 1) {
            store.setInt(keys::car(m.to), 1);
            store.setInt(keys::car(m.from), 0);
            break;
        }
    }
    store.setInt(keys::ChangedCars, 1);
}

} // namespace profile
