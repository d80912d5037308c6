// Runs the game program headless with a console script and collects what it printed.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// exitCode stays -1 unless the command ended normally, so a test that expects 0 cannot pass by
// default.
struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs TORVALINE_BINARY --headless --profile DIR <args> with the script on standard input.
inline RunResult runGame(const std::filesystem::path& profile, const std::string& args, const std::string& script) {
    // The three files lie beside the profile folder, named after it, so they never mix with the
    // files inside it.
    std::filesystem::path scriptFile = profile.parent_path() / (profile.filename().string() + ".script");
    std::filesystem::path outFile = profile.parent_path() / (profile.filename().string() + ".out");
    std::filesystem::path errFile = profile.parent_path() / (profile.filename().string() + ".err");
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the program starts.
    std::ofstream(scriptFile) << script;
    // Quotes keep paths with spaces whole, so no path may hold a single quote. `args` goes in
    // unquoted and can carry several options.
    std::string cmd = std::string(TORVALINE_BINARY) + " --headless --profile '" + profile.string() +
                      "' --set net.probeUrl=http://127.0.0.1:9/ --set promotion.checkUrl=http://127.0.0.1:9/c"
                      " --set promotion.linkUrl=http://127.0.0.1:9/l --set promotion.imageUrl=http://127.0.0.1:9/i " +
                      args + " --script '" + scriptFile.string() + "' >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
    int status = std::system(cmd.c_str());
    RunResult r;
    // std::system returns a wait status, not the exit code; on Linux an exit with 2 arrives as 512
    // and must be unpacked.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readAll(outFile);
    r.err = readAll(errFile);
    std::filesystem::remove(scriptFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return r;
}
