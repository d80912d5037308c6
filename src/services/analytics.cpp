// Usage analytics as a local event log: one JSON object a line in analytics.jsonl of the
// profile folder, each with the device clock's time and the event's name.
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/clock.h"
#include "services/clock_control.h"
#include "services/services_control.h"
#include "services/local_analytics.h"
#include "engine/world.h"

namespace tv {

void LocalAnalytics::setFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
    warned_ = false;
}
void LocalAnalytics::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    if (enabled) {
        enabled_ = true;
        write("enabled");
    } else if (enabled_) {
        write("disabled"); // the log's last word before it goes quiet
        enabled_ = false;
    }
}
bool LocalAnalytics::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}
void LocalAnalytics::logEvent(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (enabled_) write(name);
}

// Needs mutex_ held. Opens the file for each event: events are rare, and a crash loses none.
void LocalAnalytics::write(const std::string& event) {
    if (folder_.empty()) {
        warnOnce("analytics: no profile folder is set; events are not written");
        return;
    }
    nlohmann::ordered_json line = {{"time", formatIsoDateTime(clockNow())}, {"event", event}};
    std::ofstream out(folder_ / "analytics.jsonl", std::ios::app | std::ios::binary);
    if (out) out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) {
        warnOnce("analytics: cannot write " + (folder_ / "analytics.jsonl").string());
        return;
    }
    warned_ = false;
}
void LocalAnalytics::warnOnce(const std::string& line) {
    if (warned_) return;
    warned_ = true;
    logLine(line);
}

namespace {

// The current world's service; a world without one (a tool, a test) reaches this process's.
LocalAnalytics& localAnalytics() {
    if (LocalAnalytics* a = currentWorld().analytics) return *a;
    static LocalAnalytics unowned;
    return unowned;
}

} // namespace

AnalyticsService& analytics() { return localAnalytics(); }

} // namespace tv
