// Driving scene set-up: the player car, the checkpoint-run objects with the road traffic,
// and the money pickups collected in earlier drives.
#pragma once
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"

/// Puts the car chosen in the garage into the scene, tagged "Player", under its garage name.
class CarSpawner : public tv::Component {
public:
    tv::Ref<tv::Object> spawnTransform;   ///< where the car appears (its rotation is this object's)
    std::vector<tv::Prefab> cars;         ///< one template per car index, in garage order
    tv::Ref<tv::Object> car;              ///< the spawned car
    void onCreate() override;

private:
    int carNumber = 0;                    ///< index of the spawned car ("SelectedCar")
};

/// Switches the checkpoint-run objects by "CheckPointMode" and the car's traffic by the scene.
class GameModeController : public tv::Component {
public:
    tv::Ref<tv::Object> checkpointObjects; ///< parent of everything of a checkpoint run
    void onCreate() override;
    void onStart() override;

private:
    tv::Ref<tv::Object> playerCar;
};

/// In "City": hides the money pickups whose names are stored as collected.
class ModeDetector : public tv::Component {
public:
    std::vector<tv::Ref<tv::Object>> moneyBonusObjects; ///< the children of moneyBonus, rebuilt at start
    tv::Ref<tv::Object> moneyBonus;                     ///< parent of the scene's money pickups
    void onStart() override;
};
