// What the profile store holds: types, absent keys, overwrites, deleteAll, keys in any script,
// and that the same holds after the file is reopened.

#include <sqlite3.h>
#include <sys/resource.h>

#include <bit>
#include <csignal>
#include <climits>
#include <cstdint>
#include <functional>
#include <thread>

#include "engine/world.h"
#include "store_fixture.h"

namespace tv::test {
namespace {

using namespace std::string_literals;

/// What one read is expected to give.
struct Expect {
    // Selects which of the fields below counts: number for Int, real for Float, text for String.
    // Absent uses the key alone.
    enum Kind { Int, Float, String, Absent } kind;
    std::string key;
    int number = 0;
    float real = 0;
    std::string text;
};
Expect isInt(std::string key, int v) { return {Expect::Int, std::move(key), v, 0, ""}; }
Expect isFloat(std::string key, float v) { return {Expect::Float, std::move(key), 0, v, ""}; }
Expect isString(std::string key, std::string v) { return {Expect::String, std::move(key), 0, 0, std::move(v)}; }
Expect isAbsent(std::string key) { return {Expect::Absent, std::move(key), 0, 0, ""}; }

// Checks one expectation against the store. Presence is tested apart from the value, because a
// stored 0 or "" reads the same as a missing key through getInt and getString.
void check(const PreferenceStore& store, const Expect& e, const char* when) {
    SCOPED_TRACE(std::string(when) + ", key \"" + e.key + "\"");
    // A fallback other than 0, so a float read that falls back can be told from one that merely
    // gives zero.
    constexpr float kFallback = 31.0f;
    switch (e.kind) {
    case Expect::Int:
        EXPECT_TRUE(store.hasKey(e.key));
        EXPECT_EQ(store.getInt(e.key), e.number);
        break;
    case Expect::Float:
        EXPECT_TRUE(store.hasKey(e.key));
        // Compared as bit patterns, since == treats -0.0f and 0.0f as equal: the first is
        // 0x80000000, the second 0, and a lost sign would go unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(e.key, kFallback)), std::bit_cast<std::uint32_t>(e.real))
            << store.getFloat(e.key, kFallback) << " vs " << e.real;
        break;
    case Expect::String:
        EXPECT_TRUE(store.hasKey(e.key));
        EXPECT_EQ(store.getString(e.key), e.text);
        break;
    case Expect::Absent:
        EXPECT_FALSE(store.hasKey(e.key));
        // A missing key reads as 0 or an empty string, while getFloat hands back whatever fallback
        // its caller passed.
        EXPECT_EQ(store.getInt(e.key), 0);
        EXPECT_EQ(store.getString(e.key), "");
        EXPECT_EQ(store.getFloat(e.key, kFallback), kFallback);
        break;
    }
}

struct ValueCase {
    const char* name;
    // The last writes may be left uncommitted: the test checks them in memory first and only then
    // commits.
    std::function<void(SqliteStore&)> act;  ///< may span frames (commitFrame inside)
    std::vector<Expect> expect;
};

// Each row runs on its own fresh profile. An expected list may name one key several times, as the
// row with "x" does to read a float as each type.
const ValueCase kCases[] = {
    {"absent keys read 0, empty and the fallback", [](SqliteStore&) {},
     {isAbsent("Money"), isAbsent("Language"), isAbsent("TesselAdsTimer")}},
    {"int", [](SqliteStore& s) { s.setInt("Money", 1000); }, {isInt("Money", 1000), isAbsent("KM")}},
    {"int overwritten", [](SqliteStore& s) { s.setInt("Money", 1000); s.setInt("Money", 250); },
     {isInt("Money", 250)}},
    {"int overwritten in a later frame",
     [](SqliteStore& s) { s.setInt("Money", 1000); s.commitFrame(); s.setInt("Money", -40); },
     {isInt("Money", -40)}},
    {"zero is a value, not an absence", [](SqliteStore& s) { s.setInt("Music", 0); }, {isInt("Music", 0)}},
    {"int limits", [](SqliteStore& s) { s.setInt("low", INT_MIN); s.setInt("high", INT_MAX); },
     {isInt("low", INT_MIN), isInt("high", INT_MAX)}},
    {"float", [](SqliteStore& s) { s.setFloat("TesselAdsTimer", 301.0f); }, {isFloat("TesselAdsTimer", 301.0f)}},
    {"float bits kept", [](SqliteStore& s) { s.setFloat("a", 0.1f); s.setFloat("b", -0.0f); s.setFloat("c", 1e-40f); },
     {isFloat("a", 0.1f), isFloat("b", -0.0f), isFloat("c", 1e-40f)}},
    {"string", [](SqliteStore& s) { s.setString("Language", "TR"); }, {isString("Language", "TR")}},
    {"empty string is present", [](SqliteStore& s) { s.setString("ControlType", ""); },
     {isString("ControlType", "")}},
    {"string with a zero byte and long text",
     [](SqliteStore& s) { s.setString("a", "x\0y"s); s.setString("b", std::string(5000, 'k')); },
     {isString("a", "x\0y"s), isString("b", std::string(5000, 'k'))}},
    {"unicode keys are their own keys",
     [](SqliteStore& s) { s.setInt("ödüllü", 1); s.setString("Dil · 言語", "ALM"); },
     {isInt("ödüllü", 1), isAbsent("odullu"), isString("Dil · 言語", "ALM")}},
    {"empty key", [](SqliteStore& s) { s.setInt("", 7); }, {isInt("", 7)}},
    {"a read of another type gives the absent value", [](SqliteStore& s) { s.setFloat("x", 2.5f); },
     {isFloat("x", 2.5f), isInt("x", 0), isString("x", "")}},
    {"a write of another type replaces the value", [](SqliteStore& s) { s.setInt("x", 3); s.setString("x", "three"); },
     {isString("x", "three"), isInt("x", 0)}},
    {"deleteAll removes committed and pending keys",
     [](SqliteStore& s) {
         s.setInt("Money", 1000);
         s.setString("Language", "TR");
         s.commitFrame();
         // Still pending when deleteAll runs, whereas Money and Language are already committed;
         // all three have to go.
         s.setInt("KM", 12);
         s.deleteAll();
     },
     {isAbsent("Money"), isAbsent("Language"), isAbsent("KM")}},
    {"writes after deleteAll in the same frame stay",
     [](SqliteStore& s) {
         s.setInt("Money", 1000);
         s.setInt("HighScore", 9);
         s.commitFrame();
         // This pending 5 falls to deleteAll, and the 1000 written after it stays. HighScore,
         // committed earlier and not written again, ends absent, so the order of calls within a
         // frame counts.
         s.setInt("Money", 5);
         s.deleteAll();
         s.setInt("Money", 1000);
         s.setFloat("TesselAdsTimer", 31.0f);
     },
     {isInt("Money", 1000), isFloat("TesselAdsTimer", 31.0f), isAbsent("HighScore")}},
    {"writes of the frame after a deleteAll",
     [](SqliteStore& s) {
         s.setInt("HighScore", 9);
         s.deleteAll();
         // Commits the deletion by itself, so the next frame's write must not be swept away by a
         // deleteAll that has already been carried out.
         s.commitFrame();
         s.setInt("FirstPlay", 1);
     },
     {isInt("FirstPlay", 1), isAbsent("HighScore")}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class StoreValues : public StoreFixture, public ::testing::WithParamInterface<ValueCase> {};

// Runs the same expectations twice, once on the store that took the writes and once on a store
// that has only the file to read from.
TEST_P(StoreValues, HoldInMemoryAndAfterReopening) {
    const ValueCase& c = GetParam();
    {
        // The inner scope destroys this store before the profile is opened again.
        auto store = openStore();
        ASSERT_TRUE(store);
        c.act(*store);
        for (const Expect& e : c.expect) check(*store, e, "in memory");
        // Commits only after the in-memory checks, so those also cover reads of writes that are
        // still pending.
        store->commitFrame();
    }
    auto reopened = openStore();
    ASSERT_TRUE(reopened);
    for (const Expect& e : c.expect) check(*reopened, e, "after reopening");
    EXPECT_EQ(newStoreLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, StoreValues, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores here and needs distinct names, so
    // "int overwritten" becomes "int_overwritten", and two cases differing only in punctuation
    // would collide. The cast is needed because isalnum is undefined for negative char values.
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

using StoreFile = StoreFixture;

TEST_F(StoreFile, CommitFrameWritesTheFileBeforeTheStoreCloses) {
    // Creates the profile and closes it before the fork, so the child inherits no open SQLite
    // connection from the parent.
    openStore().reset();
    // A game that ends without closing the store (killed) finds the commit in the file.
    ASSERT_EQ(inChild([&] {
                  std::string error;
                  // Released from its unique_ptr because returning from the lambda would otherwise
                  // destroy the store, and the test is about what commitFrame alone has written.
                  SqliteStore* store = SqliteStore::open(folder, error).release();  // never closed
                  // A nonzero code becomes the child's exit code and shows in the parent's failure
                  // message, since a GoogleTest failure recorded in the child would not reach the
                  // parent.
                  if (!store) return 3;
                  store->setInt("Money", 1000);
                  store->setString("Language", "ENG");
                  store->commitFrame();
                  return 0;
              }),
              0);

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT key, type, value FROM prefs ORDER BY key", -1, &select, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    // sqlite3_column_text turns numbers into text, so the integer 1000 arrives as "1000" and a
    // whole row fits in one string.
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))) + "|" +
                       reinterpret_cast<const char*>(sqlite3_column_text(select, 1)) + "|" +
                       reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
    sqlite3_finalize(select);
    sqlite3_close(reader);
    EXPECT_EQ(rows, (std::vector<std::string>{"Language|string|ENG", "Money|int|1000"}));
}

TEST_F(StoreFile, EntriesAreSortedByKeyWithTheirTypes) {
    auto store = openStore();
    ASSERT_TRUE(store);
    store->setInt("b", 2);
    store->setFloat("ç", 1.5f);
    store->setString("a", "x");
    // Listed with no commit before it, so pending writes have to appear too. The order is that of
    // the bytes: "ç" starts with 0xC3 in UTF-8 and comes after "b", 0x62.
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "a");
    EXPECT_EQ(entries[0].value, StoredValue(std::string("x")));
    EXPECT_EQ(entries[1].key, "b");
    EXPECT_EQ(entries[1].value, StoredValue(2));
    EXPECT_EQ(entries[2].key, "ç");
    EXPECT_EQ(entries[2].value, StoredValue(1.5f));
}

TEST_F(StoreFile, RowsWhoseValueDoesNotMatchTheirTypeAreSkippedWithOneLine) {
    openStore().reset();  // creates the table
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
    // Three rows are good, 31 being a whole number under float. The other five each break a rule:
    // text under int, 5000000000 above the int maximum of 2147483647, a number under string, the
    // unknown type bool, and text under float.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES ('Money', 'int', 1000), ('Language', 'string', 'TR'),"
                           " ('TesselAdsTimer', 'float', 31), ('Music', 'int', 'loud'), ('KM', 'int', 5000000000),"
                           " ('Units', 'string', 3), ('Gear', 'bool', 1), ('HighScore', 'float', 'x')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = openStore();
    ASSERT_TRUE(store);
    check(*store, isInt("Money", 1000), "good row");
    check(*store, isString("Language", "TR"), "good row");
    check(*store, isFloat("TesselAdsTimer", 31.0f), "whole number as float");
    for (const char* bad : {"Music", "KM", "Units", "Gear", "HighScore"}) check(*store, isAbsent(bad), "bad row");
    const auto lines = newStoreLines();
    ASSERT_EQ(lines.size(), 1u);
    // The quotes belong to the search, so a key is found as a quoted name and not as part of some
    // other word in the line.
    for (const char* bad : {"\"Music\"", "\"KM\"", "\"Units\"", "\"Gear\"", "\"HighScore\""})
        EXPECT_NE(lines[0].find(bad), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("\"Money\""), std::string::npos) << lines[0];
}

TEST_F(StoreFile, WritesFromTheRewardThreadDuringFramesAreAllKept) {
    constexpr int kFrames = 300, kRewards = 400;
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        std::thread rewards([&] {
            for (int i = 0; i < kRewards; ++i) {
                store->setInt("reward" + std::to_string(i), i);
                // Two separate calls, so the sum is right only with a single writer; a second one
                // could slip in between the read and the write. Starting from an absent key, which
                // reads 0, it ends at 400.
                store->setInt("ödüllü", store->getInt("ödüllü") + 1);  // only this thread writes it
            }
        });
        for (int frame = 1; frame <= kFrames; ++frame) {
            store->setInt("Money", frame);
            store->setString("Language", frame % 2 ? "TR" : "ENG");
            (void)store->getInt("ödüllü");
            // Commits while the other thread may be writing; a write that lands around a commit
            // has to end up in this batch or a later one.
            store->commitFrame();
        }
        // Joined before the last commit, because rewards written after the loop's final
        // commitFrame would still be pending.
        rewards.join();
        store->commitFrame();
    }
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getInt("Money"), kFrames);
    EXPECT_EQ(store->getInt("ödüllü"), kRewards);
    int missing = 0;
    for (int i = 0; i < kRewards; ++i) missing += store->getInt("reward" + std::to_string(i)) != i;
    EXPECT_EQ(missing, 0);
}

TEST_F(StoreFile, ChangesOfFramesThatCouldNotBeWrittenAreWrittenLater) {
    openStore().reset();
    // In a child, so the file-size limit that makes the writes fail binds nothing else; the
    // child ends without closing the store, so the file holds what the commits wrote.
    const int code = inChild([&] {
        std::string error;
        SqliteStore* store = SqliteStore::open(folder, error).release();  // never closed
        if (!store) return 3;
        store->setInt("Old", 1);
        store->commitFrame();
        // The baseline: one batch has reached the file, and the count must stay at 1 while writes
        // fail.
        if (store->committedBatches() != 1) return 4;

        // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Once
        // ignored, the write fails with an error that the store can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Keeps the old limits for later. Only the soft limit is lowered, and a process may raise
        // that again up to its hard limit.
        const rlimit roomy = limit;
        limit.rlim_cur = fs::file_size(folder / "profile.db-wal");  // the log cannot grow
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 5;
        // This deletion belongs to a commit that fails, so it has to be kept along with the writes
        // and still remove Old later.
        store->deleteAll();
        store->setInt("Money", 1000);
        store->commitFrame();
        store->setString("Language", "TR");
        store->commitFrame();
        if (store->committedBatches() != 1) return 6;
        if (newStoreLines().size() != 1) return 7;  // one line for the failing commits
        if (::setrlimit(RLIMIT_FSIZE, &roomy) != 0) return 8;

        // The first commit with room again has to carry everything held back: the deletion, Money,
        // Language and this KM.
        store->setInt("KM", 3);
        store->commitFrame();
        if (!newStoreLines().empty()) return 9;
        return 0;
    });
    ASSERT_EQ(code, 0);
    sqlite3* reader = nullptr;  // what the file holds now
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    // Joins the keys, sorted by the inner query, into one string. Old is missing from the expected
    // text, which shows that the held-back deletion reached the file too.
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT group_concat(key, ',') FROM (SELECT key FROM prefs ORDER BY key)", -1,
                                 &select, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), "KM,Language,Money");
    sqlite3_finalize(select);
    sqlite3_close(reader);
}

TEST_F(StoreFile, TheStoreReachedIsTheCurrentWorlds) {
    auto store = openStore();
    ASSERT_TRUE(store);
    {
        World world;
        // The unique_ptr outside the scope remains the owner, and the store is read again after
        // the world is gone.
        world.store = store.get();
        CurrentWorld current(world);
        tv::store().setInt("Money", 70);
        EXPECT_EQ(store->getInt("Money"), 70);
    }
    // With the scope left, tv::store() must give a different object, so the 3 written next leaves
    // the profile's 70 alone.
    EXPECT_NE(&tv::store(), static_cast<PreferenceStore*>(store.get()));
    tv::store().setInt("Money", 3);  // kept in memory only
    EXPECT_EQ(tv::store().getInt("Money"), 3);
    EXPECT_EQ(store->getInt("Money"), 70);
}

} // namespace
} // namespace tv::test
