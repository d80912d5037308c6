// The local analytics service: the part of a World that tv::analytics() reaches.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/services.h"

namespace tv {

/// Events as one JSON object a line in analytics.jsonl of the profile folder.
class LocalAnalytics final : public AnalyticsService {
public:
    void setFolder(std::filesystem::path folder);   ///< unset: nothing is written
    void setEnabled(bool enabled) override;
    bool enabled() const override;
    void logEvent(const std::string& name) override;

private:
    void write(const std::string& event);            // needs mutex_ held
    void warnOnce(const std::string& line);

    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    bool enabled_ = false;
    bool warned_ = false;
};

} // namespace tv
