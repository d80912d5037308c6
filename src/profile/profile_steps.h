// The two steps that shape a profile as a whole, run each time the garage is created.
#pragma once

namespace profile {

/// First-run set-up of a fresh profile ("FirstPlay" not 1, which also marks it migrated),
/// else the one-time ownership migration of an older profile (while "ChangedCars" is 0),
/// else nothing. currentCar bounds the ownership flags
/// cleared on a fresh profile (a scene value, normally 0).
void runFirstRunOrMigration(int currentCar);

} // namespace profile
