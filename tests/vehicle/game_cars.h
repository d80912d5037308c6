// The cars of content/game.json with their handling, for the tests and benchmarks that drive them.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "app/game_world.h"
#include "config/config.h"
#include "platform/config.h"
#include "scenes/cars.h"

namespace tv::testing {

struct GameCar {
    int index = 0;
    std::string name;
    int price = 0;
    bool package = false;   ///< won with colour packages, not bought
    CarHandling handling;
};

/// The shipped configuration, validated, into a world's configuration; false when it does not load.
inline bool loadShippedConfig(GameConfig& into) {
    std::string error;
    auto config = loadConfig(contentFolder() / "game.json", contentFolder() / "game.schema.json", {}, error);
    if (!config) return false;
    into.values = std::move(*config);
    return true;
}

/// Every car of the shipped configuration (read in a world of their own).
inline std::vector<GameCar> gameCars() {
    app::GameWorld world;
    if (!loadShippedConfig(world.config)) return {};
    std::vector<GameCar> cars;
    for (int i = 0; i < scenes::carCount(); ++i) {
        const std::string at = "garage.cars[" + std::to_string(i) + "].";
        cars.push_back({i, scenes::carName(i), configInt(at + "price"), configHas(at + "package.colour"),
                        scenes::carHandling(i)});
    }
    return cars;
}

/// The cars bought with money, cheapest first (the first car of the list leads: it is free).
inline std::vector<GameCar> carsByPrice(const std::vector<GameCar>& all) {
    std::vector<GameCar> bought;
    for (const GameCar& c : all)
        if (!c.package) bought.push_back(c);
    std::stable_sort(bought.begin(), bought.end(), [](const GameCar& a, const GameCar& b) { return a.price < b.price; });
    return bought;
}

} // namespace tv::testing
