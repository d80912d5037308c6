// A damaged profile file is kept aside, the last good copy restored or a fresh profile started,
// and one log line tells; the last good copy is taken at each clean quit.

#include <algorithm>
#include <tuple>

#include "store_fixture.h"

namespace tv::test {
namespace {

// The ways a test spoils a profile. `damaged` turns a value into bytes, and `damageName` turns it
// into part of a test name, so a new kind needs a case in both switches.
enum class Damage { Garbage, Truncated, HeaderOnly, Empty, GarbledPage };

const char* damageName(Damage d) {
    switch (d) {
    case Damage::Garbage: return "Garbage";
    case Damage::Truncated: return "Truncated";
    case Damage::HeaderOnly: return "HeaderOnly";
    case Damage::Empty: return "Empty";
    case Damage::GarbledPage: return "GarbledPage";
    }
    return "?";
}

// Takes the bytes by value, so the caller's copy stays intact, and returns what to write over the
// profile. The result must differ from a readable profile, or the recovery tests would see no
// damage.
std::string damaged(std::string bytes, Damage d) {
    switch (d) {
    case Damage::Garbage: {
        // Whole lines of 31 bytes are added until 8192 is reached, so the result is 265 * 31 =
        // 8215 bytes long.
        std::string junk;
        while (junk.size() < 8192) junk += "this is no profile, just bytes\n";
        return junk;
    }
    // The header survives but still describes the full size, so the damage shows only in the
    // missing second half.
    case Damage::Truncated: bytes.resize(bytes.size() / 2); return bytes;
    // 100 bytes is exactly the SQLite file header: the signature is right and there is no table
    // behind it.
    case Damage::HeaderOnly: bytes.resize(100); return bytes;
    case Damage::Empty: return {};
    case Damage::GarbledPage:
        // One page of the table in the middle of the file overwritten.
        std::fill(bytes.begin() + 4 * 4096, bytes.begin() + 5 * 4096, '\x5a');
        return bytes;
    }
    // Not reached for the listed kinds; it gives the function a result for a value outside the
    // enum.
    return bytes;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class StoreRecovery : public StoreFixture {
protected:
    /// A profile spread over many pages: Money 1000 and Language TR at the last clean quit,
    /// Money 5 written after it.
    void writeProfile() {
        // The store lives until the helper returns, so the profile is closed by the time a test
        // reads or overwrites its bytes.
        auto store = openStore();
        ASSERT_TRUE(store);
        store->setInt("Money", 1000);
        store->setString("Language", "TR");
        // 300 values of 100 bytes make at least 30000 bytes, more than seven pages of 4096.
        // `GarbledPage` depends on that: it fills bytes 16384 to 20479, which must exist.
        for (int i = 0; i < 300; ++i) store->setString("pickup" + std::to_string(i), std::string(100, 'p'));
        // The last good copy is taken here, with Money at 1000. The later write of 5 reaches the
        // profile but not the copy, so a test can tell which of the two it is reading.
        store->flushAtQuit();
        store->setInt("Money", 5);
        store->commitFrame();
    }
    void expectQuitProfile(const PreferenceStore& store) {
        EXPECT_EQ(store.getInt("Money"), 1000);
        EXPECT_EQ(store.getString("Language"), "TR");
        // The last of the 300 pickups, so a copy that lost the end of the table would not pass.
        EXPECT_EQ(store.getString("pickup299"), std::string(100, 'p'));
    }
    // Asks `hasKey` because `getInt` gives 0 for an absent key as well as for a stored 0.
    void expectFreshProfile(const PreferenceStore& store) {
        EXPECT_FALSE(store.hasKey("Money"));
        EXPECT_FALSE(store.hasKey("Language"));
    }
    /// The store still works after the recovery: a write survives a reopen.
    void expectWritable(std::unique_ptr<SqliteStore> store) {
        // Takes the store over, since it must be closed before the second open: the value then has
        // to come from the file. Callers read the log lines of their recovery first, or these
        // would count in the last check.
        store->setInt("KM", 42);
        store->commitFrame();
        store.reset();
        auto again = openStore();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->getInt("KM"), 42);
        EXPECT_EQ(newStoreLines(), std::vector<std::string>{});
    }
    fs::path asideFile(int n) const { return folder / ("profile.db.damaged-" + std::to_string(n)); }
};

class StoreRecoveryKinds : public StoreRecovery, public ::testing::WithParamInterface<std::tuple<Damage, bool>> {};

// Runs once per pair of damage and last good copy, from writing the profile to a second reopen
// after the recovery.
TEST_P(StoreRecoveryKinds, KeepsTheDamagedFileAndRestoresOrStartsAfresh) {
    const auto [damage, withLastGood] = GetParam();
    writeProfile();
    if (!withLastGood) fs::remove(lastGoodFile());
    const std::string bad = damaged(readBytes(dbFile()), damage);
    writeBytes(dbFile(), bad);
    // Drops the lines of the setup, so the count below covers the recovery alone.
    newStoreLines();

    auto store = openStore();
    ASSERT_TRUE(store);
    const auto lines = newStoreLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], dbFile().string())) << lines[0];
    EXPECT_TRUE(contains(lines[0], asideFile(1).string())) << lines[0];
    // The copy is named in both outcomes, also when it was removed above.
    EXPECT_TRUE(contains(lines[0], lastGoodFile().string())) << lines[0];
    if (withLastGood) {
        EXPECT_TRUE(contains(lines[0], "restored")) << lines[0];
        expectQuitProfile(*store);
    } else {
        EXPECT_TRUE(contains(lines[0], "fresh")) << lines[0];
        expectFreshProfile(*store);
    }
    // Compared with == inside EXPECT_TRUE, so a failure prints the sentence and not thousands of
    // raw bytes.
    EXPECT_TRUE(readBytes(asideFile(1)) == bad) << "the file kept aside differs from the damaged one";
    expectWritable(std::move(store));
}

// Four kinds times two booleans give 8 tests.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreRecoveryKinds,
                         ::testing::Combine(::testing::Values(Damage::Garbage, Damage::Truncated, Damage::HeaderOnly,
                                                              Damage::GarbledPage),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // Gives names such as Truncated_NoLastGood; GoogleTest accepts
                             // letters, digits and underscores here.
                             return std::string(damageName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_WithLastGood" : "_NoLastGood");
                         });

TEST_F(StoreRecovery, SideFilesGoAsideWithTheDamagedFile) {
    writeBytes(dbFile(), "garbage garbage garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    writeBytes(folder / "profile.db-wal", std::string(5000, 'w'));
    writeBytes(folder / "profile.db-shm", std::string(32768, 's'));
    auto store = openStore();
    ASSERT_TRUE(store);
    // Three files move, yet one line is logged.
    EXPECT_EQ(newStoreLines().size(), 1u);
    EXPECT_TRUE(readBytes(folder / "profile.db.damaged-1-wal") == std::string(5000, 'w'));
    // The -shm file is SQLite's index of the log, rebuilt whenever the file is examined: it
    // goes along, its bytes need not stay.
    EXPECT_TRUE(fs::exists(folder / "profile.db.damaged-1-shm"));
    expectFreshProfile(*store);
}

TEST_F(StoreRecovery, ALaterDamageNeverOverwritesAnEarlierOne) {
    writeBytes(dbFile(), "first damage, first damage, first damage, first damage, first damage, first damage");
    // Opening does the recovery and `reset` closes the fresh profile at once, so the next write
    // can replace it with new damage.
    openStore().reset();
    writeBytes(dbFile(), "second damage, second damage, second damage, second damage, second damage, second");
    openStore().reset();
    EXPECT_EQ(newStoreLines().size(), 2u);
    EXPECT_EQ(readBytes(asideFile(1)).substr(0, 12), "first damage");
    // Number 1 was taken, so the second file must get number 2.
    EXPECT_EQ(readBytes(asideFile(2)).substr(0, 13), "second damage");
}

TEST_F(StoreRecovery, ADamagedLastGoodCopyIsKeptAsideTooAndAFreshProfileStarts) {
    writeProfile();
    // Different letters in the two files show below that neither was kept under the other's name.
    writeBytes(dbFile(), std::string(3000, 'x'));
    writeBytes(lastGoodFile(), std::string(3000, 'y'));
    newStoreLines();
    auto store = openStore();
    ASSERT_TRUE(store);
    const auto lines = newStoreLines();
    ASSERT_EQ(lines.size(), 1u);
    // Numbering goes by file name: the copy gets its own 1 although the profile has a damaged-1
    // too.
    const fs::path lastGoodAside = folder / "profile.last-good.db.damaged-1";
    EXPECT_TRUE(contains(lines[0], lastGoodAside.string())) << lines[0];
    EXPECT_TRUE(contains(lines[0], "fresh")) << lines[0];
    EXPECT_TRUE(readBytes(lastGoodAside) == std::string(3000, 'y'));
    EXPECT_TRUE(readBytes(asideFile(1)) == std::string(3000, 'x'));
    expectFreshProfile(*store);
}

TEST_F(StoreRecovery, TheLastGoodCopyIsACheckedSnapshotOfTheQuit) {
    writeProfile();  // Money 5 was written after the quit flush
    ASSERT_TRUE(fs::exists(lastGoodFile()));
    EXPECT_EQ(integrityOf(lastGoodFile()), "ok");
    // A plain file that opens without side files: rollback journal mode in its header.
    const std::string header = readBytes(lastGoodFile()).substr(0, 20);
    // The length is passed because the signature ends in a zero byte, 15 characters plus one,
    // where a plain literal would stop.
    EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
    // Byte 18 would be 2 for a file in write-ahead mode.
    EXPECT_EQ(header[18], 1);
    EXPECT_FALSE(fs::exists(folder / "profile.last-good.db-wal"));

    // Opening the copy as the profile gives the values of the quit.
    fs::remove(dbFile());
    // `copy_file` refuses an existing target, so the profile is removed first.
    fs::copy_file(lastGoodFile(), dbFile());
    auto store = openStore();
    ASSERT_TRUE(store);
    expectQuitProfile(*store);
}

TEST_F(StoreRecovery, QuitFlushEmptiesTheWriteAheadLog) {
    auto store = openStore();
    ASSERT_TRUE(store);
    for (int i = 0; i < 50; ++i) {
        store->setInt("Money", i);
        store->commitFrame();
    }
    // Shows that the commits did go to the log; without it, the zero below would prove nothing.
    ASSERT_GT(fs::file_size(folder / "profile.db-wal"), 0u);
    store->flushAtQuit();
    // The log is cut to length 0 but must still exist, as `file_size` throws for a missing file.
    EXPECT_EQ(fs::file_size(folder / "profile.db-wal"), 0u);
}

// The journal the host's file system asks for: a write-ahead log on a local disk, a rollback
// journal that is gone again after each commit where the folder is copied file by file (a
// page's); neither needs a shared-memory file, and a profile written either way opens either way.
TEST_F(StoreRecovery, KeepsTheJournalItsSettingsAskForAndOpensEitherWay) {
    for (bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string error;
        {
            auto store = SqliteStore::open(folder, error, SqliteStoreSettings{wal});
            ASSERT_TRUE(store) << error;
            store->setInt("Money", 7);
            store->commitFrame();
            EXPECT_EQ(fs::exists(folder / "profile.db-wal"), wal);
            EXPECT_FALSE(fs::exists(folder / "profile.db-journal"));
            EXPECT_FALSE(fs::exists(folder / "profile.db-shm"));
            store->setString("Language", "ALM");
            store->flushAtQuit();
        }
        auto again = SqliteStore::open(folder, error, SqliteStoreSettings{!wal});
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->getInt("Money"), 7);
        EXPECT_EQ(again->getString("Language"), "ALM");
    }
}

TEST_F(StoreRecovery, AProfileHeldByAnotherProgramIsNotTakenForDamage) {
    openStore().reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &other), SQLITE_OK);
    // In write-ahead mode BEGIN EXCLUSIVE alone still lets readers in; the exclusive locking mode
    // shuts them out too, so the store cannot even read the profile.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string error;
    EXPECT_EQ(SqliteStore::open(folder, error), nullptr);
    EXPECT_TRUE(contains(error, dbFile().string())) << error;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A locked file is intact, so it must stay in place, and the failure is told through `error`,
    // not the log.
    EXPECT_FALSE(fs::exists(asideFile(1)));
    EXPECT_EQ(newStoreLines(), std::vector<std::string>{});
}

TEST_F(StoreRecovery, AnUnusableFolderGivesNoStoreAndASentence) {
    const fs::path notAFolder = folder / "plain-file";
    writeBytes(notAFolder, "x");
    // The first path exists but is a file; the second lies below a file, so no folder can be
    // created there.
    for (const fs::path& bad : {notAFolder, notAFolder / "profile"}) {
        std::string error;
        EXPECT_EQ(SqliteStore::open(bad, error), nullptr) << bad;
        EXPECT_TRUE(contains(error, bad.string())) << error;
    }
}

} // namespace
} // namespace tv::test
