// Colour packages: shown in their colour until collected, counted per colour when collected.
#pragma once
#include <memory>
#include <string_view>

#include "platform/object.h"
#include "platform/render.h"

/// A colour package of a driving scene. Its collected flag is the int stored under its name.
class PackageType : public tv::Component {
public:
    /// The package's colour. Numbered differently from the garage's requirement colours:
    /// a colour passes between the two by its name only.
    enum class Package { Green = 0, Blue = 1, Red = 2 };
    Package _packageType = Package::Green;
    std::shared_ptr<tv::Material> greenPackageMat, bluePackageMat, redPackageMat;
    bool isCollected = false;             ///< recorded as collected when the scene loaded

    void onStart() override;
    /// The player car drives into it: recorded under its name, +1 on its colour's counter.
    void onTriggerEnter(tv::Object& other) override;
    static std::string_view colourName(Package p); ///< "Green", "Blue", "Red"
};
