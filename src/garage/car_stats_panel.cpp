/*
 * Compares the carousel's current car with the last one described on each frame, and rewrites the
 * name and bars only when they differ.
 */
#include "garage/car_stats_panel.h"

#include <algorithm>

#include "garage/car_select_system.h"
#include "platform/vehicle.h"

void CarStatsPanel::onUpdate() {
    const tv::Object* car = carousel ? carousel->carAt(carousel->currentCar) : nullptr;
    if (car != shown_) refresh();
}

void CarStatsPanel::refresh() {
    const tv::Object* car = carousel ? carousel->carAt(carousel->currentCar) : nullptr;
    shown_ = car;
    if (nameText) nameText->text = car ? car->name() : "";
    const tv::CarModel* model = car ? car->getComponent<tv::CarModel>() : nullptr;
    const tv::CarRatings r = model ? tv::rateCar(model->handling) : tv::CarRatings{};
    const float values[4] = {r.topSpeed, r.acceleration, r.handling, r.drift};
    // The lower clamp keeps a sliver visible: with fullWidth 180, a rating of 0 still gives 7.2
    // units.
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i]) bars[i]->width = fullWidth * std::clamp(values[i], 0.04f, 1.0f);
}
