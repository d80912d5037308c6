// The profile under failing machines, through the game program: a full disk, a file-size limit,
// a profile or folder that cannot be written and a second program stop the start with a clear
// message and exit code 2 and change no file; failed writes during a run end it non-zero; an
// empty file is a profile never written; set-aside files are recovered before a fresh start.
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "store_fixture.h"

namespace tv::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// How the game program runs in a case.
struct RunHow {
    rlim_t fileSizeLimit = RLIM_INFINITY;  ///< RLIMIT_FSIZE of the program, bytes
    bool otherUser = false;                ///< as root: run as nobody, so file modes hold
};

struct Outcome {
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
};

constexpr uid_t kNobody = 65534;

Outcome runGame(const fs::path& folder, const std::string& script, const RunHow& how, const fs::path& work) {
    const fs::path in = work / "script.tvs", out = work / "out.txt", err = work / "err.txt";
    {
        std::ofstream(in, std::ios::binary) << script;
    }
    std::vector<std::string> args = {TORVALINE_BINARY, "--headless", "--profile", folder.string(), "--script", "-",
                                     "--now", "2026-12-23T10:00:00", "--locale", "en_US"};
    for (const char* o : {"net.probeUrl=http://127.0.0.1:9/", "promotion.checkUrl=http://127.0.0.1:9/c",
                          "promotion.linkUrl=http://127.0.0.1:9/l", "promotion.imageUrl=http://127.0.0.1:9/i"})
        args.insert(args.end(), {"--set", o});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY), fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666),
                  fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fdIn, 0), dup2(fdOut, 1), dup2(fdErr, 2);
        rlimit limit{how.fileSizeLimit, how.fileSizeLimit};
        if (how.fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
        if (how.otherUser && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(120);
        execv(argv[0], argv.data());
        _exit(121);
    }
    Outcome o;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    std::ifstream outText(out), errText(err);
    o.out.assign(std::istreambuf_iterator<char>(outText), {});
    o.err.assign(std::istreambuf_iterator<char>(errText), {});
    return o;
}

/// Every file of the folder with its bytes (side files of SQLite left out: they hold no values).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with("-shm") || name.ends_with("-wal") || name == "analytics.jsonl") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string bigValues(int count, size_t size) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "set store Big" + std::to_string(i) + " \"" + std::string(size, 'x') + "\"\n";
    return lines;
}

/// The profile folder on a small tmpfs that the test fills up (skipped where mounting is not allowed).
class SmallDisk {
public:
    explicit SmallDisk(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void fill() {
        std::ofstream out(at_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (out.write(block.data(), block.size()) && out.flush()) {}
    }
    void empty() { fs::remove(at_ / "filler"); }

private:
    fs::path at_;
    bool mounted_ = false;
};

std::unique_ptr<SmallDisk> g_disk;

class StoreFaults;

struct FaultCase {
    const char* name;
    /// Prepares the profile folder (after a first clean run left Money 4321 in it).
    std::function<void(StoreFaults&)> prepare;
    RunHow how;
    std::string script;        ///< after "frames 6"
    int exitCode;
    std::string message;       ///< part of stderr
    bool filesUnchanged;       ///< the profile files hold the same bytes afterwards
    int moneyAfter;            ///< Money on the next normal start (after `undo`), -1: not checked
    std::function<void(StoreFaults&)> undo = nullptr; ///< puts the machine right before that start
    std::string absent = "";   ///< stderr must not hold this
    bool setsAside = false;    ///< the case damages the profile: a file set aside is right
    std::string nextLog = "";  ///< what the next start logs of the store ("" for nothing)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StoreFaults : public StoreFixture, public ::testing::WithParamInterface<FaultCase> {
public:
    fs::path profile() const { return folder / "p"; }
    fs::path work() const { return folder; }
    std::unique_ptr<SqliteStore> holder;   ///< a store this test process keeps open
    Outcome run(const std::string& script, const RunHow& how = {}) { return runGame(profile(), script, how, work()); }
    void giveToOtherUser() {
        if (geteuid() != 0) return;
        for (auto& entry : fs::recursive_directory_iterator(profile())) ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(profile().c_str(), kNobody, kNobody), 0);
    }
    /// Writes a profile holding Money = money at `file` (a clean run in a scratch folder).
    void writeProfileFile(const fs::path& file, int money) {
        const fs::path scratch = folder / ("scratch-" + std::to_string(money));
        Outcome o = runGame(scratch, "frames 6\nset store Money " + std::to_string(money) + "\nquit\n", {}, work());
        ASSERT_EQ(o.exitCode, 0) << o.err;
        fs::copy_file(scratch / "profile.db", file, fs::copy_options::overwrite_existing);
        fs::remove_all(scratch);
    }
};

TEST_P(StoreFaults, StopOrGoOnWithoutLosingTheProfile) {
    const FaultCase& c = GetParam();
    Outcome first = run("frames 6\nset store Money 4321\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    if (c.prepare) c.prepare(*this);
    if (HasFatalFailure() || IsSkipped()) return;
    const auto before = snapshot(profile());

    Outcome o = run("frames 6\n" + c.script, c.how);
    std::string message = c.message;
    if (auto at = message.find("@P@"); at != std::string::npos) message.replace(at, 3, profile().string());
    EXPECT_EQ(o.signal, 0) << "the program was killed by signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_TRUE(contains(o.err, message)) << "no line holds: " << message << "\n--- stderr\n" << o.err;
    if (!c.absent.empty()) EXPECT_FALSE(contains(o.err, c.absent)) << o.err;
    for (auto& [name, bytes] : snapshot(profile()))
        EXPECT_TRUE(c.setsAside || name.find(".damaged-") == std::string::npos || before.count(name))
            << "a healthy profile was set aside as " << name;
    if (c.filesUnchanged) EXPECT_TRUE(snapshot(profile()) == before) << "the profile files changed";

    if (c.undo) c.undo(*this);
    if (c.moneyAfter >= 0) {
        Outcome next = run("frames 6\nprint store Money\n");
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_TRUE(contains(next.out, std::to_string(c.moneyAfter) + "\n")) << next.out;
        if (c.nextLog.empty())
            EXPECT_FALSE(contains(next.err, "store: ")) << "the next start must find the profile as it was:\n" << next.err;
        else
            EXPECT_TRUE(contains(next.err, c.nextLog)) << next.err;
    }
    g_disk.reset();
}

const FaultCase kCases[] = {
    {"FullDiskAtStart",
     [](StoreFaults& t) {
         // Move the profile onto a small disk of its own, then fill that disk.
         const fs::path saved = t.work() / "saved";
         fs::rename(t.profile(), saved);
         g_disk = std::make_unique<SmallDisk>(t.work() / "disk");
         if (!g_disk->mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
         fs::create_directory_symlink(t.work() / "disk" / "p", t.profile());
         fs::copy(saved, t.work() / "disk" / "p");
         g_disk->fill();
     },
     {}, "frames 1\n", 2, "is full", true, 4321,
     [](StoreFaults&) { g_disk->empty(); }},
    {"FullDiskWhileRestoringKeepsTheLastGoodCopy",
     [](StoreFaults& t) {
         const fs::path saved = t.work() / "saved";
         fs::rename(t.profile(), saved);
         g_disk = std::make_unique<SmallDisk>(t.work() / "disk");
         if (!g_disk->mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
         fs::create_directory_symlink(t.work() / "disk" / "p", t.profile());
         fs::copy(saved, t.work() / "disk" / "p");
         std::ofstream(t.profile() / "profile.db", std::ios::trunc) << std::string(8192, 'd');  // real damage
         g_disk->fill();
     },
     {}, "frames 1\n", 2, "is full", false, 4321, [](StoreFaults&) { g_disk->empty(); }, "", true,
     "restored the last good copy"},
    {"FileSizeLimitAtStart", nullptr, {.fileSizeLimit = 4096}, "frames 1\n", 2,
     "cannot grow past the file-size limit", true, 4321},
    {"FileSizeLimitDuringRunIsCountedAtQuit", nullptr, {.fileSizeLimit = 100000},
     bigValues(4, 60000) + "frames 2\nset store Money 77\nframes 2\nquit\n", 3,
     "5 change(s) of the profile could not be written", false, 4321},
    {"ReadOnlyProfileFile",
     [](StoreFaults& t) {
         fs::permissions(t.profile() / "profile.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         t.giveToOtherUser();
     },
     {.otherUser = true}, "set store Money 5\nquit\n", 2, "profile.db cannot be written (Permission denied)", true, 4321,
     [](StoreFaults& t) { fs::permissions(t.profile() / "profile.db", fs::perms::owner_write, fs::perm_options::add); }},
    {"ReadOnlyProfileFolder",
     [](StoreFaults& t) {
         t.giveToOtherUser();
         fs::permissions(t.profile(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     {.otherUser = true}, "set store Money 5\nquit\n", 2, "/p is not writable", true, 4321,
     [](StoreFaults& t) { fs::permissions(t.profile(), fs::perms::owner_all, fs::perm_options::add); }},
    {"SecondProgramOnTheSameFolder",
     [](StoreFaults& t) {
         // This test process holds the profile, as a running game does.
         std::string error;
         t.holder = SqliteStore::open(t.profile(), error);
         ASSERT_TRUE(t.holder) << error;
         t.holder->setInt("Money", 100000);
         t.holder->commitFrame();
     },
     {}, "set store Money 1500\nquit\n", 2, "the profile folder @P@ is in use by another running game", true, 100000,
     [](StoreFaults& t) { t.holder.reset(); }},
    {"EmptyProfileIsANewProfile",
     [](StoreFaults& t) {
         fs::remove(t.profile() / "profile.last-good.db");
         std::ofstream(t.profile() / "profile.db", std::ios::trunc);
     },
     {}, "expect store Money == 1000\nquit\n", 0, "", false, 1000, nullptr, "store: "},
    {"NewestReadableSetAsideFileIsRecovered",
     [](StoreFaults& t) {
         const fs::path p = t.profile();
         fs::remove(p / "profile.db");
         fs::remove(p / "profile.last-good.db");
         t.writeProfileFile(p / "profile.db.damaged-1", 111);
         t.writeProfileFile(p / "profile.db.damaged-2", 222);
         std::ofstream(p / "profile.last-good.db.damaged-1") << std::string(5000, 'g');  // real damage
         const auto now = fs::file_time_type::clock::now();
         fs::last_write_time(p / "profile.db.damaged-1", now - std::chrono::hours(3));
         fs::last_write_time(p / "profile.db.damaged-2", now - std::chrono::hours(2));
         fs::last_write_time(p / "profile.last-good.db.damaged-1", now - std::chrono::hours(1));
     },
     {}, "expect store Money == 222\nquit\n", 0, "restored the newest readable file set aside", false, 222},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreFaults, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::test
