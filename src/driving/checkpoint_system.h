// The checkpoint cycle of a checkpoint run.
#pragma once
#include <vector>

#include "platform/object.h"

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
