// The ghost of a drift arena: the recorder of every run and the see-through car that drives
// the arena's best recorded run again, in step with the run's clock.
#pragma once
#include <memory>

#include "driving/ghost_file.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

class CarDrifting;

/// Samples the player car's pose at a fixed rate while the run's clock runs; when the clock
/// runs out, keeps the run as the arena's recording if it beat the one kept before (any run
/// with a positive score when there is none), and shows beatenText when the player raced a
/// ghost and scored more.
class GhostRecorder : public tv::Component {
public:
    int arena = 0;                       ///< 0..2, the arena the runs are kept for
    float runSeconds = 100.0f;           ///< length of the arena's run
    float frameTime = 1.0f / 30.0f;      ///< seconds between recorded poses
    int keptScore = -1;                  ///< score of the recording kept so far, -1 none
    bool ghostShown = false;             ///< the player races a ghost car this run
    tv::Ref<tv::Object> beatenText;      ///< game-over line, shown when the ghost was beaten
    bool finished = false;               ///< the clock ran out and the run was judged
    bool beatGhost = false;              ///< the run scored more than the ghost it raced
    bool kept = false;                   ///< the run was written as the arena's recording

    const GhostRecording& recording() const { return run_; } ///< this run's poses so far
    void onStart() override;
    void onLateUpdate() override;
    void recordFrame();                  ///< one frame's samples (onLateUpdate's work)

private:
    void finish();
    GhostRecording run_;
    tv::Ref<tv::Object> car_;
    tv::Ref<CarDrifting> drifting_;
    tv::Ref<tv::VehicleController> controller_;
};

/// On the ghost car (tagged "Ghost"): places the car and its wheels at the recorded pose of the
/// run's time. It has no collider and no controller; it is hidden when the player switched
/// ghosts off and outside the drift arenas.
class GhostCar : public tv::Component {
public:
    std::shared_ptr<const GhostRecording> run;  ///< the recording it drives
    float runSeconds = 100.0f;                  ///< length of the arena's run
    bool drifting = false;                      ///< the recorded car slid at the shown pose

    static bool enabledInSettings();            ///< the settings' ghost switch (on unless switched off)
    void onStart() override;
    void onLateUpdate() override;
    void showAt(float seconds);                 ///< the pose of that time into the run

private:
    tv::Ref<CarDrifting> drifting_;
    tv::Ref<tv::Object> wheels_[4];
    tv::Quat wheelRest_[4];
};
