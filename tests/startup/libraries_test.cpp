// A headless run loads only what it uses: none of the window's libraries (SDL, GL) and, while
// its web requests are plain http, no TLS library. The dynamic loader lists what it starts.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "startup/run_binary.h"
#include "startup/session_fixture.h"

namespace {

TEST(HeadlessStart, LoadsNoWindowAndNoTlsLibrary) {
    TempProfile folder;
    std::ofstream(folder.dir / "run.tvs") << "frames 6\nwait-network 30\nexpect scene Garage\nquit\n";
    const std::string err = (folder.dir / "err.txt").string();
    // The probe goes to a closed loopback port: a request is made and fails at once.
    std::string command = "LD_DEBUG=libs " + std::string(TORVALINE_BINARY) + " --headless --profile '" +
                          (folder.dir / "p").string() +
                          "' --set net.probeUrl=http://127.0.0.1:9/ --set promotion.checkUrl=http://127.0.0.1:9/c"
                          " --set promotion.linkUrl=http://127.0.0.1:9/l --set promotion.imageUrl=http://127.0.0.1:9/i"
                          " --script '" + (folder.dir / "run.tvs").string() + "' >/dev/null 2>'" + err + "'";
    int status = std::system(command.c_str());
    const std::string log = readAll(err);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    std::istringstream lines(log);
    int started = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("calling init:") == std::string::npos) continue;
        ++started;
        for (const char* library : {"libSDL2", "libepoxy", "libGL", "libEGL", "libX11", "libasound", "libpulse",
                                    "libcurl", "libssl", "libcrypto"})
            EXPECT_EQ(line.find(library), std::string::npos) << "a headless run started " << line;
    }
    EXPECT_GT(started, 0) << "the loader listed no library: LD_DEBUG had no effect";
    EXPECT_NE(log.find("net: GET http://127.0.0.1:9/: Failed to connect"), std::string::npos)
        << "the run made no web request";
}

} // namespace
