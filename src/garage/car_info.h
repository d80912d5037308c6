// A car's unlock record: by colour packages or by money and distance.
#pragma once
#include <string_view>

#include "platform/object.h"

class CarInfo : public tv::Component {
public:
    /// Colour of the packages that unlock a car; the names are part of the stored keys.
    enum class PackageType { Red = 0, Green = 1, Blue = 2 };

    PackageType neededPackageType = PackageType::Red; ///< colour of the packages needed
    int packageQuantity = 0;                           ///< number of packages of that colour needed
    bool canBeBoughtWithPackage = false;               ///< true: packages unlock it; false: money and distance

    /// "Red", "Green" or "Blue" ("" for a value outside the enumeration).
    static std::string_view packageTypeName(PackageType type);
};
