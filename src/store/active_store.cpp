// tv::store(): the store of the current world.

#include "engine/world.h"
#include "platform/app.h"
#include "store/sqlite_store.h"
#include "store/value_table.h"

namespace tv {

namespace {

/// Used only when no store was installed (a tool or a test that never opened a profile):
/// the values work but live in memory for this run, and one log line says so.
class MemoryOnlyStore final : public PreferenceStore {
public:
    int getInt(std::string_view key) const override { return values_.getInt(key); }
    float getFloat(std::string_view key, float fallback) const override { return values_.getFloat(key, fallback); }
    std::string getString(std::string_view key) const override { return values_.getString(key); }
    void setInt(std::string_view key, int value) override { values_.setInt(key, value); }
    void setFloat(std::string_view key, float value) override { values_.setFloat(key, value); }
    void setString(std::string_view key, std::string_view value) override { values_.setString(key, value); }
    bool hasKey(std::string_view key) const override { return values_.hasKey(key); }
    void deleteAll() override { values_.deleteAll(); }

private:
    store_internal::ValueTable values_;
};

PreferenceStore& memoryOnlyStore() {
    static MemoryOnlyStore fallback;
    static const bool told = (logLine("store: no profile is open; values are kept in memory for this run only"), true);
    (void)told;
    return fallback;
}

} // namespace

PreferenceStore& store() {
    if (PreferenceStore* active = currentWorld().store) return *active;
    return memoryOnlyStore();
}

} // namespace tv
