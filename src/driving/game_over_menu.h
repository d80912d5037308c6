// The drift arenas' game-over panel and the high score.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"

class CarDrifting;

/// Keeps the driving interface up while the run goes on; once the clock ran out and the car
/// has slowed to 2 km/h, shows score, money earned and high score, and stores a new best.
class GameOverMenu : public tv::Component {
public:
    tv::Ref<tv::Object> resetButton;      ///< the interface's reset button, hidden in the arenas
    tv::Ref<tv::Object> dashboardCanvas;  ///< the on-screen dashboard
    tv::Ref<tv::Object> gameOverCanvas;   ///< the game-over panel
    tv::Ref<tv::Text> totalScoreText;     ///< the run's score
    tv::Ref<tv::Text> highScoreText;      ///< the best score
    tv::Ref<tv::Text> earnedMoneyText;    ///< the run's money
    tv::Ref<tv::Object> drivingControls;  ///< further driving interface, hidden at game over
    bool isGameOver = false;              ///< copy of the drift component's, every frame

    void onStart() override;
    void onUpdate() override;

private:
    tv::Ref<tv::Object> playerCar;
    tv::Ref<CarDrifting> driftingScript;
    int highScore = 0;
};
