// The profile's values in memory, with the keys changed since the last commit.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/sqlite_store.h"

namespace tv::store_internal {

/// The changes taken out of the table for one commit: a removal of every key first (when
/// the frame held a deleteAll), then the current values of the keys changed after it.
struct ChangeBatch {
    bool clearFirst = false;
    bool urgent = false;             ///< holds a change to a key that may not wait (or the removal)
    std::vector<StoreEntry> entries; ///< only the first `count` are in use (the rest keep capacity)
    size_t count = 0;
    bool empty() const { return !clearFirst && count == 0; }
};

/// What the changes not yet taken out hold.
enum class Pending { Nothing, OnlyDeferred, Urgent };

/// Typed values under string keys. Every call locks one mutex, so the table may be used
/// from the main thread and one other thread; lookups by string_view allocate nothing.
class ValueTable {
public:
    ValueTable();

    int getInt(std::string_view key) const;
    float getFloat(std::string_view key, float fallback) const;
    std::string getString(std::string_view key) const;
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteAll();                                  ///< every key goes; the removal is a change too

    void load(std::string key, StoredValue value);    ///< a value read from the file: not a change
    /// Names the keys whose changes may wait for a later commit (replaces the earlier list).
    void setDeferredKeys(const std::vector<std::string>& keys);
    Pending pending() const;                           ///< what the changes not yet taken hold
    std::vector<StoreEntry> entries() const;           ///< sorted by key

    /// Moves the pending changes into `batch` (reusing its storage); false when there are none.
    bool takeChanges(ChangeBatch& batch);
    /// Puts back the changes of a batch whose commit failed, so the next commit retries them.
    void restoreChanges(const ChangeBatch& batch);

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    struct Slot {
        StoredValue value;
        bool dirty = false;
        bool deferred = false;  ///< the key is one of the deferred keys
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    /// Writes a value under `key` through `write` and marks the key changed, unless `holdsSame`
    /// says the stored value is already exactly that one. Caller holds the mutex.
    template <typename Same, typename Write>
    void assign(std::string_view key, Same&& holdsSame, Write&& write);
    void markDirty(Map::value_type& node);  ///< caller holds the mutex
    bool isDeferred(std::string_view key) const { return deferredKeys_.find(key) != deferredKeys_.end(); }

    mutable std::mutex mutex_;
    Map values_;
    std::vector<Map::value_type*> dirty_;  ///< map nodes are stable, so pointers stay valid
    bool clearPending_ = false;
    size_t urgentDirty_ = 0;               ///< entries of dirty_ that may not wait
    std::unordered_set<std::string, KeyHash, std::equal_to<>> deferredKeys_;
};

} // namespace tv::store_internal
