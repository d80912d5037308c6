// Drift scoring against the clock of a drift arena.
#pragma once
#include <string>

#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

/// On the player car in the drift arenas: drifts earn points while the car slides, the run
/// ends at the clock and credits a quarter of its score to "Money".
class CarDrifting : public tv::Component {
public:
    float currentDriftPoint = 0.0f;       ///< points of the drift in progress
    float totalDriftPoint = 0.0f;         ///< the run's banked score
    int earnedMoney = 0;                  ///< ceiling(totalDriftPoint * 0.25), every frame
    tv::Ref<tv::Text> currentPointText;   ///< "+" and the points of the drift in progress
    tv::Ref<tv::Text> totalPointText;     ///< label and total score
    tv::Ref<tv::Text> timeLeftText;       ///< label and seconds left
    float pointCoefficient = 1.25f;       ///< points added by each timed AddDriftPoint
    float time = 100.0f;                  ///< seconds left in the run
    tv::Ref<tv::Text> x2, x3, x4, x5;     ///< multiplier-tier labels
    bool isGameOver = false;              ///< the clock ran out
    bool moneyCredited = false;           ///< the run's money went to "Money" (once per run)
    std::string points = "Points : ";     ///< label before the total score
    std::string timeLeft = "Time: ";      ///< label before the seconds left

    void onStart() override;
    void onUpdate() override;
    void onCollision(const tv::Collision& hit) override;
    void onApplicationQuit() override;    ///< quitting mid-run credits what the run earned
    void AddDriftPoint();                 ///< the repeating call of every drifting frame
    void GetLanguage();                   ///< sets the two labels (the same in every language)
    tv::Sequence TextColor(float waitTime); ///< total text back to white after waitTime s
    /// Ends the run's scoring and credits earnedMoney to "Money", the first time only: the bell
    /// and every way out of the arena call it, so a run is paid once and as the panel shows.
    void creditRun();
    /// The multiplier label the drift in progress shows: 0 none (no drift, or the run is over), 2..5.
    int multiplierTier() const;

private:
    void driftStep();
    void clockStep();
    void gameOverControl();
    void bankDrift();
    tv::Ref<tv::VehicleController> carControllerScript;
};
