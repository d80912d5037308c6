// The command line: a game session, then the headless console or the window. The main program
// has no window of its own: a windowed run is handed over to the window program beside it.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <cstring>

#include <CLI/CLI.hpp>

#include "app/session.h"
#include "console/console.h"
#include "engine/engine.h"
#include "front/window.h"
#include "host/host.h"
#include "sound/recording.h"
#include "store/sqlite_store.h"

#ifndef TORVALINE_WINDOW_PROGRAM
namespace {
/// Replaces this process by the window program, with the same arguments; returns only when it
/// cannot be started (exit code 2).
int handOverToWindow(char** argv) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string program = (ec ? std::filesystem::path(".") : self.parent_path()) / "torvaline-window";
    ::execv(program.c_str(), argv);
    std::fprintf(stderr,
                 "torvaline: the window program %s cannot be started (%s)\n"
                 "  to play without a window run: torvaline --headless --script FILE\n",
                 tv::escapeLogText(program).c_str(), std::strerror(errno));
    return 2;
}
} // namespace
#endif

int main(int argc, char** argv) {
    // Past a file-size limit a write fails back into the store's own error path instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App cli{"Torvaline - drive, drift and collect cars"};
    app::SessionOptions o;
    std::string profile, configFile, scriptFile, audioOut;
    cli.add_flag("--headless", o.headless, "run without a window or audio device");
    cli.add_option("--profile", profile, "profile folder (default $XDG_DATA_HOME/torvaline)");
    cli.add_option("--config", configFile, "configuration file (default content/game.json)");
    cli.add_option("--set", o.overrides, "override one configuration value: PATH=VALUE")->take_all();
    cli.add_option("--script", scriptFile, "console script to run, - for standard input");
    cli.add_option("--frame-time", o.frameTime, "headless frame length in seconds")->check(CLI::Range(0.0001f, 1.0f));
    cli.add_option("--system-language", o.systemLanguage, "device language (Turkish, German, English, French, ...)");
    cli.add_option("--locale", o.locale, "culture for dates (en_US, de_DE, tr_TR, ...)");
    cli.add_option("--now", o.now, "device clock start, YYYY-MM-DDTHH:MM:SS local time");
    cli.add_option("--audio-out", audioOut, "headless: write the game's sound to this WAV file, at game time");
    o.headless = false;
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end well; any wrong option is a bad start (exit code 2).
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (cli.count("--profile") && profile.empty()) {
        std::fprintf(stderr, "torvaline: --profile: the folder name is empty (leave the option out for the default folder)\n");
        return 2;
    }
    if (cli.count("--script") && scriptFile.empty()) {
        std::fprintf(stderr, "torvaline: --script: the file name is empty (give a script file, or - for standard input)\n");
        return 2;
    }
    if (cli.count("--audio-out") && (audioOut.empty() || !o.headless)) {
        std::fprintf(stderr, audioOut.empty() ? "torvaline: --audio-out: the file name is empty\n"
                                              : "torvaline: --audio-out is for headless runs (add --headless)\n");
        return 2;
    }
    o.profileFolder = profile;
    o.configFile = configFile;

    if (!o.headless && !tv::host::displayAvailable()) {
        std::fprintf(stderr,
                     "torvaline: no display found. To play without a window run\n"
                     "  torvaline --headless --script FILE   (or --script - to type console commands)\n");
        return 2;
    }
#ifndef TORVALINE_WINDOW_PROGRAM
    // The window program checks the rest itself, with the same words and exit codes.
    if (!o.headless) return handOverToWindow(argv);
#endif
    std::ifstream file;
    std::istream* script = nullptr;
    if (scriptFile == "-" || (scriptFile.empty() && o.headless)) {
        script = &std::cin;
    } else if (!scriptFile.empty()) {
        // Only a regular file (or standard input): a folder or a device is no script.
        std::error_code ec;
        auto status = std::filesystem::status(scriptFile, ec);
        if (ec || !std::filesystem::exists(status)) {
            std::fprintf(stderr, "torvaline: --script %s: no such file\n", tv::escapeLogText(scriptFile).c_str());
            return 2;
        }
        if (!std::filesystem::is_regular_file(status)) {
            std::fprintf(stderr, "torvaline: --script %s: not a regular file (give a script file, or - for standard input)\n",
                         tv::escapeLogText(scriptFile).c_str());
            return 2;
        }
        file.open(scriptFile, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "torvaline: --script %s: cannot be read\n", scriptFile.c_str());
            return 2;
        }
        script = &file;
    }

    // Outlives the session: its hook runs at the end of every frame until the run ends. Its file
    // is opened before the session starts, so that a file that cannot be written stops the start
    // before the profile is touched (and a start that fails gives the file back as it was).
    tv::sound::SoundRecording recording;
    if (!audioOut.empty()) {
        std::string error;
        if (!recording.reserve(audioOut, error)) {
            std::fprintf(stderr, "torvaline: --audio-out %s\n", tv::escapeLogText(error).c_str());
            return 2;
        }
    }
    int rc = 0;
    try {
        std::string error;
        auto session = app::GameSession::start(o, error);
        if (!session) {
            recording.abandon();
            std::fprintf(stderr, "torvaline: %s\n", tv::escapeLogText(error).c_str());
            return 2;
        }
        if (!audioOut.empty()) {
            if (!recording.start(error)) {
                std::fprintf(stderr, "torvaline: --audio-out %s\n", tv::escapeLogText(error).c_str());
                return 2;
            }
            tv::Engine& engine = session->engine();
            engine.endOfFrame.push_back([&recording, &engine] { recording.frame(engine); });
        }
        if (o.headless) {
            tv::Console console(session->engine(), session->store(), std::cout, {});
            rc = console.runScript(*script, std::cerr);
        } else {
#ifdef TORVALINE_WINDOW_PROGRAM
            tv::WindowRun run{session->engine(), session->store(), script};
            rc = tv::runWindowed(run);
#endif
        }
        // The quit steps flush the profile; changes that could not be written fail the run.
        session->engine().runQuitSteps();
        // An output the run could not write whole: the run ended, but not everything it made was kept.
        if (!audioOut.empty() && !recording.close(error)) {
            std::fprintf(stderr, "torvaline: --audio-out %s\n", tv::escapeLogText(error).c_str());
            if (rc == 0) rc = 3;
        }
        if (size_t lost = session->store().unwrittenChanges(); lost > 0) {
            std::fprintf(stderr, "torvaline: %zu change(s) of the profile could not be written\n", lost);
            if (rc == 0) rc = 3;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
