// The garage's carousel: one car on show at a time, stepped with the two arrows (which step
// the spoiler instead while the customize view is on).
#pragma once
#include <string>
#include <vector>

#include "platform/object.h"

class BuildCarSystem;
class CarOwnershipController;
class MenuScript;

class CarSelectSystem : public tv::Component {
public:
    std::vector<tv::Ref<tv::Object>> cars;              ///< the car list; the index is the car's identity
    int currentCar = 0;                                 ///< index of the car on show
    tv::Ref<MenuScript> menuScript;                     ///< found on the same object before the first frame
    tv::Ref<BuildCarSystem> buildCarSystem;             ///< spoiler selector of the car on show (every frame)
    tv::Ref<CarOwnershipController> ownershipController; ///< the ownership panel

    void onStart() override;     ///< index from "SelectedCar", that car shown, menu looked up
    void onUpdate() override;    ///< finds the spoiler selector of the car on show
    void ShowSelectedCar();      ///< shows the driven car and loads the setup of cars[currentCar]
    void LeftArrowButton(const std::string& function);
    void RightArrowButton(const std::string& function);
    void CheckRequirements();    ///< lays out the requirement lines of the car on show

    /// The car at an index; an index outside the list names car 0 (with one log line a run).
    tv::Object* carAt(int index) const;
    /// Index clamped into the car list (0 when outside).
    int validIndex(int index) const;

private:
    void stepCar(int direction);
    void stepSpoiler(int direction);
    void arrow(const std::string& function, int direction);
    mutable bool reportedBadIndex_ = false;
};
