// The persistent key-value store that holds the whole player profile.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

/// Typed values (int, float, string) under string keys, kept across runs of the game.
/// Reads are in-memory lookups; the writes of a frame are committed together at its end.
/// Safe to call from one thread besides the main thread.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int getInt(std::string_view key) const = 0;                     ///< 0 when absent
    virtual float getFloat(std::string_view key, float fallback) const = 0; ///< fallback when absent
    virtual std::string getString(std::string_view key) const = 0;          ///< "" when absent
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteAll() = 0;                                           ///< removes every key
};

PreferenceStore& store();     ///< the running game's store

/// Small files of their own beside the profile's store (recordings and the like). A name is
/// letters, digits, '.', '_' and '-' only, not starting with '.'.
/// The bytes of a profile file; empty with error empty when there is no such file, empty with
/// error set when it is larger than maxBytes, unreadable, the name is not allowed or no
/// profile is open.
std::optional<std::string> readProfileFile(std::string_view name, std::size_t maxBytes, std::string& error);
/// Replaces a profile file as a whole: written to a new file, synced and renamed into place,
/// so the old file or the new one is there after a crash, never a part. False with error set.
bool writeProfileFile(std::string_view name, std::string_view bytes, std::string& error);

} // namespace tv
