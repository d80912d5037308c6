// A fresh profile folder per test and the store's log lines.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/app.h"
#include "store/sqlite_store.h"

namespace tv::test {

namespace fs = std::filesystem;

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised tests have slashes in their names
        folder = fs::temp_directory_path() / ("torvaline-store-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    /// Opens the profile in `folder`; fails the test when it cannot.
    std::unique_ptr<SqliteStore> openStore() {
        std::string error;
        auto store = SqliteStore::open(folder, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    /// The log lines of the store written since the last call.
    std::vector<std::string> newStoreLines() {
        std::vector<std::string> lines;
        const auto& all = logLines();
        for (; seenLines_ < all.size(); ++seenLines_)
            if (all[seenLines_].rfind("store: ", 0) == 0) lines.push_back(all[seenLines_]);
        return lines;
    }

    static void writeBytes(const fs::path& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    /// PRAGMA integrity_check of a file, run without the store: "ok" or what SQLite says.
    static std::string integrityOf(const fs::path& file) {
        sqlite3* db = nullptr;
        std::string answer = "cannot open";
        if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
                sqlite3_step(check) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            else
                answer = sqlite3_errmsg(db);
            sqlite3_finalize(check);
        }
        sqlite3_close(db);
        return answer;
    }
    static std::string readBytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    /// Runs `body` in a child process that ends with its result as exit code, without running
    /// any destructor (as a killed game ends; the body leaves its store open): the file then
    /// holds only what the commits wrote. Returns that code, or -1 when the child did not exit.
    static int inChild(const std::function<int()>& body) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(body());
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    fs::path dbFile() const { return folder / "profile.db"; }
    fs::path lastGoodFile() const { return folder / "profile.last-good.db"; }

private:
    Engine engine_{EngineOptions{.echoLog = false}};
    size_t seenLines_ = 0;
};

} // namespace tv::test
