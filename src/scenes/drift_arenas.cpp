// The three drift arenas: "DriftArena" (a walled square with concrete blocks and tyre
// stacks), "DriftArena1" (a long hall with a cone slalom along its sides and an island at
// the far end), "DriftArena2" (an octagon with two pillars and cone gates). Each has the
// drift interface, the game-over canvas, both pause controllers and the game-over component.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driving/game_over_menu.h"
#include "driving/para.h"
#include "driving/pause_menu.h"
#include "localization/language_system_for_pause.h"
#include "platform/config.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenes/driving_common.h"
#include "scenes/props.h"
#include "scenes/ghost_scene.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

// Every arena keeps the drift reset point (-33, 0.08, -47), the spawn and the first drift's
// room (a run-up north from the spawn, a wide arc to either side) free and on its floor.
const tv::Vec3 kSpawn{0, 0.3f, -80};
constexpr float kPi = 3.14159265f;

struct ArenaLooks {
    std::shared_ptr<tv::Material> floor, wall, wallTop, block, paintWhite, paintYellow, paintRed, kerbRed, kerbWhite,
        seatA, seatB, standFrame, standRoof;
    props::Looks props;
    ArenaLooks(tv::Color floorColour, const char* floorTexture, float floorTile, tv::Color wallColour) {
        floor = paint("Drift Surface", floorColour);
        floor->texture = floorTexture;
        floor->tileWidth = floor->tileHeight = floorTile;
        // The walls carry a row of advertising boards.
        wall = paint("Arena Wall", wallColour);
        wall->texture = "hoardings.png";
        wall->tileWidth = 12.0f;
        wall->tileHeight = 3.0f;
        wallTop = paint("Arena Wall Top", {0.78f, 0.12f, 0.1f, 1});
        block = paint("Concrete Block", {0.55f, 0.55f, 0.52f, 1});
        paintWhite = paint("Floor Paint White", {0.86f, 0.86f, 0.84f, 1});
        paintYellow = paint("Floor Paint Yellow", {0.9f, 0.72f, 0.12f, 1});
        paintRed = paint("Floor Paint Red", {0.72f, 0.12f, 0.1f, 1});
        kerbRed = paint("Kerb Red", {0.8f, 0.1f, 0.08f, 1});
        kerbWhite = paint("Kerb White", {0.92f, 0.92f, 0.9f, 1});
        seatA = paint("Stand Seats", {0.12f, 0.3f, 0.62f, 1});
        seatB = paint("Stand Seats Light", {0.85f, 0.85f, 0.82f, 1});
        standFrame = paint("Stand Frame", {0.4f, 0.42f, 0.45f, 1});
        standRoof = paint("Stand Roof", {0.82f, 0.84f, 0.86f, 1});
    }
};

tv::Object& floor(tv::Object& arena, const ArenaLooks& l, float width, float depth) {
    tv::Object& f = kit::box("DriftSurface", &arena, {0, -0.5f, 0}, {width, 1.0f, depth}, l.floor);
    f.getComponent<tv::Renderer>()->castShadows = false;
    return f;
}

// A wall piece from a to b: concrete with a painted coping along its top.
void wallPiece(tv::Object& arena, const ArenaLooks& l, std::string name, tv::Vec3 a, tv::Vec3 b, float h = 3.0f) {
    const tv::Vec3 d = b - a;
    const float len = std::hypot(d.x, d.z);
    tv::Object& w = kit::box(std::move(name), &arena, {(a.x + b.x) * 0.5f, h * 0.5f, (a.z + b.z) * 0.5f}, {1.0f, h, len}, l.wall);
    w.local().rotation = tv::lookRotation({d.x, 0, d.z});
    props::shape(w, tv::Shape::Box, {1.06f, 0.3f, len}, {0, h * 0.5f + 0.15f, 0}, l.wallTop);
}

// Four walls round a width x depth rectangle.
void walls(tv::Object& arena, const ArenaLooks& l, float width, float depth) {
    const float x = width * 0.5f + 0.5f, z = depth * 0.5f + 0.5f;
    wallPiece(arena, l, "Wall_North", {-x - 0.5f, 0, z}, {x + 0.5f, 0, z});
    wallPiece(arena, l, "Wall_South", {-x - 0.5f, 0, -z}, {x + 0.5f, 0, -z});
    wallPiece(arena, l, "Wall_East", {x, 0, -z}, {x, 0, z});
    wallPiece(arena, l, "Wall_West", {-x, 0, -z}, {-x, 0, z});
}

// Painted floor lines: flat boxes on one object (drawn only).
struct Paint {
    tv::Object& o;
    const ArenaLooks& l;
    Paint(tv::Object& arena, const ArenaLooks& looks, const char* name) : o(kit::node(name, &arena)), l(looks) {}
    void line(tv::Vec3 a, tv::Vec3 b, float width, const std::shared_ptr<tv::Material>& m) {
        // Only straight along x or z: a shape turns with its object, not on its own.
        const float dx = std::fabs(b.x - a.x), dz = std::fabs(b.z - a.z);
        props::shape(o, tv::Shape::Box, {dx > dz ? dx + width : width, 0.01f, dx > dz ? width : dz + width},
                     {(a.x + b.x) * 0.5f, 0.006f, (a.z + b.z) * 0.5f}, m, false);
    }
    // A ring of dabs round c (a painted circle to drift round).
    void ring(tv::Vec3 c, float r, int pieces, const std::shared_ptr<tv::Material>& m) {
        for (int i = 0; i < pieces; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(pieces);
            const float len = 2.0f * kPi * r / static_cast<float>(pieces) * 0.55f;
            props::shape(o, tv::Shape::Box, {len, 0.01f, len}, {c.x + r * std::cos(a), 0.006f, c.z + r * std::sin(a)}, m, false);
        }
    }
};

// Red and white kerb blocks along a straight line (flat, drawn only).
void kerb(tv::Object& arena, const ArenaLooks& l, tv::Vec3 a, tv::Vec3 b) {
    const tv::Vec3 d = b - a;
    const float len = std::hypot(d.x, d.z);
    tv::Object& k = kit::node("Kerb", &arena, {(a.x + b.x) * 0.5f, 0, (a.z + b.z) * 0.5f}, tv::lookRotation({d.x, 0, d.z}));
    const int n = std::max(1, static_cast<int>(len / 2.0f));
    for (int i = 0; i < n; ++i)
        props::shape(k, tv::Shape::Box, {1.2f, 0.08f, len / static_cast<float>(n)},
                     {0, 0.04f, -len * 0.5f + (static_cast<float>(i) + 0.5f) * len / static_cast<float>(n)},
                     i % 2 ? l.kerbWhite : l.kerbRed, false);
}

void cone(tv::Object& arena, const ArenaLooks& l, int& n, tv::Vec3 at) {
    props::cone(l.props, "Cone_" + std::to_string(++n), &arena, at);
}

void tyreStack(tv::Object& arena, const ArenaLooks& l, int& n, tv::Vec3 at, int tyres = 3) {
    props::tyreStack(l.props, "TyreStack_" + std::to_string(++n), &arena, at, tyres);
}

// A wall of tyre stacks from a to b, stacks touching.
void tyreWall(tv::Object& arena, const ArenaLooks& l, int& n, tv::Vec3 a, tv::Vec3 b) {
    const float len = tv::distance(a, b);
    const int count = std::max(1, static_cast<int>(len / 1.35f));
    for (int i = 0; i <= count; ++i) tyreStack(arena, l, n, a + (b - a) * (static_cast<float>(i) / static_cast<float>(count)));
}

// A grandstand behind a wall (drawn only: the wall keeps cars out), its rows rising away
// from the floor it faces, under a roof on posts.
void grandstand(tv::Object& arena, const ArenaLooks& l, tv::Vec3 at, tv::Vec3 facing, float length) {
    tv::Object& g = kit::node("Grandstand", &arena, at, tv::lookRotation(facing));
    const int rows = 8;
    for (int i = 0; i < rows; ++i) {
        const float y = 1.0f + 0.8f * static_cast<float>(i), z = -1.2f * static_cast<float>(i);
        props::shape(g, tv::Shape::Box, {length, y, 1.2f}, {0, y * 0.5f, z}, l.standFrame);
        props::shape(g, tv::Shape::Box, {length - 0.4f, 0.35f, 0.5f}, {0, y + 0.17f, z + 0.2f}, i % 3 == 2 ? l.seatB : l.seatA);
    }
    const float top = 1.0f + 0.8f * static_cast<float>(rows) + 3.5f, back = -1.2f * static_cast<float>(rows);
    props::shape(g, tv::Shape::Box, {length, top, 0.4f}, {0, top * 0.5f, back}, l.standFrame);
    props::shape(g, tv::Shape::Box, {length + 1.0f, 0.35f, 11.0f}, {0, top, back + 4.8f}, l.standRoof);
    for (float x = -length * 0.5f + 1.0f; x <= length * 0.5f; x += 12.0f)
        props::shape(g, tv::Shape::Cylinder, {0.3f, top, 0.3f}, {x, top * 0.5f, back + 0.6f}, l.standFrame);
}

void floodlights(tv::Object& arena, const ArenaLooks& l, const std::vector<tv::Vec3>& at) {
    int n = 0;
    for (const tv::Vec3& p : at)
        props::floodlight(l.props, "Floodlight_" + std::to_string(++n), &arena, p, tv::lookRotation({-p.x, 0, -p.z}));
}

// "DriftArena": an open square of dark asphalt: a painted drift circle north of the start
// box, tyre walls along the far wall and round the corner blocks, floodlights in the corners.
void buildSquare(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 300, 300);
    walls(arena, l, 300, 300);
    Paint p(arena, l, "FloorPaint");
    // The start box round the spawn and a lane line up the middle.
    p.line({-6, 0, -86}, {6, 0, -86}, 0.3f, l.paintWhite);
    p.line({-6, 0, -86}, {-6, 0, -74}, 0.3f, l.paintWhite);
    p.line({6, 0, -86}, {6, 0, -74}, 0.3f, l.paintWhite);
    for (float z = -60.0f; z < 130.0f; z += 12.0f) p.line({0, 0, z}, {0, 0, z + 5}, 0.25f, l.paintYellow);
    p.ring({0, 0, 60}, 38.0f, 64, l.paintWhite);
    p.ring({0, 0, 60}, 8.0f, 24, l.paintRed);
    int blocks = 0, stacks = 0, cones = 0;
    for (float x : {-115.0f, 115.0f})
        for (float z : {-115.0f, 115.0f}) {
            kit::box("Block_" + std::to_string(++blocks), &arena, {x, 1.0f, z}, {6, 2, 6}, l.block);
            for (float dx : {-4.2f, 4.2f}) tyreStack(arena, l, stacks, {x + dx, 0, z + (z > 0 ? -4.2f : 4.2f)});
        }
    tyreWall(arena, l, stacks, {-140, 0, 142}, {140, 0, 142});
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        cone(arena, l, cones, {2.5f * std::cos(a), 0, 60.0f + 2.5f * std::sin(a)});   // the clipping point
    }
    floodlights(arena, l, {{-146, 0, -146}, {146, 0, -146}, {-146, 0, 146}, {146, 0, 146}});
    grandstand(arena, l, {0, 0, 153}, {0, 0, -1}, 220.0f);
    grandstand(arena, l, {-153, 0, 0}, {1, 0, 0}, 180.0f);
}

// "DriftArena1": a long hall of pale concrete: cone slaloms down both sides, a figure-eight
// course painted in yellow in the far half, an island edged with tyres at the far end, plastic
// barriers closing the course's middle, floodlights along the long walls.
void buildHall(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 260, 360);
    walls(arena, l, 260, 360);
    kit::box("Island", &arena, {0, 0.4f, 140}, {50, 0.8f, 24}, l.block);
    int cones = 0, stacks = 0, barriers = 0;
    for (int i = 0; i < 14; ++i) {
        const float z = -160.0f + 24.0f * static_cast<float>(i);
        cone(arena, l, cones, {-118, 0, z});
        cone(arena, l, cones, {118, 0, z});
    }
    tyreWall(arena, l, stacks, {-26, 0, 128.5f}, {26, 0, 128.5f});
    kerb(arena, l, {-25, 0, 152.8f}, {25, 0, 152.8f});
    Paint p(arena, l, "FloorPaint");
    p.ring({-40, 0, 60}, 30.0f, 56, l.paintYellow);
    p.ring({40, 0, 60}, 30.0f, 56, l.paintYellow);
    p.line({-125, 0, -170}, {-125, 0, 170}, 0.4f, l.paintWhite);
    p.line({125, 0, -170}, {125, 0, 170}, 0.4f, l.paintWhite);
    p.line({-20, 0, -100}, {20, 0, -100}, 0.6f, l.paintWhite);
    for (float x : {-40.0f, 40.0f}) {
        cone(arena, l, cones, {x, 0, 60});
        for (int i = 0; i < 3; ++i)
            props::barrier(l.props, "Barrier_" + std::to_string(++barriers), &arena, {x, 0, 96.0f + 2.1f * static_cast<float>(i)},
                           tv::lookRotation({1, 0, 0}));
    }
    std::vector<tv::Vec3> masts;
    for (float z : {-120.0f, 0.0f, 120.0f})
        for (float x : {-127.0f, 127.0f}) masts.push_back({x, 0, z});
    floodlights(arena, l, masts);
    grandstand(arena, l, {133, 0, 0}, {-1, 0, 0}, 300.0f);
}

// "DriftArena2": an octagon of red-brown asphalt: two pillars with tyre collars, painted
// clipping zones with kerbs, cone gates either side, barrier chicanes, a mast at each corner.
void buildOctagon(tv::Object& arena, const ArenaLooks& l) {
    floor(arena, l, 340, 340);
    const float apothem = 160.0f, side = 2.0f * apothem * std::tan(kPi / 8.0f) + 2.0f;
    for (int i = 0; i < 8; ++i) {
        const float deg = 45.0f * static_cast<float>(i);
        const float rad = deg * kPi / 180.0f;
        tv::Object& wall = kit::box("Wall_" + std::to_string(i + 1), &arena,
                                    {apothem * std::sin(rad), 1.5f, apothem * std::cos(rad)}, {side, 3, 1}, l.wall);
        wall.local().rotation = tv::fromEuler(0, deg, 0);
        props::shape(wall, tv::Shape::Box, {side, 0.3f, 1.06f}, {0, 1.65f, 0}, i % 2 ? l.kerbWhite : l.wallTop);
    }
    kit::box("Pillar_West", &arena, {-80, 2, 95}, {4, 4, 4}, l.block);
    kit::box("Pillar_East", &arena, {80, 2, 95}, {4, 4, 4}, l.block);
    int cones = 0, stacks = 0, barriers = 0;
    for (float x : {-80.0f, 80.0f})
        for (int i = 0; i < 8; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
            tyreStack(arena, l, stacks, {x + 3.6f * std::cos(a), 0, 95.0f + 3.6f * std::sin(a)}, 2);
        }
    for (float x : {-125.0f, 125.0f})
        for (float dz : {-4.0f, 4.0f}) cone(arena, l, cones, {x, 0, -10 + dz});
    Paint p(arena, l, "FloorPaint");
    p.ring({-80, 0, 95}, 14.0f, 36, l.paintWhite);
    p.ring({80, 0, 95}, 14.0f, 36, l.paintWhite);
    p.line({-125, 0, -14}, {-125, 0, -6}, 0.3f, l.paintWhite);
    p.line({125, 0, -14}, {125, 0, -6}, 0.3f, l.paintWhite);
    kerb(arena, l, {-40, 0, 140}, {40, 0, 140});
    for (float x : {-30.0f, 30.0f}) {
        kerb(arena, l, {x - 6.0f, 0, 20}, {x + 6.0f, 0, 20});
        for (int i = 0; i < 3; ++i)
            props::barrier(l.props, "Barrier_" + std::to_string(++barriers), &arena,
                           {x + (x < 0 ? -2.1f : 2.1f) * static_cast<float>(i), 0, 30}, {});
    }
    std::vector<tv::Vec3> masts;
    for (int i = 0; i < 8; ++i) {
        const float a = (22.5f + 45.0f * static_cast<float>(i)) * kPi / 180.0f;
        masts.push_back({150.0f * std::sin(a), 0, 150.0f * std::cos(a)});
    }
    floodlights(arena, l, masts);
    grandstand(arena, l, {0, 0, 163}, {0, 0, -1}, 120.0f);
    grandstand(arena, l, {163, 0, 0}, {-1, 0, 0}, 120.0f);
}

struct ArenaPlan {
    const char* scene;
    int index;                                  ///< into driving.driftRunSeconds
    void (*layout)(tv::Object&, const ArenaLooks&);
    tv::Color floorColour;
    const char* floorTexture;
    float floorTile;   ///< metres one repeat of the floor texture covers
    tv::Color wallColour;
};

// The game-over panel's lines: the captions in one column from its left, the figures in a
// second one, so that the three lines start and read alike in every language.
// On a phone the lines keep their even steps down the taller panel.
float compactLineY(float y) { return 72.0f + (y - 60.0f) / 70.0f * 96.0f; }

tv::Text& value(const char* name, tv::Object& panel, float y) {
    tv::Text& t = kit::label(name, panel, {400, y, 160, 50}, "0", 34, {1.0f, 0.85f, 0.2f, 1}, tv::TextAlign::Left);
    return kit::compact(t, {400, compactLineY(y), 170, 64}, 36);
}

tv::Text& caption(const char* name, tv::Object& panel, float y, const char* text) {
    tv::Text& t = kit::label(name, panel, {60, y, 330, 50}, text, 34, {1, 1, 1, 1}, tv::TextAlign::Left);
    return kit::compact(t, {48, compactLineY(y), 344, 64}, 36);
}

void buildArena(const ArenaPlan& plan) {
    beginStoredNames(plan.scene);
    const ArenaLooks looks(plan.floorColour, plan.floorTexture, plan.floorTile, plan.wallColour);
    tv::Object& arena = kit::node("Arena");
    plan.layout(arena, looks);

    CarTemplateKit cars;
    cars.drifting = true;
    cars.trafficActive = false;
    cars.driftSeconds = tv::configFloatList("driving.driftRunSeconds").at(static_cast<size_t>(plan.index));
    buildCarSpawner(kSpawn, {}, cars);

    DrivingScene s = buildDrivingScene();

    tv::Object& drift = kit::canvas("Canvas_Drift", 3);
    kit::compact(kit::overTheView(kit::label("TotalPoint_Text", drift, {120, 20, 400, 50}, "Points : 0", 34, {1, 1, 1, 1},
                                             tv::TextAlign::Left)),
                 {144, 24, 400, 60}, 34);
    kit::overTheView(kit::label("TimeLeft_Text", drift, {860, 20, 300, 50}, "Time: 100", 34, {1, 1, 1, 1}, tv::TextAlign::Right));
    kit::overTheView(kit::label("CurrentPoint_Text", drift, {440, 120, 400, 70}, "+0", 52, {1.0f, 0.85f, 0.1f, 1}));
    const char* tiers[] = {"x2", "x3", "x4", "x5"};
    for (const char* tier : tiers) kit::overTheView(kit::label(tier, drift, {590, 190, 100, 50}, tier, 40, {1.0f, 0.4f, 0.1f, 1}));

    tv::Object& over = kit::canvas("Canvas_GameOver", 20);
    tv::Object& panel = kit::card("Panel_GameOver", over, {340, 120, 600, 480}, {0, 0, 0, 0.85f});
    languageSystemForPause& texts = *s.texts;
    texts.scoreText = &caption("Text_ScoreCaption", panel, 60, "Score :");
    texts.moneyEarnedText = &caption("Text_MoneyEarnedCaption", panel, 130, "Money Earned :");
    texts.highScoreText = &caption("Text_HighScoreCaption", panel, 200, "High Score :");
    tv::Text& score = value("Text_Score", panel, 60);
    tv::Text& money = value("Text_MoneyEarned", panel, 130);
    tv::Text& best = value("Text_HighScore", panel, 200);
    tv::Button& restart = kit::button("Button_GameOverRestart", panel, {60, 340, 220, 70}, "Restart");
    tv::Button& leave = kit::button("Button_GameOverMenu", panel, {320, 340, 220, 70}, "Return to Menu");
    if (auto* caption = leave.object().getComponentInChildren<tv::Text>(true)) caption->wrap = false;
    // On a phone: the panel taller, its two buttons a thumb's height.
    kit::compact(panel, {340, 60, 600, 600}, 0, tv::Anchor::Centre, tv::Anchor::Start);
    kit::compact(restart, {16, 480, 276, 104}, 30);
    kit::compact(leave, {308, 480, 276, 104}, 30);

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
    buildGhost(plan.index, cars.driftSeconds, *s.controller, panel, texts);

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

void buildDriftArena() {
    buildArena({"DriftArena", 0, buildSquare, {1, 1, 1, 1}, "drift_asphalt.png", 24.0f, {1, 1, 1, 1}});
}
void buildDriftArena1() {
    buildArena({"DriftArena1", 1, buildHall, {1, 1, 1, 1}, "hall_concrete.png", 8.0f, {0.8f, 0.85f, 1.0f, 1}});
}
void buildDriftArena2() {
    buildArena({"DriftArena2", 2, buildOctagon, {1.0f, 0.78f, 0.68f, 1}, "drift_asphalt.png", 24.0f, {1.0f, 0.92f, 0.85f, 1}});
}

} // namespace scenes
