// A game session on a fresh profile that goes straight into a driving scene, with the
// automation console at hand for driving and checks.
#pragma once
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "engine/engine.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "startup/session_fixture.h"

struct DrivingSession {
    TempProfile profile;
    std::unique_ptr<app::GameSession> session;
    std::ostringstream out;
    std::unique_ptr<tv::Console> console;

    /// Starts the game (loading scene, then the garage) with values written into the profile first.
    template <class F> explicit DrivingSession(F&& prepare) {
        profile.prepare(prepare);
        start();
    }
    DrivingSession() { start(); }

    tv::Engine& engine() { return session->engine(); }
    tv::SqliteStore& store() { return session->store(); }
    /// Loads a scene as a menu button would; it is running after this.
    void load(const std::string& scene) {
        engine().requestSceneLoad(scene);
        engine().runFrame();
        ASSERT_EQ(engine().sceneName(), scene);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().runFrame();
    }
    /// Runs console lines; fails the test at the first failing line.
    void run(const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line)) {
            std::string error;
            ASSERT_TRUE(console->runLine(line, error)) << line << ": " << error;
        }
    }
    tv::Object* object(const std::string& name) { return engine().findAnyByName(name); }
    tv::Object* player() { return tv::findWithTag("Player"); }
    std::string text(const std::string& name) {
        tv::Object* o = object(name);
        tv::Text* t = o ? o->getComponent<tv::Text>() : nullptr;
        return t ? t->text : "<no text " + name + ">";
    }
    bool shown(const std::string& name) {
        tv::Object* o = object(name);
        return o && o->isShown();
    }
    /// Log lines of this run that start with prefix.
    std::vector<std::string> logged(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& l : engine().log)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }

private:
    void start() {
        session = startSession(testOptions(profile.dir));
        ASSERT_TRUE(session);
        console = std::make_unique<tv::Console>(session->engine(), session->store(), out, tv::ConsoleHooks{});
        frames(6);   // the loading scene hands over to the garage
    }
};
