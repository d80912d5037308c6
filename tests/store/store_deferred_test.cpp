// Keys named as deferred (the odometer's metres) wait in memory: what a game that ends without
// closing its store (a kill) finds in the file afterwards, frame by frame. A deferred change
// reaches the file with the next frame that changes any other key, once it has waited a
// second of frame time, at commitFrame and at the quit flush; a frame that changes another
// key writes at its end as always.

#include <array>

#include "store_fixture.h"

namespace tv::test {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr std::string_view kDeferred[] = {"metres"};

/// The frames of a game, in a child process; the clock is the frames' unscaled time.
struct Frames {
    SqliteStore& store;
    double now = 0;
    /// `count` frames of kFrame, each running `writes(frame index from 1)` before its end.
    void run(int count, const std::function<void(int)>& writes) {
        for (int i = 1; i <= count; ++i) {
            writes(i);
            now += kFrame;
            store.endFrame(now);
        }
    }
};

struct DeferredCase {
    const char* name;
    std::function<void(Frames&)> play;
    int metres;  ///< "metres" in the file afterwards, -1 absent
    int money;   ///< "Money" in the file afterwards, -1 absent
};

void PrintTo(const DeferredCase& c, std::ostream* os) { *os << c.name; }

const DeferredCase kCases[] = {
    {"an ordinary key is in the file at the end of its frame",
     [](Frames& f) { f.run(1, [&](int) { f.store.setInt("Money", 7); }); }, -1, 7},
    {"a deferred key alone waits up to a second",
     [](Frames& f) { f.run(30, [&](int i) { f.store.setInt("metres", i); }); }, -1, -1},
    {"a deferred key is written once its first change has waited a second",
     [](Frames& f) { f.run(31, [&](int i) { f.store.setInt("metres", i); }); }, 31, -1},
    {"the wait starts again after each write",
     [](Frames& f) { f.run(31 + 29, [&](int i) { f.store.setInt("metres", i); }); }, 31, -1},
    {"the next ordinary change takes the deferred ones with it",
     [](Frames& f) {
         f.run(5, [&](int i) { f.store.setInt("metres", i); });
         f.run(1, [&](int) {
             f.store.setInt("metres", 6);
             f.store.setInt("Money", 50);
         });
         f.run(3, [&](int i) { f.store.setInt("metres", 6 + i); });
     },
     6, 50},
    {"a deferred change in the frame after an ordinary one waits",
     [](Frames& f) {
         f.run(1, [&](int) { f.store.setInt("Money", 50); });
         f.run(1, [&](int) { f.store.setInt("metres", 2); });
     },
     -1, 50},
    {"frames without changes do not count towards the wait",
     [](Frames& f) {
         f.run(90, [](int) {});
         f.run(20, [&](int i) { f.store.setInt("metres", i); });
     },
     -1, -1},
    {"a frame writing the value already stored is no change",
     [](Frames& f) {
         f.run(1, [&](int) { f.store.setInt("Money", 3); });
         f.run(1, [&](int) {
             f.store.setInt("Money", 3);
             f.store.setInt("metres", 1);
         });
     },
     -1, 3},
    {"commitFrame writes the deferred keys at once",
     [](Frames& f) {
         f.run(2, [&](int i) { f.store.setInt("metres", i); });
         f.store.commitFrame();
     },
     2, -1},
    {"the quit flush writes the deferred keys",
     [](Frames& f) {
         f.run(2, [&](int i) { f.store.setInt("metres", i); });
         f.store.flushAtQuit();
     },
     2, -1},
    {"a deleteAll is written at the end of its frame with the deferred keys after it",
     [](Frames& f) {
         f.run(1, [&](int) { f.store.setInt("Money", 9); });
         f.run(1, [&](int) {
             f.store.deleteAll();
             f.store.setInt("metres", 4);
         });
     },
     4, -1},
};

class StoreDeferred : public StoreFixture, public ::testing::WithParamInterface<DeferredCase> {};

TEST_P(StoreDeferred, AKillFindsInTheFile) {
    const DeferredCase& c = GetParam();
    openStore().reset();  // the file exists before the game
    const int code = inChild([&] {
        std::string error;
        SqliteStore* store = SqliteStore::open(folder, error).release();  // never closed
        if (!store) return 3;
        store->setDeferredKeys(kDeferred);
        Frames frames{*store};
        c.play(frames);
        return 0;
    });
    ASSERT_EQ(code, 0);
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->hasKey("metres") ? store->getInt("metres") : -1, c.metres);
    EXPECT_EQ(store->hasKey("Money") ? store->getInt("Money") : -1, c.money);
    EXPECT_EQ(newStoreLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, StoreDeferred, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

using StoreDeferredBatches = StoreFixture;

TEST_F(StoreDeferredBatches, OnlyBatchesWithAnOrdinaryChangeCountAsUrgent) {
    auto store = openStore();
    ASSERT_TRUE(store);
    store->setDeferredKeys(kDeferred);
    Frames frames{*store};
    frames.run(45, [&](int i) { store->setInt("metres", i); });  // one write after a second
    frames.run(1, [&](int) { store->setString("Language", "TR"); });
    EXPECT_EQ(store->committedBatches(), 2u);
    EXPECT_EQ(store->committedUrgentBatches(), 1u);
}

} // namespace
} // namespace tv::test
