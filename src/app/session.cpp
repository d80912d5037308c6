/*
 * Builds a playable session out of options, configuration and profile, and takes it down again.
 * The start runs in a fixed order: configuration, world, device settings, engine, store, services,
 * physics, then the first scene, because later steps read what earlier ones set. Afterwards the
 * work happens in callbacks hung on the engine: clock, network and ads before a frame, the store
 * at its end, and a last drain and flush at quit.
 */
#include "app/session.h"

#include <cstdlib>

#include "app/game_world.h"
#include "host/host.h"
#include "platform/config.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/language.h"
#include "scenes/scenes.h"
#include "services/services_control.h"

namespace app {

std::filesystem::path defaultProfileFolder() {
    // An empty variable counts as unset. With HOME=/home/x and no XDG_DATA_HOME the result is
    // /home/x/.local/share/torvaline; without either, the path is relative to the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "torvaline";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "torvaline";
}

std::vector<std::string> offlineOverrides() {
    // All four point at the local machine, so a run with these overrides keeps its probe and
    // promotion requests off the network.
    return {"net.probeUrl=http://127.0.0.1:9/", "promotion.checkUrl=http://127.0.0.1:9/check",
            "promotion.linkUrl=http://127.0.0.1:9/link", "promotion.imageUrl=http://127.0.0.1:9/image"};
}

SessionOptions offlineOptions(std::filesystem::path profileFolder) {
    SessionOptions o;
    o.headless = true;
    o.profileFolder = std::move(profileFolder);
    o.systemLanguage = "English";
    o.locale = "en_US";
    o.now = "2026-12-23T10:00:00";
    o.echoLog = false;
    o.overrides = offlineOverrides();
    return o;
}


namespace {

// The window's settings kept under the profile's keys.
class ProfileWindowSettings final : public tv::WindowProfile {
public:
    bool showFrameTimes() const override { return tv::store().getInt(keys::FrameTimes) != 0; }
    void keepShowFrameTimes(bool on) override { tv::store().setInt(keys::FrameTimes, on ? 1 : 0); }
    // Asks for the key, not its value, so a stored level 0 still counts as kept.
    bool hasStartQuality() const override { return tv::store().hasKey(keys::StartQualityLevel); }
    int startQuality() const override { return tv::store().getInt(keys::StartQualityLevel); }
    void keepStartQuality(int level) override { tv::store().setInt(keys::StartQualityLevel, level); }
    bool firstPlayDone() const override { return tv::store().getInt(keys::FirstPlay) == 1; }
    int fullScreenWidth() const override { return tv::store().getInt(keys::ScreenWidth); }
    int fullScreenHeight() const override { return tv::store().getInt(keys::ScreenHeight); }
    std::string turnYourPhoneSentence() const override {
        return std::string(profile::byLanguage<std::string_view>(profile::storedLanguage(), "Oynamak için telefonunu yan çevir.",
                                                                 "Dreh dein Handy quer, um zu spielen.",
                                                                 "Turn your phone sideways to play."));
    }
};

} // namespace

// Returns null with the reason in error when configuration, start time or store fails; the
// half-built session then goes through the destructor, which copes with a missing world or engine.
std::unique_ptr<GameSession> GameSession::start(const SessionOptions& o, std::string& error) {
    // Configuration, validated before anything starts.
    std::filesystem::path content = tv::contentFolder();
    auto config = tv::loadConfig(o.configFile.empty() ? content / "game.json" : o.configFile,
                                 content / "game.schema.json", o.overrides, error);
    if (!config) return nullptr;
    std::unique_ptr<GameSession> s(new GameSession);
    // Must exist before the tv:: calls below, which act on the current world.
    s->world_ = std::make_unique<GameWorld>();
    GameWorld& world = *s->world_;
    world.config.values = std::move(*config);

    // Device: culture, language, clock (the world's, current from here on).
    std::string envLocale = tv::localeFromEnvironment();
    // The option replaces only the culture; the system language below still derives from the
    // environment's locale unless it has an option of its own.
    tv::setCurrentLocale(o.locale.empty() ? envLocale : o.locale);
    if (!o.now.empty()) {
        auto start = tv::parseIsoDateTime(o.now);
        if (!start) {
            error = "--now " + o.now + ": expected YYYY-MM-DDTHH:MM:SS";
            return nullptr;
        }
        tv::setDeviceClock(*start);
    }

    tv::EngineOptions eo;
    eo.headless = o.headless;
    eo.frameTime = o.frameTime;
    eo.echoLog = o.echoLog;
    // The screen as the configuration gives it (0: the window's, headless 1280 x 720 at one
    // pixel per CSS pixel): a run can stand in for a phone's screen.
    if (const int w = tv::configInt("screen.width"), h = tv::configInt("screen.height"); w > 0 && h > 0) {
        eo.screenWidth = w;
        eo.screenHeight = h;
    }
    eo.pixelRatio = tv::configFloat("screen.pixelRatio");
    eo.systemLanguage = o.systemLanguage.empty() ? tv::systemLanguageFromLocale(envLocale) : o.systemLanguage;
    tv::Engine& engine = world.startEngine(eo);

    std::filesystem::path folder = o.profileFolder.empty() ? defaultProfileFolder() : o.profileFolder;
    tv::SqliteStoreSettings storeSettings;
    storeSettings.writeAheadLog = tv::host::storage().writeAheadLog;   // what the host's file system keeps
    auto store = tv::SqliteStore::open(folder, error, storeSettings);
    // The engine already runs here, but the quit callback that uses the store is not yet added, so
    // ending the session does not touch a store that never opened.
    if (!store) return nullptr;
    world.useStore(std::move(store));
    world.world.profileFolder = folder;

    // Services, driven by the frame loop.
    world.analytics.setFolder(folder);
    world.ads.setSettings({tv::configBool("ads.fill"), tv::configFloat("ads.loadSeconds"), tv::configFloat("ads.videoSeconds")});
    world.net.totalTimeoutSeconds = tv::configFloat("net.timeoutSeconds");
    world.net.connectTimeoutSeconds = tv::configFloat("net.connectTimeoutSeconds");
    world.net.maxBodyBytes = static_cast<std::size_t>(tv::configInt("net.maxBodyBytes"));
    world.net.maxImageWidth = world.net.maxImageHeight = tv::configInt("net.maxImageSide");
    world.useWindowSettings(std::make_unique<ProfileWindowSettings>());
    // Order matters: ads tick after the clock and network have moved on, and the drain comes last
    // to catch what the tick produced.
    engine.beforeFrame.push_back([](float dt) {
        tv::advanceDeviceClock(dt);
        tv::pollNetwork();
        tv::tickAdService(dt);
        tv::drainAdEvents(); // reward events of this frame reach the game before its updates
    });
    tv::SqliteStore* profile = world.store();
    profile->setDeferredKeys(keys::WritesMayWait);
    // The raw pointer stays valid because GameWorld destroys its engine, and these callbacks with
    // it, before the store.
    engine.endOfFrame.push_back([profile, &engine] { profile->endFrame(engine.realTime()); });
    engine.atQuit.push_back([profile] {
        // Drained before the flush, so that what the last ad events write to the store is saved
        // too.
        tv::drainAdEvents();
        profile->flushAtQuit();
    });
    // Physics and the scene list have to be ready before the load, which looks its scene up by
    // name.
    world.startPhysics();
    scenes::registerAllScenes();
    engine.loadSceneNow(scenes::kLoading);
    return s;
}

tv::Engine& GameSession::engine() { return world_->engine(); }
tv::SqliteStore& GameSession::store() { return *world_->store(); }

GameSession::~GameSession() {
    // Quit steps run while the whole world is still alive, since they use the store; only then is
    // the world released.
    if (world_ && world_->hasEngine()) world_->engine().runQuitSteps();
    world_.reset();
}

} // namespace app
