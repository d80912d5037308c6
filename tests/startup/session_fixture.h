// A game session in a fresh temporary profile, the way the program starts one.
#pragma once
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/session.h"
#include "engine/engine.h"
#include "store/sqlite_store.h"

// Declare it before the session that uses it: locals are destroyed in reverse order, so the
// session closes before the folder is removed.
struct TempProfile {
    std::filesystem::path dir;
    TempProfile() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("torvaline-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~TempProfile() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(dir, ec);
    }
    /// Writes values into the profile before a session opens it.
    template <class F> void prepare(F&& write) {
        std::string error;
        auto store = tv::SqliteStore::open(dir, error);
        // ASSERT_TRUE leaves only this function; the calling test goes on unless it checks for a
        // fatal failure.
        ASSERT_TRUE(store) << error;
        write(*store);
        store->flushAtQuit();
    }
};

inline app::SessionOptions testOptions(const std::filesystem::path& profile, std::string language = "English") {
    app::SessionOptions o = app::offlineOptions(profile);
    o.systemLanguage = std::move(language);
    return o;
}

inline std::unique_ptr<app::GameSession> startSession(const app::SessionOptions& o) {
    std::string error;
    auto s = app::GameSession::start(o, error);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed start comes back
    // as null and callers must check it before use.
    EXPECT_TRUE(s) << error;
    return s;
}
