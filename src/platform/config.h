// Read access to the validated game configuration (content/game.json and --set overrides).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Dotted paths address the file's objects ("economy.dailyRewards"). The configuration is
// validated at start, so a path the schema lists is always present with its type.
int configInt(std::string_view path);
float configFloat(std::string_view path);
bool configBool(std::string_view path);
std::string configString(std::string_view path);
std::vector<int> configIntList(std::string_view path);
std::vector<float> configFloatList(std::string_view path);
int configCount(std::string_view path);   ///< number of entries of a list (0 when absent)
bool configHas(std::string_view path);    ///< whether an optional field is present

} // namespace tv
