// The command line: configuration, profile, services, scenes, then headless console or window.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "config/config.h"
#include "console/console.h"
#include "engine/engine.h"
#include "platform/config.h"
#include "front/window.h"
#include "net/net.h"
#include "scenes/scenes.h"
#include "services/clock_control.h"
#include "services/services_control.h"
#include "store/sqlite_store.h"
#if __has_include("vehicle/vehicle_physics.h")
#include "vehicle/vehicle_physics.h"
#define TORVALINE_HAS_PHYSICS 1
#endif

namespace {

std::filesystem::path defaultProfileFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "torvaline";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "torvaline";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Torvaline - drive, drift and collect cars"};
    bool headless = false;
    std::string profile, configFile, scriptFile, systemLanguage, locale, now;
    std::vector<std::string> sets;
    float frameTime = 1.0f / 30.0f;
    cli.add_flag("--headless", headless, "run without a window or audio device");
    cli.add_option("--profile", profile, "profile folder (default $XDG_DATA_HOME/torvaline)");
    cli.add_option("--config", configFile, "configuration file (default content/game.json)");
    cli.add_option("--set", sets, "override one configuration value: PATH=VALUE")->take_all();
    cli.add_option("--script", scriptFile, "console script to run, - for standard input");
    cli.add_option("--frame-time", frameTime, "headless frame length in seconds")->check(CLI::Range(0.0001f, 1.0f));
    cli.add_option("--system-language", systemLanguage, "device language (Turkish, German, English, French, ...)");
    cli.add_option("--locale", locale, "culture for dates (en_US, de_DE, tr_TR, ...)");
    cli.add_option("--now", now, "device clock start, YYYY-MM-DDTHH:MM:SS local time");
    CLI11_PARSE(cli, argc, argv);

    if (!headless && !tv::displayAvailable()) {
        std::fprintf(stderr,
                     "torvaline: no display found. To play without a window run\n"
                     "  torvaline --headless --script FILE   (or --script - to type console commands)\n");
        return 2;
    }

    // Configuration, validated before anything starts.
    std::filesystem::path content = tv::contentFolder();
    std::string error;
    auto config = tv::loadConfig(configFile.empty() ? content / "game.json" : std::filesystem::path(configFile),
                                 content / "game.schema.json", sets, error);
    if (!config) {
        std::fprintf(stderr, "torvaline: %s\n", error.c_str());
        return 2;
    }
    tv::setActiveConfig(*config);

    // Device: language, culture, clock.
    std::string envLocale = tv::localeFromEnvironment();
    tv::setCurrentLocale(locale.empty() ? envLocale : locale);
    if (!now.empty()) {
        auto start = tv::parseIsoDateTime(now);
        if (!start) {
            std::fprintf(stderr, "torvaline: --now %s: expected YYYY-MM-DDTHH:MM:SS\n", now.c_str());
            return 2;
        }
        tv::setDeviceClock(*start);
    }

    tv::EngineOptions options;
    options.headless = headless;
    options.frameTime = frameTime;
    options.systemLanguage = systemLanguage.empty() ? tv::systemLanguageFromLocale(envLocale) : systemLanguage;
    tv::Engine engine(options);

    // The profile.
    std::filesystem::path folder = profile.empty() ? defaultProfileFolder() : std::filesystem::path(profile);
    auto store = tv::SqliteStore::open(folder, error);
    if (!store) {
        std::fprintf(stderr, "torvaline: %s\n", error.c_str());
        return 2;
    }
    tv::setActiveStore(store.get());

    // Services, driven by the frame loop.
    tv::setAnalyticsFolder(folder);
    tv::setAdSettings({tv::configBool("ads.fill"), tv::configFloat("ads.loadSeconds"), tv::configFloat("ads.videoSeconds")});
    tv::NetLimits limits;
    limits.totalTimeoutSeconds = tv::configFloat("net.timeoutSeconds");
    limits.connectTimeoutSeconds = tv::configFloat("net.connectTimeoutSeconds");
    limits.maxBodyBytes = static_cast<std::size_t>(tv::configInt("net.maxBodyBytes"));
    limits.maxImageWidth = limits.maxImageHeight = tv::configInt("net.maxImageSide");
    tv::setNetLimits(limits);
    engine.beforeFrame.push_back([](float dt) {
        tv::advanceDeviceClock(dt);
        tv::pollNetwork();
        tv::tickAdService(dt);
        tv::drainAdEvents();
    });
    engine.endOfFrame.push_back([&store] { store->commitFrame(); });
    engine.atQuit.push_back([&store] {
        tv::shutdownAdService();
        store->flushAtQuit();
    });
#ifdef TORVALINE_HAS_PHYSICS
    tv::installVehiclePhysics();
#endif

    scenes::registerAllScenes();
    int rc = 0;
    try {
        engine.loadSceneNow(scenes::kLoading);
        std::ifstream file;
        std::istream* script = nullptr;
        if (scriptFile == "-") {
            script = &std::cin;
        } else if (!scriptFile.empty()) {
            file.open(scriptFile);
            if (!file) {
                std::fprintf(stderr, "torvaline: --script %s: cannot be read\n", scriptFile.c_str());
                return 2;
            }
            script = &file;
        } else if (headless) {
            script = &std::cin;
        }
        if (headless) {
            tv::Console console(engine, *store, std::cout, {});
            rc = console.runScript(*script, std::cerr);
        } else {
            tv::WindowRun run{engine, *store, script};
            rc = tv::runWindowed(run);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvaline: %s\n", e.what());
        rc = 1;
    }
    engine.runQuitSteps();
    tv::setActiveStore(nullptr);
    return rc;
}
