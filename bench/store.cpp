// The profile store's costs: an in-memory read, an in-memory write, a frame commit of 10 keys.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

/// A profile the size of the game's (the fixed keys and some pickups) in a folder of its own.
class BenchProfile {
public:
    BenchProfile() {
        folder_ = fs::temp_directory_path() / ("torvaline-store-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        std::string error;
        store = tv::SqliteStore::open(folder_, error);
        if (!store) return;
        for (int i = 0; i < 60; ++i) store->setInt("pickup" + std::to_string(i), 1);
        store->setInt("Money", 1000);
        store->setString("Language", "TR");
        store->setFloat("TesselAdsTimer", 31.0f);
        store->commitFrame();
    }
    ~BenchProfile() {
        store.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::unique_ptr<tv::SqliteStore> store;

private:
    fs::path folder_;
};

void BM_ReadInt(benchmark::State& state) {
    BenchProfile profile;
    const std::string_view key = "Money";
    for (auto _ : state) benchmark::DoNotOptimize(profile.store->getInt(key));
}
BENCHMARK(BM_ReadInt);

void BM_ReadString(benchmark::State& state) {
    BenchProfile profile;
    for (auto _ : state) benchmark::DoNotOptimize(profile.store->getString("Language"));
}
BENCHMARK(BM_ReadString);

void BM_HasKeyAbsent(benchmark::State& state) {
    BenchProfile profile;
    for (auto _ : state) benchmark::DoNotOptimize(profile.store->hasKey("LastGiftDateTime"));
}
BENCHMARK(BM_HasKeyAbsent);

/// A changed value each time, so every write stores and marks its key.
void BM_WriteInt(benchmark::State& state) {
    BenchProfile profile;
    int money = 0;
    for (auto _ : state) profile.store->setInt("Money", ++money);
}
BENCHMARK(BM_WriteInt);

void BM_WriteString(benchmark::State& state) {
    BenchProfile profile;
    const char* languages[] = {"TR", "ALM"};
    int i = 0;
    for (auto _ : state) profile.store->setString("Language", languages[++i & 1]);
}
BENCHMARK(BM_WriteString);

/// One frame: 10 keys changed, then their commit in one transaction.
void BM_CommitFrame10Keys(benchmark::State& state) {
    BenchProfile profile;
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i) keys.push_back("pickup" + std::to_string(i));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (const std::string& key : keys) profile.store->setInt(key, frame);
        profile.store->commitFrame();
    }
}
BENCHMARK(BM_CommitFrame10Keys)->Unit(benchmark::kMicrosecond);

void BM_FlushAtQuit(benchmark::State& state) {
    BenchProfile profile;
    int frame = 0;
    for (auto _ : state) {
        profile.store->setInt("Money", ++frame);
        profile.store->flushAtQuit();
    }
}
BENCHMARK(BM_FlushAtQuit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
