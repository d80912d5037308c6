// The garage's ownership panel: which car is owned, selected, and what unlocks the others.
#pragma once
#include "platform/object.h"

class CarOwnershipController : public tv::Component {
public:
    int currentCar = 0;          ///< the car on show (scene value at creation: bounds the fresh-profile clearing)
    void onCreate() override;    ///< profile set-up or migration, then companion lookup
};
