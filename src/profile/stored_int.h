// Arithmetic on stored whole numbers the way the profile keeps them: 32 bits, wrapping round at
// the ends instead of failing (no bound is applied to money or to the garage-start count).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/store.h"

namespace profile {

/// a + b in 32-bit two's complement: 2147483647 + 1 gives -2147483648.
constexpr int wrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

/// Adds amount to the int stored under key (absent reads 0), wrapping like wrappingAdd.
inline void addToStoredInt(std::string_view key, int amount) {
    tv::PreferenceStore& store = tv::store();
    store.setInt(key, wrappingAdd(store.getInt(key), amount));
}

} // namespace profile
