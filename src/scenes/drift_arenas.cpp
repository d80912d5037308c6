// The three drift arenas: "DriftArena" (a walled square with concrete blocks and tyre
// stacks), "DriftArena1" (a long hall with a cone slalom along its sides and an island at
// the far end), "DriftArena2" (an octagon with two pillars and cone gates). Each has the
// drift interface, the game-over canvas, both pause controllers and the game-over component.
#include <cmath>
#include <string>

#include "driving/game_over_menu.h"
#include "driving/para.h"
#include "driving/pause_menu.h"
#include "localization/language_system_for_pause.h"
#include "platform/config.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenes/driving_common.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

// Every arena keeps the drift reset point (-33, 0.08, -47), the spawn and the first drift's
// room (a run-up north from the spawn, a wide arc to either side) free and on its floor.
const tv::Vec3 kSpawn{0, 0.3f, -80};

struct ArenaLooks {
    std::shared_ptr<tv::Material> floor = paint("Drift Surface", {0.22f, 0.22f, 0.24f, 1});
    std::shared_ptr<tv::Material> wall = paint("Arena Wall", {0.75f, 0.75f, 0.78f, 1});
    std::shared_ptr<tv::Material> block = paint("Concrete Block", {0.55f, 0.55f, 0.52f, 1});
    std::shared_ptr<tv::Material> tyres = paint("Tyre Stack", {0.08f, 0.08f, 0.08f, 1});
    std::shared_ptr<tv::Material> cone = paint("Cone", {1.0f, 0.45f, 0.05f, 1});
};

tv::Object& floor(tv::Object& arena, const ArenaLooks& l, float width, float depth) {
    return kit::box("DriftSurface", &arena, {0, -0.5f, 0}, {width, 1.0f, depth}, l.floor);
}

// Four walls round a width x depth rectangle.
void walls(tv::Object& arena, const ArenaLooks& l, float width, float depth) {
    const float h = 3.0f, t = 1.0f;
    kit::box("Wall_North", &arena, {0, h * 0.5f, depth * 0.5f}, {width + 2 * t, h, t}, l.wall);
    kit::box("Wall_South", &arena, {0, h * 0.5f, -depth * 0.5f}, {width + 2 * t, h, t}, l.wall);
    kit::box("Wall_East", &arena, {width * 0.5f, h * 0.5f, 0}, {t, h, depth}, l.wall);
    kit::box("Wall_West", &arena, {-width * 0.5f, h * 0.5f, 0}, {t, h, depth}, l.wall);
}

// A small solid prop standing on the floor.
void prop(tv::Object& arena, std::string name, tv::Shape shape, tv::Vec3 size, std::shared_ptr<tv::Material> m, tv::Vec3 at) {
    tv::Object& o = kit::node(std::move(name), &arena, at);
    auto& r = o.addComponent<tv::Renderer>();
    r.shape = shape;
    r.size = size;
    r.offset = {0, size.y * 0.5f, 0};
    r.material = std::move(m);
    auto& c = o.addComponent<tv::BoxCollider>();
    c.size = size;
    c.center = r.offset;
}

void cone(tv::Object& arena, const ArenaLooks& l, int& n, tv::Vec3 at) {
    prop(arena, "Cone_" + std::to_string(++n), tv::Shape::Cone, {0.4f, 0.7f, 0.4f}, l.cone, at);
}

void tyreStack(tv::Object& arena, const ArenaLooks& l, int& n, tv::Vec3 at) {
    prop(arena, "TyreStack_" + std::to_string(++n), tv::Shape::Cylinder, {1.4f, 1.2f, 1.4f}, l.tyres, at);
}

void buildSquare(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 300, 300);
    walls(arena, l, 300, 300);
    int blocks = 0, stacks = 0;
    for (float x : {-115.0f, 115.0f})
        for (float z : {-115.0f, 115.0f})
            kit::box("Block_" + std::to_string(++blocks), &arena, {x, 1.0f, z}, {6, 2, 6}, l.block);
    for (int i = 0; i < 10; ++i) tyreStack(arena, l, stacks, {-135.0f + 30.0f * static_cast<float>(i), 0, 138});
}

void buildHall(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 260, 360);
    walls(arena, l, 260, 360);
    kit::box("Island", &arena, {0, 0.4f, 140}, {50, 0.8f, 24}, l.block);
    int cones = 0;
    for (int i = 0; i < 14; ++i) {
        const float z = -160.0f + 24.0f * static_cast<float>(i);
        cone(arena, l, cones, {-118, 0, z});
        cone(arena, l, cones, {118, 0, z});
    }
}

void buildOctagon(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 340, 340);
    const float apothem = 160.0f, side = 2.0f * apothem * std::tan(3.14159265f / 8.0f) + 2.0f;
    for (int i = 0; i < 8; ++i) {
        const float deg = 45.0f * static_cast<float>(i);
        const float rad = deg * 3.14159265f / 180.0f;
        tv::Object& wall = kit::box("Wall_" + std::to_string(i + 1), &arena,
                                    {apothem * std::sin(rad), 1.5f, apothem * std::cos(rad)}, {side, 3, 1}, l.wall);
        wall.local().rotation = tv::fromEuler(0, deg, 0);
    }
    kit::box("Pillar_West", &arena, {-80, 2, 95}, {4, 4, 4}, l.block);
    kit::box("Pillar_East", &arena, {80, 2, 95}, {4, 4, 4}, l.block);
    int cones = 0;
    for (float x : {-125.0f, 125.0f})
        for (float dz : {-4.0f, 4.0f}) cone(arena, l, cones, {x, 0, -10 + dz});
}

struct ArenaPlan {
    const char* scene;
    int index;                                  ///< into driving.driftRunSeconds
    void (*layout)(tv::Object&, const ArenaLooks&);
};

tv::Text& value(const char* name, tv::Object& panel, float y) {
    return kit::label(name, panel, {380, y, 220, 50}, "0", 34, {1, 1, 1, 1}, tv::TextAlign::Left);
}

tv::Text& caption(const char* name, tv::Object& panel, float y, const char* text) {
    return kit::label(name, panel, {40, y, 330, 50}, text, 34, {1, 1, 1, 1}, tv::TextAlign::Right);
}

void buildArena(const ArenaPlan& plan) {
    beginStoredNames(plan.scene);
    const ArenaLooks looks;
    tv::Object& arena = kit::node("Arena");
    plan.layout(arena, looks);

    CarTemplateKit cars;
    cars.drifting = true;
    cars.trafficActive = false;
    cars.driftSeconds = tv::configFloatList("driving.driftRunSeconds").at(static_cast<size_t>(plan.index));
    buildCarSpawner(kSpawn, {}, cars);

    DrivingScene s = buildDrivingScene();

    tv::Object& drift = kit::canvas("Canvas_Drift", 3);
    kit::label("TotalPoint_Text", drift, {120, 20, 400, 50}, "Points : 0", 34, {1, 1, 1, 1}, tv::TextAlign::Left);
    kit::label("TimeLeft_Text", drift, {860, 20, 300, 50}, "Time: 100", 34, {1, 1, 1, 1}, tv::TextAlign::Right);
    kit::label("CurrentPoint_Text", drift, {440, 120, 400, 70}, "+0", 52, {1.0f, 0.85f, 0.1f, 1});
    const char* tiers[] = {"x2", "x3", "x4", "x5"};
    for (const char* tier : tiers) kit::label(tier, drift, {590, 190, 100, 50}, tier, 40, {1.0f, 0.4f, 0.1f, 1});

    tv::Object& over = kit::canvas("Canvas_GameOver", 20);
    tv::Object& panel = kit::panel("Panel_GameOver", over, {340, 120, 600, 480}, {0, 0, 0, 0.85f});
    languageSystemForPause& texts = *s.texts;
    texts.scoreText = &caption("Text_ScoreCaption", panel, 60, "Score :");
    texts.moneyEarnedText = &caption("Text_MoneyEarnedCaption", panel, 130, "Money Earned :");
    texts.highScoreText = &caption("Text_HighScoreCaption", panel, 200, "High Score :");
    tv::Text& score = value("Text_Score", panel, 60);
    tv::Text& money = value("Text_MoneyEarned", panel, 130);
    tv::Text& best = value("Text_HighScore", panel, 200);
    tv::Button& restart = kit::button("Button_GameOverRestart", panel, {60, 340, 220, 70}, "Restart");
    tv::Button& leave = kit::button("Button_GameOverMenu", panel, {320, 340, 220, 70}, "Return to Menu");

    // The second pause controller and the game-over component write the interface after
    // the pause menu in every frame.
    para& second = s.controller->addComponent<para>();
    second.dashboardCanvas = s.dashboard;
    GameOverMenu& gameOver = s.controller->addComponent<GameOverMenu>();
    gameOver.resetButton = s.resetButton;
    gameOver.dashboardCanvas = s.dashboard;
    gameOver.gameOverCanvas = &over;
    gameOver.totalScoreText = &score;
    gameOver.earnedMoneyText = &money;
    gameOver.highScoreText = &best;
    gameOver.drivingControls = s.drivingControls;

    // Pause and resume reach both controllers; the pause panel leaves through para (which
    // credits the run's money as it leaves), the game-over panel through PauseMenu, so a
    // finished run, already credited when its clock ran out, is not credited again. Those
    // buttons also take para out of a pause, or its frame would freeze the next scene.
    const tv::Ref<PauseMenu> pause(s.pause);
    const tv::Ref<para> p(&second);
    s.pauseButton->onClick.push_back([pause, p] {
        if (pause) pause->PauseButton();
        if (p) p->PauseButton();
    });
    s.resumeButton->onClick.push_back([pause, p] {
        if (pause) pause->Resume();
        if (p) p->Resume();
    });
    s.restartButton->onClick.push_back([p] { if (p) p->Restart(); });
    s.returnButton->onClick.push_back([p] { if (p) p->ReturnMenu(); });
    restart.onClick.push_back([pause, p] {
        if (p) p->pauseOn = false;
        if (pause) pause->Restart();
    });
    leave.onClick.push_back([pause, p] {
        if (p) p->pauseOn = false;
        if (pause) pause->ReturnMenu();
    });
}

} // namespace

void buildDriftArena() { buildArena({"DriftArena", 0, buildSquare}); }
void buildDriftArena1() { buildArena({"DriftArena1", 1, buildHall}); }
void buildDriftArena2() { buildArena({"DriftArena2", 2, buildOctagon}); }

} // namespace scenes
