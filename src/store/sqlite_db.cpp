/*
 * Wraps the SQLite C calls in two move-only owners, one for a connection and one for a prepared
 * statement, and passes SQLite's result codes back to the caller. A connection is opened first,
 * then statements are prepared on its handle, stepped and reset. The text and integrity queries
 * build on a short-lived statement of their own. Error text comes from the connection, so it has
 * to be read before the connection is closed or used again.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace tv::store_internal {

// The source is left with null, which sqlite3_finalize ignores, so the handle is finalized once.
Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

int Statement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    // The length is passed along, so the view needs no terminating zero. The persistent flag tells
    // SQLite the statement will be kept and reused.
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &stmt_, nullptr);
}

int Statement::step() { return sqlite3_step(stmt_); }

// sqlite3_reset alone keeps the bound values; clearing them also drops pointers to caller text
// bound as SQLITE_STATIC.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::runOnce() {
    // The step's code is kept because the reset that follows discards its own.
    const int rc = step();
    reset();
    return rc;
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Database::~Database() { close(); }

int Database::open(const std::filesystem::path& file, bool readOnly, std::string& error) {
    close();
    // The store guards the connection with its own mutex.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It holds the detailed
        // message, so that is copied before close() releases it.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return rc;
    }
    sqlite3_extended_result_codes(db_, 0);
    setBusyTimeout(2000);
    keepFilesOnClose(true);
    return rc;
}

void Database::keepFilesOnClose(bool keep) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

void Database::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void Database::close() {
    if (db_) {
        // The v2 call accepts statements that are still unfinalized and frees the connection once
        // the last of them is gone.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int Database::exec(std::string_view sql, std::string& error) {
    char* message = nullptr;
    // sqlite3_exec needs zero-terminated text, which a string_view does not promise.
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

int Database::queryText(std::string_view sql, std::string& text, std::string& error) {
    text.clear();
    Statement statement;
    int rc = statement.prepare(db_, sql);
    if (rc != SQLITE_OK) {
        error = message();
        return rc;
    }
    rc = statement.step();
    if (rc == SQLITE_ROW) {
        // A NULL column leaves text empty, just as a missing row does; both return SQLITE_OK.
        if (const unsigned char* first = sqlite3_column_text(statement.get(), 0))
            text.assign(reinterpret_cast<const char*>(first),
                        static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0)));
        return SQLITE_OK;
    }
    if (rc == SQLITE_DONE) return SQLITE_OK;
    error = message();
    return rc;
}

bool Database::checkIntegrity(bool quick, std::string& problem, int& code) {
    std::string answer;
    code = queryText(quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)", answer, problem);
    if (code != SQLITE_OK) return false;
    if (answer == "ok") return true;
    problem = "integrity check found: " + answer;
    code = SQLITE_CORRUPT;
    return false;
}

std::string Database::message() const { return db_ ? sqlite3_errmsg(db_) : "no connection"; }

int Database::systemError() const {
    if (!db_) return 0;
    if (const int recorded = sqlite3_system_errno(db_)) return recorded;
    int error = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK && error) return error;
    // A failed write of the log leaves its errno only with the log's file.
    sqlite3_file* journal = nullptr;
    // Cleared again so that a value left by the previous query cannot pass for the journal's
    // errno.
    error = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal &&
        journal->pMethods && journal->pMethods->xFileControl)
        journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}

bool isBusyCode(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace tv::store_internal
