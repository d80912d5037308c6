// The real garage scene in a session of the test's own process, reached through its objects.
#pragma once
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../startup/session_fixture.h"
#include "app/game_world.h"
#include "garage/car_ownership.h"
#include "garage/car_select_system.h"
#include "garage/color_change_system.h"
#include "garage/daily_reward_system.h"
#include "garage/menu_script.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

class GarageTest : public ::testing::Test {
protected:
    /// Opens the profile (after prepare(), if any) and runs until the garage's first frame.
    /// The reward calendar is marked collected today unless the test wrote its own date.
    void open(const std::string& now = "2026-12-23T10:00:00", const std::string& locale = "en_US") {
        if (!keepCalendar_) profile_.prepare([](tv::SqliteStore& s) {
            if (!s.hasKey("LastGiftDateTime")) s.setString("LastGiftDateTime", "December 23, 2026");
        });
        app::SessionOptions o = testOptions(profile_.dir);
        o.now = now;
        o.locale = locale;
        session_ = startSession(o);
        ASSERT_TRUE(session_);
        if (startSettings_) session_->world().vehicle = *startSettings_;
        frames(6);
        ASSERT_EQ(engine().sceneName(), "Garage");
    }
    /// Closes the running session (quit steps, store flushed), as quitting the program does.
    void close() { session_.reset(); }
    void keepCalendar() { keepCalendar_ = true; }
    /// The driving settings the next open() starts its game with (else the defaults).
    void startWith(const tv::VehicleSettings& settings) { startSettings_ = settings; }

    tv::Engine& engine() { return session_->engine(); }
    tv::SqliteStore& store() { return session_->store(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().runFrame();
    }
    tv::Object& object(const std::string& name) {
        tv::Object* o = engine().findAnyByName(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    template <class T> T& component(const std::string& name) {
        T* c = object(name).getComponent<T>();
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    void press(const std::string& button) { EXPECT_TRUE(component<tv::Button>(button).press()) << button; }
    MenuScript& menu() { return component<MenuScript>("GarageController"); }
    CarSelectSystem& carousel() { return component<CarSelectSystem>("GarageController"); }
    CarOwnershipController& ownership() { return component<CarOwnershipController>("GarageController"); }
    ColorChangeSystem& paint() { return component<ColorChangeSystem>("ColorChangeSystem"); }
    dailyRewardSystem& calendar() { return component<dailyRewardSystem>("DailyRewardSystem"); }
    tv::VehicleController& car(const std::string& name) { return component<tv::VehicleController>(name); }
    bool logged(const std::string& part) {
        return std::any_of(engine().log.begin(), engine().log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    TempProfile profile_;
    std::unique_ptr<app::GameSession> session_;
    std::optional<tv::VehicleSettings> startSettings_;

private:
    bool keepCalendar_ = false;
};
