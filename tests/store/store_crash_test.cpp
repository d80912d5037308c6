// A game killed at any moment: a child process writes frames until it gets SIGKILL, many
// times over. After each kill the profile opens without recovery, passes its integrity
// check and holds exactly the frames up to one of them: whole frames, none half applied.
// A key named as deferred is written in every frame, the others only in some: of the frames
// that were acknowledged, a kill may lose at most the last second's (30 frames') changes of
// the deferred key and no change of any other key.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "store_fixture.h"

namespace tv::test {
namespace {

constexpr int kRounds = 40;
constexpr int kClearEvery = 37;  ///< the frames that start with deleteAll
constexpr int kFlushEvery = 256;  ///< the frames followed by a quit flush (checkpoint and last good copy)
constexpr double kFrame = 1.0 / 30.0;  ///< the frames' unscaled time
/// A kill may lose this many acknowledged frames of the deferred key: one second.
constexpr int kMayLoseFrames = static_cast<int>(SqliteStore::kDeferredWait / kFrame + 0.5);
constexpr std::string_view kDeferred[] = {"metres"};

/// Frames that change ordinary keys: the first 20 of every 100, and those with a deleteAll.
/// The others change only the deferred key.
bool ordinaryFrame(int f) { return f % 100 < 20 || f % kClearEvery == 0; }

/// The writes of frame `f` (from 1). The same code drives the store and the model.
template <typename Sink>
void writeFrame(Sink& sink, int f) {
    if (f % kClearEvery == 0) sink.deleteAll();
    if (ordinaryFrame(f)) {
        sink.setInt("slot" + std::to_string(f % 16), f);
        sink.setString("text" + std::to_string(f % 5), "frame " + std::to_string(f) + " of the run");
        sink.setFloat("real" + std::to_string(f % 3), static_cast<float>(f) * 0.25f);
        sink.setInt("ödüllü", f % 2);
        sink.setInt("counter", f);
    }
    sink.setInt("metres", f);
}

/// What the profile must hold after frames 1..k.
struct Model {
    std::map<std::string, StoredValue> values;
    void setInt(const std::string& key, int v) { values[key] = v; }
    void setFloat(const std::string& key, float v) { values[key] = v; }
    void setString(const std::string& key, const std::string& v) { values[key] = v; }
    void deleteAll() { values.clear(); }

    static std::vector<std::pair<std::string, StoredValue>> after(int k) {
        Model model;
        for (int f = 1; f <= k; ++f) writeFrame(model, f);
        return {model.values.begin(), model.values.end()};
    }
};

std::vector<std::pair<std::string, StoredValue>> contents(const SqliteStore& store) {
    std::vector<std::pair<std::string, StoredValue>> all;
    for (const StoreEntry& e : store.entries()) all.emplace_back(e.key, e.value);
    return all;
}

/// The child: writes frames until killed, telling the parent each committed frame.
[[noreturn]] void writeUntilKilled(const fs::path& folder, int ackFd) {
    std::string error;
    auto store = SqliteStore::open(folder, error);
    if (!store) _exit(3);
    store->setDeferredKeys(kDeferred);
    double now = 0;
    for (int f = store->getInt("metres") + 1;; ++f) {
        writeFrame(*store, f);
        now += kFrame;
        store->endFrame(now);
        if (::write(ackFd, &f, sizeof f) != sizeof f) _exit(4);
        if (f % kFlushEvery == 0) store->flushAtQuit();
        // The rest of a frame's work, so that kills fall between commits as often as in them.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

/// The last frame that must be in the file once frame `acknowledged` was acknowledged: one that
/// changed an ordinary key, or one whose quit flush ran (that of the acknowledged frame itself
/// may have been cut short). 0: none.
int lastWrittenFrame(int acknowledged) {
    for (int f = acknowledged; f > 0; --f)
        if (ordinaryFrame(f) || (f % kFlushEvery == 0 && f < acknowledged)) return f;
    return 0;
}

using StoreCrash = StoreFixture;

TEST_F(StoreCrash, KilledAtRandomMomentsTheProfileHoldsAPrefixOfItsFrames) {
    // A fixed seed; the moments still differ from run to run with the scheduling of the child.
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> lifeMicros(500, 60000);

    openStore().reset();  // the file exists before the first child
    int counter = 0;
    int reachedFrames = 0, roundsWithWaitingChanges = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        // A full pipe only slows the child down; it never blocks the parent.
        ::fcntl(acks[1], F_SETPIPE_SZ, 1 << 20);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(acks[0]);
            writeUntilKilled(folder, acks[1]);
        }
        ::close(acks[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(lifeMicros(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

        int acknowledged = counter, f = 0;
        while (::read(acks[0], &f, sizeof f) == sizeof f) acknowledged = f;
        ::close(acks[0]);

        ASSERT_EQ(integrityOf(dbFile()), "ok");
        auto store = openStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(newStoreLines(), std::vector<std::string>{});
        // The file holds the state after one whole frame: the frame under way when the kill
        // came may or may not have landed; of the acknowledged ones, only frames changing the
        // deferred key alone may be missing, and at most a second of them.
        const int before = counter;
        counter = store->getInt("metres");
        ASSERT_EQ(contents(*store), Model::after(counter));
        ASSERT_LE(counter, acknowledged + 1);
        ASSERT_GE(counter, lastWrittenFrame(acknowledged)) << "a change of an ordinary key was lost";
        ASSERT_GE(counter, acknowledged - kMayLoseFrames) << "more than a second of the deferred key was lost";
        ASSERT_GE(counter, before);
        reachedFrames += counter > 0;
        roundsWithWaitingChanges += counter < acknowledged;
    }
    RecordProperty("roundsWithWaitingChanges", roundsWithWaitingChanges);
    EXPECT_GT(roundsWithWaitingChanges, 0) << "no kill came while changes of the deferred key waited";
    RecordProperty("frames", counter);
    EXPECT_GT(reachedFrames, 0) << "no child ever committed a frame";
    EXPECT_FALSE(fs::exists(folder / "profile.db.damaged-1"));

    // The last good copy, wherever a kill left it, is a whole earlier state too.
    if (counter >= kFlushEvery) {
        ASSERT_EQ(integrityOf(lastGoodFile()), "ok");
        const fs::path elsewhere = folder / "copy";
        fs::create_directories(elsewhere);
        fs::copy_file(lastGoodFile(), elsewhere / "profile.db");
        std::string error;
        auto copy = SqliteStore::open(elsewhere, error);
        ASSERT_TRUE(copy) << error;
        const int copied = copy->getInt("metres");
        EXPECT_EQ(copied % kFlushEvery, 0);
        EXPECT_LE(copied, counter);
        EXPECT_EQ(contents(*copy), Model::after(copied));
    }
}

} // namespace
} // namespace tv::test
