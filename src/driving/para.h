// The drift arenas' second pause controller, which credits the run's money on leaving.
#pragma once
#include "platform/object.h"

class CarDrifting;

/// Pause and resume without a panel of its own; restart and return credit the drift run's
/// earned money as they leave (once per run, whichever way out is taken first).
class para : public tv::Component {
public:
    tv::Ref<tv::Object> dashboardCanvas;  ///< the on-screen dashboard
    bool pauseOn = false;                 ///< the game is paused

    void onStart() override;
    void onUpdate() override;
    void PauseButton();                   ///< pause
    void Resume();                        ///< unpause; in "DriftArena" refresh the drift labels
    void Restart();                       ///< credit what the run earned, then reload
    void ReturnMenu();                    ///< credit what the run earned, then load "Garage"
    void RateUs();                        ///< opens the empty address
    void Facebook();
    void Advertisement();
    void Sound() {}

private:
    void refreshLabels();
    void creditEarnedMoney();
    tv::Ref<tv::Object> playerCar;
    tv::Ref<CarDrifting> driftingScript;
    bool isGameOver = false;
};
