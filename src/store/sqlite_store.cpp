// PreferenceStore on SQLite.
//
// [SECTION] File names and small file helpers
// [SECTION] Opening one file: checks and loading
// [SECTION] SqliteStore::open and recovery
// [SECTION] Values
// [SECTION] Commit, quit flush, last good copy
//
// The values live in a ValueTable; the file is profile.db with one table
// `prefs(key, type, value)`. The keys changed during a frame are written in one transaction
// at the frame's end (endFrame), so a crash loses at most the frame under way; the one
// exception are the keys the program names as deferred (the odometer's metres, which change
// in nearly every frame of a drive and are worth little each): a frame that changed nothing
// else leaves them in memory until a frame changes any other key (they go in its
// transaction), or until the oldest of them has waited kDeferredWait (one second) of frame
// time, or the quit flush. So a kill loses at most the last second of deferred keys and
// nothing else, and a frame's changes never reach the file in parts.
//
// On a local disk (the default settings) the file is in WAL mode (synchronous=NORMAL) with
// locking_mode=EXCLUSIVE:
// the folder lock below already keeps other programs out, so the connection takes its file
// lock once and keeps it, a commit costs no locking calls and the write-ahead log needs no
// shared-memory file. In the browser (writeAheadLog false) the profile folder is copied file by file into the
// browser's storage after writes, each changed file whole: there the file keeps a rollback
// journal (journal_mode=DELETE), which is gone again after each commit, so only profile.db
// itself (a few pages) changes, not a log that grows to megabytes. At a clean quit the WAL is
// checkpointed and profile.last-good.db refreshed through the backup API; it is
// what open() falls back to when profile.db is damaged. A damaged file is never removed:
// it is renamed to profile.db.damaged-N (with its -wal and -shm side files). Only damage
// (SQLite finds the file corrupt or not a database) sets a file aside; a full disk, an I/O
// error or a refused permission stop the start and leave every file as it is. With no usable
// profile the last good copy, then the newest readable file set aside, is restored before a
// fresh profile starts. The folder itself is locked (flock) while the store is open, so a
// second program on the same profile is refused instead of overwriting the first one's values.

#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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


/// Frame time is summed in floats: a wait this much short of the mark counts as reached.
constexpr double kWaitSlack = 1e-6;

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

/// The files earlier starts set aside (`profile.db.damaged-N`, `profile.last-good.db.damaged-N`),
/// newest first: by the later of the file's and its write-ahead log's modification time.
std::vector<fs::path> setAsideFiles(const fs::path& folder) {
    struct Found {
        fs::path file;
        fs::file_time_type time;
        long number = 0;
    };
    std::vector<Found> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* base : {kFileName, kLastGoodName}) {
            const std::string prefix = std::string(base) + ".damaged-";
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code timeError;
            Found f{it->path(), fs::last_write_time(it->path(), timeError), std::stol(digits)};
            if (timeError) continue;
            const fs::path wal = withSuffix(it->path(), "-wal");
            if (pathExists(wal)) f.time = std::max(f.time, fs::last_write_time(wal, timeError));
            found.push_back(std::move(f));
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time > b.time : a.number > b.number;
    });
    std::vector<fs::path> files;
    for (auto& f : found) files.push_back(std::move(f.file));
    return files;
}

/// The outcome of restoring one file.
struct Restore {
    enum Kind { Restored, SourceDamaged, SourceUnreadable, WriteFailed } kind = Restored;
    int code = SQLITE_OK;   ///< SQLite's result code of the failing step
    int systemError = 0;    ///< the errno behind a failed write
    std::string reason;
};

/// Writes a checked copy of the database `source` (read through its write-ahead log, never
/// changed) to `target` by way of a temporary name. A failure says whether the source is
/// damaged or unreadable, or the copy could not be written (a full disk, ...).
Restore restoreDatabase(const fs::path& source, const fs::path& target) {
    Restore r;
    Database from;
    int code = from.open(source, true, r.reason);
    if (code == SQLITE_OK && !from.checkIntegrity(false, r.reason, code) && code == SQLITE_OK) code = SQLITE_CORRUPT;
    if (code != SQLITE_OK) {
        const int primary = code & 0xff;
        r.kind = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Restore::SourceDamaged : Restore::SourceUnreadable;
        r.code = code;
        return r;
    }
    const fs::path temporary = withSuffix(target, ".restoring");
    std::error_code ec;
    fs::remove(temporary, ec);
    fs::remove(withSuffix(temporary, "-journal"), ec);
    r.kind = Restore::WriteFailed;
    {
        Database copy;
        if ((r.code = copy.open(temporary, false, r.reason)) == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", from.get(), "main");
            if (!backup) {
                r.code = sqlite3_errcode(copy.get());
                r.reason = copy.message();
            } else {
                sqlite3_backup_step(backup, -1);
                r.code = sqlite3_backup_finish(backup);
                std::string mode;
                if (r.code == SQLITE_OK) r.code = copy.queryText("PRAGMA journal_mode=DELETE", mode, r.reason);
                else r.reason = copy.message();
            }
            if (r.code != SQLITE_OK) r.systemError = copy.systemError();
        }
    }
    if (r.code == SQLITE_OK) {
        syncPath(temporary);
        fs::rename(temporary, target, ec);
        if (ec) {
            r.code = SQLITE_IOERR;
            r.systemError = ec.value();
            r.reason = ec.message();
        }
    }
    if (r.code != SQLITE_OK) {
        fs::remove(temporary, ec);
        return r;
    }
    syncPath(target.parent_path());
    r.kind = Restore::Restored;
    return r;
}

/// True for the result codes that mean the file itself is damaged.
bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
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
    SqliteStoreSettings settings;
    fs::path file;
    fs::path lastGood;
    ValueTable values;

    std::mutex dbMutex;  ///< guards everything below: the connection and the commit batch
    Database db;
    Statement begin, commit, rollback, upsert, removeAll;
    ChangeBatch batch;
    bool commitFailing = false;  ///< a failure is logged once until a commit succeeds again
    size_t unwritten = 0;        ///< changes the quit flush could not write
    size_t committed = 0;        ///< transactions written since the store opened
    size_t committedUrgent = 0;  ///< ... of them those holding a change that may not wait
    std::optional<double> deferredSince;  ///< when the waiting deferred changes were first seen
    int folderLock = -1;         ///< the profile folder, opened and flock-ed for the store's life

    ~Impl() {
        if (folderLock >= 0) ::close(folderLock);
    }

    /// The outcome of one attempt to open the profile file.
    struct Attempt {
        bool ok = false;
        int code = SQLITE_OK;    ///< SQLite's result code of the failing step
        int systemError = 0;     ///< the errno behind it, when the system refused something
        std::string reason;      ///< why it failed, for the log line
        bool damaged() const { return isDamageCode(code); }
        bool busy() const { return store_internal::isBusyCode(code); }
    };

    Attempt openFile();
    int loadValues(std::string& reason);
    std::string stopMessage(const Attempt& attempt) const;
    struct Recovery {
        bool recovered = false;
        std::optional<Attempt> stop;   ///< writing failed: the start stops with this
    };
    Recovery recover(std::string& story, const std::optional<fs::path>& justSetAside);
    bool commitLocked();
    void refreshLastGood();
};

SqliteStore::Impl::Attempt SqliteStore::Impl::openFile() {
    Attempt attempt;
    // Side files this attempt creates go again when it fails: a log it created holds at most
    // the table of a fresh profile and the trial write below, never a value.
    const fs::path wal = withSuffix(file, "-wal"), shm = withSuffix(file, "-shm");
    const bool hadWal = pathExists(wal), hadShm = pathExists(shm);
    auto fail = [&](int code, std::string reason) {
        attempt.code = code;
        if (db) attempt.systemError = db.systemError();
        attempt.reason = std::move(reason);
        begin = {}, commit = {}, rollback = {}, upsert = {}, removeAll = {};
        db.close();
        std::error_code ec;
        if (!hadWal && pathExists(wal)) {
            fs::remove(wal, ec);
            if (!hadShm) fs::remove(shm, ec);
        }
        return attempt;
    };

    std::string error, text;
    int code = db.open(file, false, error);
    if (code != SQLITE_OK) return fail(code, error);
    // Before the first read, so that the write-ahead log never uses a shared-memory file.
    if (settings.writeAheadLog && (code = db.queryText("PRAGMA locking_mode=EXCLUSIVE", text, error)) != SQLITE_OK)
        return fail(code, error);
    // SQLite falls back to reading a file it may not write; a profile must take the changes.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
    if (!db.checkIntegrity(false, error, code)) return fail(code, error);

    const char* journalMode = settings.writeAheadLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE";
    if ((code = db.queryText(journalMode, text, error)) != SQLITE_OK) return fail(code, error);
    if (text != (settings.writeAheadLog ? "wal" : "delete")) return fail(SQLITE_CANTOPEN, "the journal mode cannot be set up");
    if ((code = db.exec("PRAGMA synchronous=NORMAL;"
                        "CREATE TABLE IF NOT EXISTS prefs ("
                        " key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;",
                        error)) != SQLITE_OK)
        return fail(code, error);
    // A trial write, so that a profile that cannot take a commit (a full disk, a file-size
    // limit) stops the start instead of the first frame's changes: the header's user version
    // written as it is, which changes no value and no byte of the file.
    if ((code = db.queryText("PRAGMA user_version", text, error)) != SQLITE_OK ||
        (code = db.exec("PRAGMA user_version=" + std::to_string(std::atoi(text.c_str())), error)) != SQLITE_OK)
        return fail(code, error);

    sqlite3* handle = db.get();
    if ((code = begin.prepare(handle, "BEGIN IMMEDIATE")) != SQLITE_OK ||
        (code = commit.prepare(handle, "COMMIT")) != SQLITE_OK ||
        (code = rollback.prepare(handle, "ROLLBACK")) != SQLITE_OK ||
        (code = removeAll.prepare(handle, "DELETE FROM prefs")) != SQLITE_OK ||
        (code = upsert.prepare(handle, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
                                       " ON CONFLICT (key) DO UPDATE SET type = ?2, value = ?3")) != SQLITE_OK)
        return fail(code, db.message());
    if ((code = loadValues(error)) != SQLITE_OK) return fail(code, error);
    db.keepFilesOnClose(false);  // a healthy profile: checkpoint when the game closes it
    db.setBusyTimeout(kCommitBusyMillis);
    attempt.ok = true;
    return attempt;
}

std::string SqliteStore::Impl::stopMessage(const Attempt& attempt) const {
    const fs::path folder = file.parent_path();
    const int primary = attempt.code & 0xff;
    if (attempt.busy())
        return "the profile " + file.string() + " is in use by another program (" + attempt.reason + ")";
    if (primary == SQLITE_FULL || attempt.systemError == ENOSPC || attempt.systemError == EDQUOT)
        return "the disk holding the profile folder " + folder.string() + " is full (" + attempt.reason +
               "); free some space and start again";
    if (attempt.systemError == EFBIG)
        return "the profile " + file.string() + " cannot grow past the file-size limit of this process (" +
               attempt.reason + "); nothing was changed";
    if (primary == SQLITE_IOERR)
        return "reading or writing the profile " + file.string() + " failed with an I/O error (" + attempt.reason +
               "); nothing was changed";
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_AUTH) {
        if (::access(folder.c_str(), W_OK) != 0)
            return "the profile folder " + folder.string() + " is not writable (" + std::strerror(errno) +
                   "); the game needs to write its profile there";
        if (pathExists(file) && ::access(file.c_str(), W_OK) != 0)
            return "the profile " + file.string() + " cannot be written (" + std::strerror(errno) +
                   "); the game needs to write its profile there";
        return "the profile " + file.string() + " cannot be written (" + attempt.reason + ")";
    }
    return "the profile " + file.string() + " cannot be used (" + attempt.reason + "); nothing was changed";
}

int SqliteStore::Impl::loadValues(std::string& reason) {
    Statement select;
    if (int code = select.prepare(db.get(), "SELECT key, type, value FROM prefs"); code != SQLITE_OK) {
        reason = "its table cannot be read: " + db.message();
        return code;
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
        return code;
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
    return SQLITE_OK;
}

// ---------------------------------------------------------------------------------------
// [SECTION] SqliteStore::open and recovery
// ---------------------------------------------------------------------------------------

SqliteStore::SqliteStore() : impl_(std::make_unique<Impl>()) {}

SqliteStore::~SqliteStore() {
    std::lock_guard lock(impl_->dbMutex);
    if (impl_->db) impl_->commitLocked();
}

SqliteStore::Impl::Recovery SqliteStore::Impl::recover(std::string& story, const std::optional<fs::path>& justSetAside) {
    Recovery result;
    std::error_code ec;
    // Side files of a profile that is gone or empty belong to nothing a restored file could use.
    for (const char* suffix : {"-shm", "-journal"}) fs::remove(withSuffix(file, suffix), ec);
    std::vector<fs::path> candidates;
    if (pathExists(lastGood)) candidates.push_back(lastGood);
    for (fs::path& aside : setAsideFiles(file.parent_path()))
        if (!justSetAside || aside != *justSetAside) candidates.push_back(std::move(aside));

    for (const fs::path& source : candidates) {
        Restore r = restoreDatabase(source, file);
        if (r.kind == Restore::Restored) {
            const Attempt restored = openFile();
            if (restored.ok) {
                story += "; restored " + std::string(source == lastGood ? "the last good copy " : "the newest readable file set aside, ") +
                         source.string();
                result.recovered = true;
                return result;
            }
            // The copy is ours and its source stays; only the copy goes.
            for (const char* suffix : kSideSuffixes) fs::remove(withSuffix(file, suffix), ec);
            fs::remove(file, ec);
            r = {restored.damaged() ? Restore::SourceDamaged : Restore::WriteFailed, restored.code, restored.systemError,
                 restored.reason};
        }
        if (r.kind == Restore::WriteFailed) {
            // Not the source's fault: stop here, every file kept as it is, and try again next start.
            story += "; restoring " + source.string() + " failed (" + r.reason + ")";
            result.stop = Attempt{false, r.code, r.systemError, r.reason};
            return result;
        }
        if (source == lastGood && r.kind == Restore::SourceDamaged) {
            std::string moveError;
            const std::optional<fs::path> lastGoodAside = moveAside(lastGood, moveError);
            story += "; the last good copy " + lastGood.string() + " is unusable too (" + r.reason + ")" +
                     (lastGoodAside ? ", kept it as " + lastGoodAside->string() : ", and " + moveError);
        } else {
            story += "; " + source.string() + " is unreadable (" + r.reason + ")";
        }
    }
    if (candidates.empty()) story += "; there is no last good copy " + lastGood.string();
    return result;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& folder, std::string& error, SqliteStoreSettings settings) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        error = "the profile folder " + folder.string() + " cannot be used: " +
                (ec ? ec.message() : std::string("it is not a folder"));
        return nullptr;
    }

    std::unique_ptr<SqliteStore> store(new SqliteStore());
    Impl& impl = *store->impl_;
    impl.settings = settings;
    impl.file = folder / kFileName;
    impl.lastGood = folder / kLastGoodName;

    // One program a profile: the lock on the folder lasts as long as the store.
    impl.folderLock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (impl.folderLock < 0) {
        error = "the profile folder " + folder.string() + " cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(impl.folderLock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            error = "the profile folder " + folder.string() + " is in use by another running game; close it first or give another --profile";
            return nullptr;
        }
        // A file system without locks: the game runs, but a second program would go unnoticed.
        logLine("store: the profile folder " + folder.string() + " cannot be locked (" + std::strerror(errno) +
                "); another program on it would not be noticed");
    }

    // A file of no bytes (and no log) is a profile that was never written: no damage.
    auto sizeOf = [](const fs::path& p) {
        std::error_code e;
        const auto size = fs::file_size(p, e);
        return e ? std::uintmax_t(0) : size;
    };
    const bool existed = pathExists(impl.file);
    const bool written = existed && (sizeOf(impl.file) > 0 || sizeOf(withSuffix(impl.file, "-wal")) > 0);
    const bool somethingToRecover = pathExists(impl.lastGood) || !setAsideFiles(folder).empty();

    std::string story;
    std::optional<fs::path> aside;
    if (written || !somethingToRecover) {
        Impl::Attempt attempt = impl.openFile();
        if (attempt.ok) return store;
        if (!written || !attempt.damaged()) {
            error = impl.stopMessage(attempt);
            return nullptr;
        }
        // The file is damaged: keep it aside, then try the last good copy, then start afresh.
        aside = moveAside(impl.file, error);
        if (!aside) {
            error = "the profile " + impl.file.string() + " is damaged (" + attempt.reason +
                    ") and cannot be moved aside: " + error;
            return nullptr;
        }
        story = "store: " + impl.file.string() + " could not be used (" + attempt.reason + "); kept it as " + aside->string();
    } else {
        story = "store: " + impl.file.string() + (existed ? " is empty" : " is missing");
        // An empty file is no profile of its own; a restored one takes its place.
        if (existed) fs::remove(impl.file, ec);
    }

    const Impl::Recovery recovery = impl.recover(story, aside);
    if (recovery.recovered) {
        logLine(story);
        return store;
    }
    if (recovery.stop) {
        logLine(story);
        error = impl.stopMessage(*recovery.stop);
        return nullptr;
    }
    Impl::Attempt attempt = impl.openFile();
    if (!attempt.ok) {
        logLine(story);
        error = impl.stopMessage(attempt);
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
size_t SqliteStore::unwrittenChanges() const {
    std::lock_guard lock(impl_->dbMutex);
    return impl_->unwritten;
}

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
        ++committed;
        if (batch.urgent) ++committedUrgent;
        deferredSince.reset();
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

size_t SqliteStore::committedBatches() const {
    std::lock_guard lock(impl_->dbMutex);
    return impl_->committed;
}

size_t SqliteStore::committedUrgentBatches() const {
    std::lock_guard lock(impl_->dbMutex);
    return impl_->committedUrgent;
}

void SqliteStore::setDeferredKeys(std::span<const std::string_view> keys) {
    impl_->values.setDeferredKeys(std::vector<std::string>(keys.begin(), keys.end()));
}

void SqliteStore::endFrame(double realSeconds) {
    std::lock_guard lock(impl_->dbMutex);
    switch (impl_->values.pending()) {
    case store_internal::Pending::Nothing:
        impl_->deferredSince.reset();
        return;
    case store_internal::Pending::OnlyDeferred:
        if (!impl_->deferredSince) impl_->deferredSince = realSeconds;
        if (realSeconds - *impl_->deferredSince < kDeferredWait - kWaitSlack) return;
        break;
    case store_internal::Pending::Urgent:
        break;
    }
    impl_->commitLocked();
}

void SqliteStore::commitFrame() {
    std::lock_guard lock(impl_->dbMutex);
    impl_->commitLocked();
}

void SqliteStore::flushAtQuit() {
    std::lock_guard lock(impl_->dbMutex);
    if (!impl_->commitLocked()) {
        // The last good copy must not miss the last changes; the run ends with them unwritten.
        impl_->unwritten = impl_->batch.count + (impl_->batch.clearFirst ? 1 : 0);
        logLine("store: " + std::to_string(impl_->unwritten) + " change(s) could not be written to " +
                impl_->file.string() + " and are lost");
        return;
    }
    impl_->unwritten = 0;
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
