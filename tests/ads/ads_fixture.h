// A game session whose "Garage" and "DriftArena" are small scenes around the ad objects, driven
// by console commands in the test's own process.
#pragma once
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../startup/session_fixture.h"
#include "console/console.h"
#include "net/net.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/time.h"
#include "scenes/ad_objects.h"
#include "scenes/ui_kit.h"
#include "services/services_control.h"

namespace adtest {

/// Whether the small garage opens with its daily reward panel shown.
inline bool dailyRewardOpenAtStart = false;

/// The garage: a drive button, a daily reward panel with its close button, and the ad objects.
inline void smallGarage() {
    tv::Object& canvas = kit::canvas("Canvas");
    kit::button("Button_Drive", canvas, {20, 20, 200, 60}, "Drive").onClick.push_back([] { tv::loadScene("DriftArena"); });
    tv::Object& daily = kit::panel("Panel_DailyReward", canvas, {100, 100, 800, 500});
    kit::button("Button_CloseDailyReward", daily, {700, 20, 60, 60}, "X").onClick.push_back([&daily] {
        daily.setActive(false);
    });
    daily.setActive(dailyRewardOpenAtStart);
    scenes::buildGarageAds(canvas);
}

/// A driving scene: pause, resume, return to the garage, and the driving ad objects.
inline void smallDrivingScene() {
    tv::Object& canvas = kit::canvas("Canvas");
    kit::button("Button_ReturnMenu", canvas, {20, 20, 200, 60}, "Menu").onClick.push_back([] {
        tv::setTimeScale(1);
        tv::loadScene("Garage");
    });
    kit::button("Button_Pause", canvas, {240, 20, 60, 60}, "II").onClick.push_back([] { tv::setTimeScale(0); });
    kit::button("Button_Resume", canvas, {320, 20, 60, 60}, ">").onClick.push_back([] { tv::setTimeScale(1); });
    scenes::buildDrivingAds(canvas);
}

/// Finishes whatever the shared ad service still holds from an earlier session of this process.
inline void resetAdService() {
    tv::closeAdOverlay();
    tv::tickAdService(1000.0);
    tv::AdService& service = tv::adService();
    if (service.isInterstitialReady()) service.showInterstitial();
    tv::closeAdOverlay();
    if (service.isRewardedVideoReady()) service.showRewardedVideo();
    tv::closeAdOverlay();
    tv::drainAdEvents();
}

class AdsSceneTest : public ::testing::Test {
protected:
    void TearDown() override {
        session_.reset();
        dailyRewardOpenAtStart = false;
    }

    /// Starts a session in the small garage, with extra configuration overrides.
    void start(std::vector<std::string> overrides = {}) {
        overrides_ = std::move(overrides);
        resetAdService();
        app::SessionOptions o = testOptions(profile_.dir);
        o.overrides.insert(o.overrides.end(), overrides_.begin(), overrides_.end());
        session_ = startSession(o);
        ASSERT_TRUE(session_);
        engine().registerScene("Garage", smallGarage);
        engine().registerScene("DriftArena", smallDrivingScene);
        engine().loadSceneNow("Garage");
        console_ = std::make_unique<tv::Console>(engine(), session_->store(), out_, tv::ConsoleHooks{});
    }
    /// Quits (quit steps, store flushed) and starts again on the same profile.
    void restart() {
        console_.reset();
        session_.reset();
        start(overrides_);
    }

    /// Runs console commands, one a line; a failing line fails the test with its text.
    void run(const std::string& script) {
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            std::string error;
            if (!console_->runLine(line, error)) ADD_FAILURE() << "\"" << line << "\": " << error;
        }
    }
    /// Runs frames in real time until no request is running (the answers of the local server
    /// need real time to arrive), then one more frame for the components to act.
    void settle() {
        runUntil([] { return tv::runningRequestCount() == 0; });
        engine().runFrame();
    }
    /// Runs frames in real time until the condition holds (at least one frame; 60 s at most).
    template <class F> void runUntil(F&& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            engine().runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (!done() && std::chrono::steady_clock::now() < deadline);
        EXPECT_TRUE(done()) << "still waiting after 60 s";
    }
    /// Whether a log line of this session contains the text.
    bool logged(std::string_view part) const {
        for (auto& line : session_->engine().log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    long loggedCount(std::string_view part) const {
        long n = 0;
        for (auto& line : session_->engine().log) n += line.find(part) != std::string::npos;
        return n;
    }

    tv::Engine& engine() { return session_->engine(); }
    tv::PreferenceStore& store() { return session_->store(); }
    tv::Object* object(std::string_view name) { return engine().findAnyByName(name); }
    template <class T> T* component(std::string_view name) {
        tv::Object* o = object(name);
        return o ? o->getComponent<T>() : nullptr;
    }

    TempProfile profile_;
    std::vector<std::string> overrides_;
    std::unique_ptr<app::GameSession> session_;
    std::ostringstream out_;
    std::unique_ptr<tv::Console> console_;
};

} // namespace adtest
