#include "config/content_rules.h"

#include <vector>

namespace tv {

namespace {
// One car's engine: the layout can be built, a crank is chosen only where there is a choice,
// and a firing order fires every cylinder once.
std::string checkEngine(const nlohmann::json& e, const std::string& where) {
    const std::string layout = e["layout"];
    const int n = e["cylinders"];
    const std::string name = (layout == "inline" ? "an inline " : layout == "v" ? "a V" : "a flat ") + std::to_string(n);
    if (layout == "inline" && n > 8) return where + ".cylinders: expected 1 to 8 for an inline engine, found " + std::to_string(n);
    if (layout != "inline" && (n < 2 || n % 2 != 0))
        return where + ".cylinders: expected an even number from 2 for a " + (layout == "v" ? "V" : "flat") + " engine, found " + std::to_string(n);
    if (layout == "flat" && n > 8) return where + ".cylinders: expected 2 to 8 for a flat engine, found " + std::to_string(n);
    if (e.contains("crank") && !(layout == "v" && n == 8))
        return where + ".crank: only a V8 has a choice of crank (this engine is " + name + "); leave the field out";
    if (e.contains("firingOrder")) {
        const auto& order = e["firingOrder"];
        std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
        bool ok = static_cast<int>(order.size()) == n;
        for (const auto& c : order) {
            const int cylinder = c.get<int>();
            if (cylinder < 1 || cylinder > n || seen[static_cast<size_t>(cylinder)]++) ok = false;
        }
        if (!ok)
            return where + ".firingOrder: expected each cylinder from 1 to " + std::to_string(n) + " once (" + std::to_string(n) +
                   " entries), found " + order.dump();
    }
    return "";
}
} // namespace

std::string checkContentRules(const nlohmann::json& config) {
    // The schema has checked every field that is there; a configuration without cars has none to check.
    const auto garage = config.find("garage");
    if (garage == config.end() || !garage->contains("cars")) return "";
    const auto& cars = (*garage)["cars"];
    for (size_t i = 0; i < cars.size(); ++i)
        if (cars[i].contains("engine"))
            if (std::string e = checkEngine(cars[i]["engine"], "garage.cars[" + std::to_string(i) + "].engine"); !e.empty()) return e;
    return "";
}

} // namespace tv
