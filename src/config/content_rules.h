// Rules of the content that a field's own range cannot say: how the fields of one entry
// agree with each other (an engine's firing order names each of its cylinders once).
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace tv {

/// Checks a configuration that passed its schema; returns "" or the first problem
/// ("garage.cars[4].engine.firingOrder: expected ...").
std::string checkContentRules(const nlohmann::json& config);

} // namespace tv
