// A profile folder of its own for one benchmark run, removed when the run ends.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

/// A fresh folder under the system's temporary folder, named by `prefix` and a random number.
struct BenchProfile {
    std::filesystem::path dir;   ///< the folder, created at once
    explicit BenchProfile(const std::string& prefix = "torvaline-bench-") {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~BenchProfile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
