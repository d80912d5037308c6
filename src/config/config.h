// Loading and validating the game configuration (content/game.json).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tv {

/// Loads the configuration file, applies `--set PATH=VALUE` overrides in order and validates
/// the result against the schema file. On failure returns empty and sets error to one
/// sentence naming the file, the field and what was expected.
std::optional<nlohmann::json> loadConfig(const std::filesystem::path& file, const std::filesystem::path& schemaFile,
                                         const std::vector<std::string>& overrides, std::string& error);

/// Checks a configuration against a schema; returns "" or the first problem ("field: expected ...").
std::string validateConfig(const nlohmann::json& config, const nlohmann::json& schema);

/// A game's validated configuration, the part of its World that tv::configInt() and friends read.
struct GameConfig {
    nlohmann::json values = nlohmann::json::object();
};
const nlohmann::json& activeConfig();   ///< the current world's configuration ({} when it has none)

/// Where content/ lives: $TORVALINE_CONTENT, else ../share/torvaline/content from the program
/// (an installed game), else a content/ folder above the program (a build tree), else the source tree.
std::filesystem::path contentFolder();

} // namespace tv
