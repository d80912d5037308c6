// The checkpoint cycle of a checkpoint run, and the guidance to the lit checkpoint.
#pragma once
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

/// On the player car: driving through the lit "Check Point" lights the next one, in a cycle.
class checkpointSystem : public tv::Component {
public:
    tv::Ref<tv::Object> checkPointObject;          ///< the shown object "CheckPoints", or none
    std::vector<tv::Ref<tv::Object>> checkPoints;  ///< its children in child order
    int currentPoint = 0;                          ///< index of the lit checkpoint

    void onStart() override;
    void onTriggerEnter(tv::Object& other) override;
    void enableNextCheckPoint();                   ///< hides the lit one, lights the next
};

/// In a checkpoint run: keeps an arrow above the player car turned towards the lit checkpoint
/// and shows that checkpoint's number out of the total and its distance. In any other drive
/// (no shown checkpoints) the arrow and the texts are hidden.
class CheckpointGuide : public tv::Component {
public:
    tv::Ref<tv::Object> arrow;           ///< the flat arrow (+z its point, +y its face), turned by arrowTurn
    tv::Ref<tv::Object> panel;           ///< the interface group holding both texts
    tv::Ref<tv::Text> numberText;        ///< "3/8"
    tv::Ref<tv::Text> distanceText;      ///< "170 m" (or feet and miles with the mph unit)
    float height = 3.2f;                 ///< metres of the arrow above the car's origin

    void onLateUpdate() override;

    /// The arrow's turn for a car facing carForward and a checkpoint in the ground direction
    /// towards (unit): its point (+z) keeps the checkpoint's side, rising for one ahead and
    /// dipping for one behind; its face (+y) turned towards the view behind the car.
    static tv::Quat arrowTurn(tv::Vec3 carForward, tv::Vec3 towards);

    /// A ground distance in metres as the speed unit shows it: "170 m", "1.2 km", "560 ft", "0.4 mi".
    static std::string distanceCaption(float metres, tv::SpeedUnit unit);

private:
    tv::Ref<tv::Object> car_;
    void show(bool on);
};
