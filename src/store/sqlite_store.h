// PreferenceStore on SQLite: in-memory reads, one transaction per frame (keys named as
// deferred may wait up to a second), recovery of a damaged file and a last good copy taken
// at each clean quit.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/store.h"

namespace tv {

/// One stored value with its type, as `dump store` lists it.
using StoredValue = std::variant<int, float, std::string>;
struct StoreEntry {
    std::string key;
    StoredValue value;
};

/// How the database keeps its changes on the folder's file system.
struct SqliteStoreSettings {
    /// A write-ahead log with the file locked for the connection (a local disk); false: a
    /// rollback journal, gone again after each commit (a folder copied file by file, a page's).
    bool writeAheadLog = true;
};

class SqliteStore final : public PreferenceStore {
public:
    /// Opens (or creates) profile.db in the folder and locks the folder while the store lives.
    /// A file SQLite finds corrupt or not a database is moved aside; with no usable profile the
    /// last good copy or else the newest readable file set aside is restored, else a fresh
    /// profile starts, and one log line says what happened. Returns nullptr, changing no file,
    /// when the disk is full, on an I/O error, when the profile or its folder cannot be written
    /// or another program uses the folder (error then holds a sentence naming it and why).
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& folder, std::string& error,
                                             SqliteStoreSettings settings = {});
    ~SqliteStore() override;

    int getInt(std::string_view key) const override;
    float getFloat(std::string_view key, float fallback) const override;
    std::string getString(std::string_view key) const override;
    void setInt(std::string_view key, int value) override;
    void setFloat(std::string_view key, float value) override;
    void setString(std::string_view key, std::string_view value) override;
    bool hasKey(std::string_view key) const override;
    void deleteAll() override;

    /// How long a change to a deferred key may wait in memory, in seconds of unscaled frame time.
    static constexpr double kDeferredWait = 1.0;
    /// Keys whose changes may wait (replaces the earlier list): a frame that changed only such
    /// keys is written with the next frame that changes any other key, or once the oldest of
    /// its changes has waited kDeferredWait; a kill then loses at most that much of them.
    void setDeferredKeys(std::span<const std::string_view> keys);
    /// The end of a frame at `realSeconds` of unscaled frame time: its changes in one
    /// transaction, unless they are only deferred ones that have not waited long enough.
    void endFrame(double realSeconds);
    void commitFrame();                       ///< writes every pending change in one transaction, now
    void flushAtQuit();                       ///< commit, full checkpoint, refresh the last good copy
    std::vector<StoreEntry> entries() const;  ///< every key, sorted by key
    const std::filesystem::path& file() const; ///< the database file
    size_t unwrittenChanges() const;          ///< changes the quit flush could not write (0 when all are on disk)
    size_t committedBatches() const;          ///< batches of changes written since the store opened
    size_t committedUrgentBatches() const;    ///< ... of them those with a change to a key that may not wait

private:
    SqliteStore();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tv
