/*
 * Maps a package colour to the word used in store keys and the requirement label.
 */
#include "garage/car_info.h"

std::string_view CarInfo::packageTypeName(PackageType type) {
    switch (type) {
    case PackageType::Red: return "Red";
    case PackageType::Green: return "Green";
    case PackageType::Blue: return "Blue";
    }
    return "";
}
