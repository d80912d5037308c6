/*
 * Keeps typed values in a hash map and queues a pointer to each changed map node, so a commit
 * handles just what changed. The setters go through assign, which drops writes of an equal value,
 * and markDirty, which queues a node once. takeChanges copies the queued values into a batch and
 * empties the queue; after a failed commit, restoreChanges queues those keys again. One mutex
 * guards the map, the queue, the removal flag and the urgent count, because they must change
 * together.
 */
#include "store/value_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace tv::store_internal {

namespace {
constexpr size_t kExpectedKeys = 128;  ///< the profile holds a few dozen keys plus pickups
} // namespace

ValueTable::ValueTable() {
    values_.reserve(kExpectedKeys);
    dirty_.reserve(kExpectedKeys);
}

int ValueTable::getInt(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return 0;
    // A key held as another type reads like a missing one: after setFloat, getInt gives 0 although
    // hasKey is true.
    const int* value = std::get_if<int>(&found->second.value);
    return value ? *value : 0;
}

float ValueTable::getFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const float* value = std::get_if<float>(&found->second.value);
    return value ? *value : fallback;
}

std::string ValueTable::getString(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return {};
    const std::string* value = std::get_if<std::string>(&found->second.value);
    return value ? *value : std::string();
}

bool ValueTable::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

template <typename Same, typename Write>
void ValueTable::assign(std::string_view key, Same&& holdsSame, Write&& write) {
    auto found = values_.find(key);
    // A new key skips the equality test: its fresh slot already holds int 0, so a first setInt of
    // 0 would look unchanged and never reach a commit.
    if (found == values_.end()) {
        found = values_.emplace(std::string(key), Slot{}).first;
        found->second.deferred = isDeferred(key);
    } else if (holdsSame(found->second.value)) {
        return;
    }
    write(found->second.value);
    markDirty(*found);
}

void ValueTable::markDirty(Map::value_type& node) {
    // Three writes to one key between commits leave one queue entry, and takeChanges reads the
    // last value.
    if (node.second.dirty) return;
    node.second.dirty = true;
    dirty_.push_back(&node);
    if (!node.second.deferred) ++urgentDirty_;
}

void ValueTable::setInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    assign(
        key,
        [&](const StoredValue& stored) {
            // A stored value of another type counts as different, so the write replaces it and its
            // type.
            const int* old = std::get_if<int>(&stored);
            return old && *old == value;
        },
        [&](StoredValue& stored) { stored = value; });
}

void ValueTable::setFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    assign(
        key,
        [&](const StoredValue& stored) {
            // Bit equality: -0.0 replaces 0.0, and a NaN written twice is the same value.
            const float* old = std::get_if<float>(&stored);
            return old && std::bit_cast<std::uint32_t>(*old) == std::bit_cast<std::uint32_t>(value);
        },
        [&](StoredValue& stored) { stored = value; });
}

void ValueTable::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    assign(
        key,
        [&](const StoredValue& stored) {
            const std::string* old = std::get_if<std::string>(&stored);
            return old && *old == value;
        },
        [&](StoredValue& stored) {
            if (std::string* old = std::get_if<std::string>(&stored))
                old->assign(value);  // keeps the old buffer
            else
                stored.emplace<std::string>(value);
        });
}

void ValueTable::deleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    // The queued pointers refer to nodes just destroyed, and the removal makes those earlier
    // changes pointless.
    dirty_.clear();
    urgentDirty_ = 0;
    clearPending_ = true;
}

void ValueTable::load(std::string key, StoredValue value) {
    std::lock_guard lock(mutex_);
    // Looked up first, since the next statement moves the key away.
    const bool deferred = isDeferred(key);
    values_.insert_or_assign(std::move(key), Slot{std::move(value), false, deferred});
}

void ValueTable::setDeferredKeys(const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex_);
    deferredKeys_.clear();
    for (const std::string& key : keys) deferredKeys_.insert(key);
    // Recounted from zero because queued changes may switch class: with two urgent changes,
    // deferring one key brings the count from 2 to 1.
    urgentDirty_ = 0;
    for (auto& [key, slot] : values_) {
        slot.deferred = isDeferred(key);
        if (slot.dirty && !slot.deferred) ++urgentDirty_;
    }
}

Pending ValueTable::pending() const {
    std::lock_guard lock(mutex_);
    if (clearPending_ || urgentDirty_ > 0) return Pending::Urgent;
    return dirty_.empty() ? Pending::Nothing : Pending::OnlyDeferred;
}

std::vector<StoreEntry> ValueTable::entries() const {
    std::vector<StoreEntry> all;
    {
        std::lock_guard lock(mutex_);
        all.reserve(values_.size());
        for (const auto& [key, slot] : values_) all.push_back({key, slot.value});
    }
    // Sorts the copy after the lock is released, so setters wait only for the copying.
    std::sort(all.begin(), all.end(), [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    return all;
}

bool ValueTable::takeChanges(ChangeBatch& batch) {
    std::lock_guard lock(mutex_);
    batch.clearFirst = clearPending_;
    batch.urgent = clearPending_ || urgentDirty_ > 0;
    batch.count = dirty_.size();
    // The vector never shrinks: after a batch of 5, a batch of 2 leaves 5 entries with count 2.
    if (batch.entries.size() < batch.count) batch.entries.resize(batch.count);
    for (size_t i = 0; i < dirty_.size(); ++i) {
        auto& [key, slot] = *dirty_[i];
        batch.entries[i].key.assign(key);
        batch.entries[i].value = slot.value;
        // Lets a write made while this batch is being committed queue the key again for the next
        // one.
        slot.dirty = false;
    }
    dirty_.clear();
    urgentDirty_ = 0;
    clearPending_ = false;
    return !batch.empty();
}

void ValueTable::restoreChanges(const ChangeBatch& batch) {
    std::lock_guard lock(mutex_);
    // A key written again since keeps its newer value (it is already marked); a key removed
    // since by deleteAll is covered by the removal that deleteAll queued.
    if (batch.clearFirst) clearPending_ = true;
    // Stops at count because later entries are leftovers; markDirty counts urgency by the slot's
    // present class, not the batch's.
    for (size_t i = 0; i < batch.count; ++i) {
        const auto found = values_.find(std::string_view(batch.entries[i].key));
        if (found != values_.end()) markDirty(*found);
    }
}

} // namespace tv::store_internal
