// PreferenceStore on SQLite.
//
// [SECTION] File names and small file helpers
// [SECTION] Opening one file: checks and loading
// [SECTION] SqliteStore::open and recovery
// [SECTION] Values
// [SECTION] Commit, quit flush, last good copy
//
// The values live in a ValueTable; the file is profile.db (WAL, synchronous=NORMAL) with one
// table `prefs(key, type, value)`. The keys changed during a frame are written in one
// transaction by commitFrame, so a crash loses at most the frame under way. At a clean quit
// the WAL is checkpointed and profile.last-good.db refreshed through the backup API; it is
// what open() falls back to when profile.db is damaged. A damaged file is never removed:
// it is renamed to profile.db.damaged-N (with its -wal and -shm side files).

#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <system_error>

#include "platform/app.h"
#include "store/sqlite_db.h"
#include "store/value_table.h"

namespace tv {

namespace fs = std::filesystem;
using store_internal::ChangeBatch;
using store_internal::Database;
using store_internal::Statement;
using store_internal::ValueTable;

// ---------------------------------------------------------------------------------------
// [SECTION] File names and small file helpers
// ---------------------------------------------------------------------------------------

namespace {

constexpr const char* kFileName = "profile.db";
constexpr const char* kLastGoodName = "profile.last-good.db";
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

/// A frame's commit waits at most this long for a lock held by another program; after that
/// the changes stay pending and the next frame tries again.
constexpr int kCommitBusyMillis = 10;

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

/// Renames `file` and its side files to the first free `<file>.damaged-N`. Nothing is
/// overwritten: a name is free only when none of its side-file names is taken either.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    fs::path target;
    for (int n = 1;; ++n) {
        target = withSuffix(file, ".damaged-" + std::to_string(n));
        bool taken = pathExists(target);
        for (const char* suffix : kSideSuffixes) taken = taken || pathExists(withSuffix(target, suffix));
        if (!taken) break;
    }
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        error = "renaming " + file.string() + " failed: " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kSideSuffixes) {
        const fs::path side = withSuffix(file, suffix);
        if (!pathExists(side)) continue;
        fs::rename(side, withSuffix(target, suffix), ec);
        if (ec) {
            error = "renaming " + side.string() + " failed: " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

/// fsync of a file or folder, so a rename or copy survives a power cut.
void syncPath(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// Copies a closed database file to `target` by way of a temporary name, so that a crash
/// never leaves half a copy under the target's name.
bool copyDatabaseFile(const fs::path& source, const fs::path& target, std::string& error) {
    const fs::path temporary = withSuffix(target, ".restoring");
    std::error_code ec;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        syncPath(temporary);
        fs::rename(temporary, target, ec);
    }
    if (ec) {
        error = "copying " + source.string() + " to " + target.string() + " failed: " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    syncPath(target.parent_path());
    return true;
}

std::string inQuotes(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result.append(1, '"').append(text).append(1, '"');
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Opening one file: checks and loading
// ---------------------------------------------------------------------------------------

struct SqliteStore::Impl {
    fs::path file;
    fs::path lastGood;
    ValueTable values;

    std::mutex dbMutex;  ///< guards everything below: the connection and the commit batch
    Database db;
    Statement begin, commit, rollback, upsert, removeAll;
    ChangeBatch batch;
    bool commitFailing = false;  ///< a failure is logged once until a commit succeeds again

    /// The outcome of one attempt to open the profile file.
    struct Attempt {
        bool ok = false;
        bool busy = false;       ///< another program holds the file: not damage
        std::string reason;      ///< why it failed, for the log line
    };

    Attempt openFile(bool existedBefore);
    bool loadValues(std::string& reason);
    bool commitLocked();
    void refreshLastGood();
};

SqliteStore::Impl::Attempt SqliteStore::Impl::openFile(bool existedBefore) {
    Attempt attempt;
    auto fail = [&](int code, std::string reason) {
        attempt.busy = store_internal::isBusyCode(code);
        attempt.reason = std::move(reason);
        begin = {}, commit = {}, rollback = {}, upsert = {}, removeAll = {};
        db.close();
        return attempt;
    };

    std::string error;
    int code = db.open(file, false, error);
    if (code != SQLITE_OK) return fail(code, error);
    if (!db.checkIntegrity(false, error, code)) return fail(code, error);

    std::string text;
    if ((code = db.queryText("PRAGMA page_count", text, error)) != SQLITE_OK) return fail(code, error);
    if (existedBefore && text == "0") return fail(SQLITE_EMPTY, "the file is empty");

    if ((code = db.queryText("PRAGMA journal_mode=WAL", text, error)) != SQLITE_OK) return fail(code, error);
    if (text != "wal") return fail(SQLITE_ERROR, "the file does not take write-ahead logging");
    if ((code = db.exec("PRAGMA synchronous=NORMAL;"
                        "CREATE TABLE IF NOT EXISTS prefs ("
                        " key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;",
                        error)) != SQLITE_OK)
        return fail(code, error);

    sqlite3* handle = db.get();
    if ((code = begin.prepare(handle, "BEGIN IMMEDIATE")) != SQLITE_OK ||
        (code = commit.prepare(handle, "COMMIT")) != SQLITE_OK ||
        (code = rollback.prepare(handle, "ROLLBACK")) != SQLITE_OK ||
        (code = removeAll.prepare(handle, "DELETE FROM prefs")) != SQLITE_OK ||
        (code = upsert.prepare(handle, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
                                       " ON CONFLICT (key) DO UPDATE SET type = ?2, value = ?3")) != SQLITE_OK)
        return fail(code, db.message());
    if (!loadValues(error)) return fail(SQLITE_CORRUPT, error);
    db.keepFilesOnClose(false);  // a healthy profile: checkpoint when the game closes it
    db.setBusyTimeout(kCommitBusyMillis);
    attempt.ok = true;
    return attempt;
}

bool SqliteStore::Impl::loadValues(std::string& reason) {
    Statement select;
    if (select.prepare(db.get(), "SELECT key, type, value FROM prefs") != SQLITE_OK) {
        reason = "its table cannot be read: " + db.message();
        return false;
    }
    std::vector<StoreEntry> loaded;
    std::vector<std::string> skipped;
    sqlite3_stmt* row = select.get();
    int code = SQLITE_OK;
    while ((code = select.step()) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* data = sqlite3_column_text(row, column);
            return data ? std::string(reinterpret_cast<const char*>(data),
                                      static_cast<size_t>(sqlite3_column_bytes(row, column)))
                        : std::string();
        };
        std::string key = text(0);
        const std::string type = text(1);
        const int valueType = sqlite3_column_type(row, 2);
        if (type == kTypeInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (value >= INT_MIN && value <= INT_MAX) {
                loaded.push_back({std::move(key), static_cast<int>(value)});
                continue;
            }
        } else if (type == kTypeFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
            loaded.push_back({std::move(key), static_cast<float>(sqlite3_column_double(row, 2))});
            continue;
        } else if (type == kTypeString && valueType == SQLITE_TEXT) {
            loaded.push_back({std::move(key), text(2)});
            continue;
        }
        skipped.push_back(inQuotes(key) + " (" + type + ")");
    }
    if (code != SQLITE_DONE) {
        reason = "its table cannot be read: " + db.message();
        return false;
    }
    for (StoreEntry& entry : loaded) values.load(std::move(entry.key), std::move(entry.value));
    if (!skipped.empty()) {
        constexpr size_t kNamed = 5;
        std::string line = "store: skipped " + std::to_string(skipped.size()) + " row(s) of " + file.string() +
                           " whose value does not match its type:";
        for (size_t i = 0; i < skipped.size() && i < kNamed; ++i) line += (i ? ", " : " ") + skipped[i];
        if (skipped.size() > kNamed) line += ", ...";
        logLine(line);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] SqliteStore::open and recovery
// ---------------------------------------------------------------------------------------

SqliteStore::SqliteStore() : impl_(std::make_unique<Impl>()) {}

SqliteStore::~SqliteStore() {
    std::lock_guard lock(impl_->dbMutex);
    if (impl_->db) impl_->commitLocked();
}

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        error = "the profile folder " + folder.string() + " cannot be used: " +
                (ec ? ec.message() : std::string("it is not a folder"));
        return nullptr;
    }

    std::unique_ptr<SqliteStore> store(new SqliteStore());
    Impl& impl = *store->impl_;
    impl.file = folder / kFileName;
    impl.lastGood = folder / kLastGoodName;

    const bool existed = pathExists(impl.file);
    Impl::Attempt attempt = impl.openFile(existed);
    if (attempt.ok) return store;
    if (attempt.busy) {
        error = "the profile " + impl.file.string() + " is in use by another program (" + attempt.reason + ")";
        return nullptr;
    }
    if (!existed) {
        error = "the profile folder " + folder.string() + " cannot hold " + kFileName + ": " + attempt.reason;
        return nullptr;
    }

    // The file is damaged: keep it aside, then try the last good copy, then start afresh.
    const std::optional<fs::path> aside = moveAside(impl.file, error);
    if (!aside) {
        error = "the profile " + impl.file.string() + " is damaged (" + attempt.reason +
                ") and cannot be moved aside: " + error;
        return nullptr;
    }
    std::string story = "store: " + impl.file.string() + " could not be used (" + attempt.reason +
                        "); kept it as " + aside->string();

    if (pathExists(impl.lastGood)) {
        std::string problem;
        int code = SQLITE_OK;
        Database copy;
        bool usable = copy.open(impl.lastGood, true, problem) == SQLITE_OK && copy.checkIntegrity(false, problem, code);
        copy.close();
        if (usable && copyDatabaseFile(impl.lastGood, impl.file, problem)) {
            const Impl::Attempt restored = impl.openFile(true);
            if (restored.ok) {
                logLine(story + " and restored the last good copy " + impl.lastGood.string());
                return store;
            }
            problem = restored.reason;
            // The copy is ours and the original stays; only the copy goes.
            for (const char* suffix : kSideSuffixes) fs::remove(withSuffix(impl.file, suffix), ec);
            fs::remove(impl.file, ec);
            usable = false;
        }
        std::string moveError;
        const std::optional<fs::path> lastGoodAside = moveAside(impl.lastGood, moveError);
        story += "; the last good copy " + impl.lastGood.string() + " is unusable too (" + problem + ")" +
                 (lastGoodAside ? ", kept it as " + lastGoodAside->string() : ", and " + moveError);
    } else {
        story += "; there is no last good copy " + impl.lastGood.string();
    }

    attempt = impl.openFile(false);
    if (!attempt.ok) {
        logLine(story);
        error = "the profile folder " + folder.string() + " cannot hold a fresh " + kFileName + ": " + attempt.reason;
        return nullptr;
    }
    logLine(story + "; started a fresh profile");
    return store;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Values
// ---------------------------------------------------------------------------------------

int SqliteStore::getInt(std::string_view key) const { return impl_->values.getInt(key); }
float SqliteStore::getFloat(std::string_view key, float fallback) const { return impl_->values.getFloat(key, fallback); }
std::string SqliteStore::getString(std::string_view key) const { return impl_->values.getString(key); }
void SqliteStore::setInt(std::string_view key, int value) { impl_->values.setInt(key, value); }
void SqliteStore::setFloat(std::string_view key, float value) { impl_->values.setFloat(key, value); }
void SqliteStore::setString(std::string_view key, std::string_view value) { impl_->values.setString(key, value); }
bool SqliteStore::hasKey(std::string_view key) const { return impl_->values.hasKey(key); }
void SqliteStore::deleteAll() { impl_->values.deleteAll(); }
std::vector<StoreEntry> SqliteStore::entries() const { return impl_->values.entries(); }
const fs::path& SqliteStore::file() const { return impl_->file; }

// ---------------------------------------------------------------------------------------
// [SECTION] Commit, quit flush, last good copy
// ---------------------------------------------------------------------------------------

bool SqliteStore::Impl::commitLocked() {
    if (!values.takeChanges(batch)) return true;

    auto run = [&]() -> bool {
        if (begin.runOnce() != SQLITE_DONE) return false;
        if (batch.clearFirst && removeAll.runOnce() != SQLITE_DONE) return false;
        sqlite3_stmt* statement = upsert.get();
        for (size_t i = 0; i < batch.count; ++i) {
            const StoreEntry& entry = batch.entries[i];
            sqlite3_bind_text(statement, 1, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
            if (const int* number = std::get_if<int>(&entry.value)) {
                sqlite3_bind_text(statement, 2, kTypeInt, -1, SQLITE_STATIC);
                sqlite3_bind_int(statement, 3, *number);
            } else if (const float* real = std::get_if<float>(&entry.value)) {
                sqlite3_bind_text(statement, 2, kTypeFloat, -1, SQLITE_STATIC);
                sqlite3_bind_double(statement, 3, static_cast<double>(*real));
            } else {
                const std::string& text = std::get<std::string>(entry.value);
                sqlite3_bind_text(statement, 2, kTypeString, -1, SQLITE_STATIC);
                sqlite3_bind_text(statement, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
            if (upsert.runOnce() != SQLITE_DONE) return false;
        }
        return commit.runOnce() == SQLITE_DONE;
    };

    if (run()) {
        commitFailing = false;
        return true;
    }
    const std::string reason = db.message();
    if (!sqlite3_get_autocommit(db.get())) rollback.runOnce();
    values.restoreChanges(batch);
    if (!commitFailing)
        logLine("store: writing " + file.string() + " failed (" + reason + "); the changes stay in memory and are retried");
    commitFailing = true;
    return false;
}

void SqliteStore::commitFrame() {
    std::lock_guard lock(impl_->dbMutex);
    impl_->commitLocked();
}

void SqliteStore::flushAtQuit() {
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->commitLocked()) return;  // the last good copy must not miss the last changes
    std::string result, error;
    if (impl_->db.queryText("PRAGMA wal_checkpoint(TRUNCATE)", result, error) != SQLITE_OK)
        logLine("store: the checkpoint of " + impl_->file.string() + " failed: " + error);
    impl_->refreshLastGood();
}

void SqliteStore::Impl::refreshLastGood() {
    const fs::path temporary = withSuffix(lastGood, ".tmp");
    std::error_code ec;
    // Left over from a copy that was cut short; our own temporary files.
    fs::remove(temporary, ec);
    fs::remove(withSuffix(temporary, "-journal"), ec);

    std::string error;
    int code = SQLITE_OK;
    bool ok = false;
    {
        Database copy;
        if (copy.open(temporary, false, error) == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", db.get(), "main");
            if (!backup) {
                error = copy.message();
            } else {
                sqlite3_backup_step(backup, -1);
                code = sqlite3_backup_finish(backup);
                if (code != SQLITE_OK) error = copy.message();
            }
            // A plain rollback-journal file: it opens on its own, without side files.
            std::string mode;
            ok = code == SQLITE_OK && backup && copy.queryText("PRAGMA journal_mode=DELETE", mode, error) == SQLITE_OK &&
                 copy.checkIntegrity(true, error, code);
        }
    }
    if (ok) {
        fs::rename(temporary, lastGood, ec);
        if (ec) error = ec.message();
        ok = !ec;
    }
    if (!ok) {
        logLine("store: could not refresh the last good copy " + lastGood.string() + ": " + error);
        fs::remove(temporary, ec);
        return;
    }
    syncPath(lastGood.parent_path());
}

} // namespace tv
