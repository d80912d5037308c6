/*
 * Keeps one pause flag that onUpdate turns into a time scale and a visible or hidden dashboard
 * every frame. Pausing and resuming just change the flag; leaving restores time, has the drift
 * component credit the run and then loads the next scene.
 */
#include "driving/para.h"

#include "driving/car_drifting.h"
#include "platform/app.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "profile/keys.h"

namespace {
bool inFirstArena() { return tv::loadedSceneName() == "DriftArena"; }
} // namespace

void para::onStart() {
    pauseOn = false;
    playerCar = tv::findWithTag("Player");
    driftingScript = playerCar ? playerCar->getComponent<CarDrifting>() : nullptr;
}

void para::onUpdate() {
    // Copied first, because both pause checks below depend on it; without a drift component it is
    // false.
    isGameOver = driftingScript && driftingScript->isGameOver;
    // After the bell the game-over panel is the way out: the back key pauses nothing.
    if (tv::keyDown(tv::Key::Escape) && !isGameOver) pauseOn = !pauseOn;
    // Runs after the key check, so a back key that resumes while the player is away is paused
    // again in the same frame.
    if (tv::deviceAway() && !pauseOn && !isGameOver) PauseButton();   // the player left the drive
    if (pauseOn) {
        if (dashboardCanvas) dashboardCanvas->setActive(false);
        tv::setTimeScale(0.0f);
    } else {
        tv::setTimeScale(1.0f);
        if (dashboardCanvas) dashboardCanvas->setActive(true);
        if (inFirstArena()) refreshLabels();
    }
}

void para::refreshLabels() {
    if (driftingScript) driftingScript->GetLanguage();
}

void para::creditEarnedMoney() {
    if (driftingScript) driftingScript->creditRun();
}

void para::PauseButton() { pauseOn = true; }

void para::Resume() {
    pauseOn = false;
    if (inFirstArena()) refreshLabels();
}

void para::Restart() {
    tv::setTimeScale(1.0f);
    creditEarnedMoney();
    // Left set, the flag would make a further onUpdate stop time again.
    pauseOn = false;
    isGameOver = false;
    tv::loadScene(tv::loadedSceneName());
}

void para::ReturnMenu() {
    tv::setTimeScale(1.0f);
    creditEarnedMoney();
    pauseOn = false;
    isGameOver = false;
    tv::loadScene("Garage");
}

void para::RateUs() { tv::openAddress(""); }
void para::Facebook() { tv::openAddress(""); }
void para::Advertisement() { tv::openAddress(""); }
