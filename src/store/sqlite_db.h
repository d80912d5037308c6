// A thin owner of an SQLite connection and its prepared statements, for the profile store.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tv::store_internal {

/// One prepared statement; reset after every use so it can run again.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    /// Prepares `sql` on `db`; returns the SQLite result code (SQLITE_OK on success).
    int prepare(sqlite3* db, std::string_view sql);
    sqlite3_stmt* get() const { return stmt_; }
    int step();                       ///< SQLITE_ROW, SQLITE_DONE or an error code
    void reset();                     ///< clears bindings and rewinds
    int runOnce();                    ///< step then reset; SQLITE_DONE (or ROW) on success

private:
    sqlite3_stmt* stmt_ = nullptr;
};

/// An open connection. Closing happens in the destructor.
class Database {
public:
    Database() = default;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    /// Opens `file` read-write (created when missing) or read-only. Returns the result code;
    /// on failure `error` holds SQLite's message and the object stays closed. The connection
    /// starts with keepFilesOnClose(true), so examining a file does not change it.
    int open(const std::filesystem::path& file, bool readOnly, std::string& error);
    void close();
    /// True: closing leaves the file and its write-ahead log as they are (no checkpoint, the
    /// log is not removed). False: the usual checkpoint on close.
    void keepFilesOnClose(bool keep);
    void setBusyTimeout(int milliseconds);  ///< how long a statement waits for another program's lock
    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

    /// Runs statements without results; returns the result code, message in `error`.
    int exec(std::string_view sql, std::string& error);
    /// Runs a statement and gives the text of the first column of its first row ("" when none).
    int queryText(std::string_view sql, std::string& text, std::string& error);
    /// PRAGMA integrity_check (or quick_check): true when the answer is "ok", else `problem`
    /// holds the first reported problem or the error message.
    bool checkIntegrity(bool quick, std::string& problem, int& code);
    std::string message() const;      ///< the connection's last error message
    /// The errno behind the last failed system call of the connection: SQLite's own record,
    /// else that of the database file, else that of its journal or write-ahead log (0: none).
    int systemError() const;

private:
    sqlite3* db_ = nullptr;
};

/// True for result codes that mean "someone else holds the file", not damage.
bool isBusyCode(int code);

} // namespace tv::store_internal
