// Arithmetic on stored whole numbers the way the profile keeps them: 32 bits, held at the ends
// instead of wrapping round (money collected at the top stays at the top, never turns negative).
#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/store.h"

namespace profile {

/// a + b held to the 32-bit range: 2147483647 + 1 gives 2147483647, -2147483648 - 1 gives
/// -2147483648.
constexpr int saturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

/// Adds amount to the int stored under key (absent reads 0), held like saturatingAdd.
inline void addToStoredInt(std::string_view key, int amount) {
    tv::PreferenceStore& store = tv::store();
    store.setInt(key, saturatingAdd(store.getInt(key), amount));
}

} // namespace profile
