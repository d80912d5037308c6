#include "garage/car_ownership.h"

#include "profile/profile_steps.h"

void CarOwnershipController::onCreate() { profile::runFirstRunOrMigration(currentCar); }
