/*
 * Follows the drift component's game-over flag and switches the interface between driving and
 * result. Until the flag is set the dashboard is kept up; afterwards every frame refreshes the
 * result texts and compares the score with the stored best.
 */
#include "driving/game_over_menu.h"

#include <cmath>
#include <string>

#include "driving/car_drifting.h"
#include "driving/pause_menu.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "profile/keys.h"

namespace {
void setShown(const tv::Ref<tv::Object>& o, bool on) {
    if (o) o->setActive(on);
}
void setText(const tv::Ref<tv::Text>& t, long value) {
    if (t) t->text = std::to_string(value);
}
} // namespace

void GameOverMenu::onStart() {
    setShown(drivingControls, true);
    // Leaving here keeps driftingScript null, which is what turns onUpdate off in other scenes.
    if (!isDriftArena(tv::loadedSceneName())) return;
    isGameOver = false;
    setShown(resetButton, false);
    setShown(dashboardCanvas, true);
    setShown(gameOverCanvas, false);
    playerCar = tv::findWithTag("Player");
    driftingScript = playerCar ? playerCar->getComponent<CarDrifting>() : nullptr;
}

void GameOverMenu::onUpdate() {
    // Outside the arenas there is no drift run to watch.
    if (!driftingScript) return;
    isGameOver = driftingScript->isGameOver;
    if (isGameOver) {
        setShown(drivingControls, false);
        highScore = tv::store().getInt(keys::HighScore);
        setShown(dashboardCanvas, false);
        auto* car = playerCar ? playerCar->getComponent<tv::VehicleController>() : nullptr;
        // Nothing hides the panel again while the run stays over, so it remains even if the car
        // picks up speed later.
        if (car && car->speedKmh() <= 2.0f) setShown(gameOverCanvas, true);
        const long total = static_cast<long>(std::ceil(driftingScript->totalDriftPoint));
        setText(totalScoreText, total);
        setText(earnedMoneyText, driftingScript->earnedMoney);
        // The rounded-up score is stored, so the test fails on the next frame: 1200.3 stores 1201,
        // and 1200.3 is not above it.
        if (driftingScript->totalDriftPoint > static_cast<float>(tv::store().getInt(keys::HighScore))) {
            highScore = static_cast<int>(total);
            tv::store().setInt(keys::HighScore, highScore);
        }
        setText(highScoreText, highScore);
    } else {
        // A paused drive keeps the dashboard hidden.
        if (tv::timeScale() != 0.0f) setShown(dashboardCanvas, true);
        setShown(gameOverCanvas, false);
    }
}
