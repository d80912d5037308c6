// Whether a car offers spoilers at all (one per car).
#pragma once
#include "platform/object.h"

class hasSpoiler : public tv::Component {
public:
    bool Spoiler = false;   ///< the car offers spoiler variants
};
