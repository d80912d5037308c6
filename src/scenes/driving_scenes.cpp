// The four city scenes: "City" and "City2", each also "With Traffic". Each holds its map,
// the player car's spawner with templates for every car, money pickups, the checkpoints of
// a checkpoint run, colour packages and look-at signs, and the driving interface.
#include <string>

#include "driving/bonus_earner.h"
#include "driving/car_utilities.h"
#include "driving/checkpoint_system.h"
#include "driving/package_type.h"
#include "driving/pause_menu.h"
#include "driving/scene_setup.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenes/city_map.h"
#include "scenes/driving_common.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

/// How many of each thing a city scene holds. The packages cover the scene's share of the
/// package cars (red 17, green 8, blue 10 over four scenes).
constexpr int kPickups = 12;
constexpr int kCheckpoints = 8;
constexpr int kRedPackages = 5, kGreenPackages = 2, kBluePackages = 3;
constexpr int kSigns = 4;

struct CityPlan {
    const char* scene;
    const char* tag;       ///< part of the stored names, unique per scene
    int map;
    bool traffic;          ///< the car's traffic spawner starts active
};

std::string numbered(const std::string& base, int i) { return base + (i < 10 ? "0" : "") + std::to_string(i); }

// Hands out road points in the map's spread-out order; past the last one it starts again,
// a few metres to the side.
class RoadPicker {
public:
    explicit RoadPicker(const std::vector<tv::Vec3>& points) : points_(points) {}
    tv::Vec3 next() {
        if (points_.empty()) return {static_cast<float>(used_++) * 6.0f, 0, 40};
        const size_t n = points_.size();
        const size_t round = used_ / n;
        tv::Vec3 p = points_[used_ % n];
        ++used_;
        p.x += static_cast<float>(round) * 2.5f;
        return p;
    }

private:
    const std::vector<tv::Vec3>& points_;
    size_t used_ = 0;
};

tv::Object& trigger(std::string name, tv::Object& parent, tv::Vec3 at, tv::Vec3 size, const char* tag) {
    tv::Object& o = kit::node(std::move(name), &parent, at);
    o.setTag(tag);
    auto& c = o.addComponent<tv::BoxCollider>();
    c.size = size;
    c.center = {0, size.y * 0.5f, 0};
    c.isTrigger = true;
    return o;
}

void look(tv::Object& o, tv::Shape shape, tv::Vec3 size, tv::Vec3 offset, std::shared_ptr<tv::Material> m) {
    auto& r = o.addComponent<tv::Renderer>();
    r.shape = shape;
    r.size = size;
    r.offset = offset;
    r.material = std::move(m);
}

void buildPickups(const CityPlan& plan, RoadPicker& roads) {
    tv::Object& parent = kit::node("MoneyBonuses");
    const auto gold = paint("Money Bonus", {1.0f, 0.8f, 0.1f, 1});
    for (int i = 1; i <= kPickups; ++i) {
        const std::string name = numbered(std::string("MoneyBonus_") + plan.tag + "_", i);
        const tv::Vec3 at = roads.next();
        if (!claimStoredName(plan.scene, name)) continue;
        tv::Object& pickup = trigger(name, parent, at, {3.5f, 3.0f, 3.5f}, "MoneyBonus");
        look(pickup, tv::Shape::Cylinder, {1.4f, 0.25f, 1.4f}, {0, 1.4f, 0}, gold);
    }
    kit::node("ModeDetector").addComponent<ModeDetector>().moneyBonus = &parent;
}

tv::Object& buildCheckpoints(RoadPicker& roads) {
    tv::Object& parent = kit::node("CheckPoints");
    const auto glow = paint("Check Point", {0.2f, 0.9f, 1.0f, 0.5f});
    for (int i = 1; i <= kCheckpoints; ++i) {
        tv::Object& cp = trigger(numbered("CheckPoint_", i), parent, roads.next(), {10.0f, 5.0f, 10.0f}, "Check Point");
        look(cp, tv::Shape::Cylinder, {9.0f, 4.0f, 9.0f}, {0, 2.0f, 0}, glow);
        cp.setActive(i == 1);   // the run starts with the first one lit
    }
    return parent;
}

// The arrow over the car and the number and distance of the lit checkpoint (shown in a
// checkpoint run only).
void buildCheckpointGuide(tv::Object& hud) {
    tv::Object& arrow = kit::node("CheckpointArrow");
    const auto yellow = paint("Checkpoint Arrow", {1.0f, 0.8f, 0.1f, 1});
    yellow->emission = {0.55f, 0.4f, 0.02f, 1};
    // A flat arrow: shaft and head lie along its +z with their faces up (+y). The head is a cone
    // standing on its y axis, turned over and pressed flat into a triangle.
    tv::Object& shaft = kit::node("CheckpointArrow_Shaft", &arrow, {0, 0, -0.3f});
    look(shaft, tv::Shape::Box, {0.34f, 0.1f, 1.2f}, {}, yellow);
    tv::Object& head = kit::node("CheckpointArrow_Head", &arrow, {0, 0, 0.6f}, tv::fromEuler(90, 0, 0));
    look(head, tv::Shape::Cone, {0.9f, 0.72f, 0.12f}, {}, yellow);
    std::vector<tv::Renderer*> parts;
    arrow.getComponentsInChildren<tv::Renderer>(parts, true);
    for (tv::Renderer* r : parts) r->castShadows = false;
    arrow.setActive(false);

    tv::Object& panel = kit::panel("CheckpointGuide", hud, {540, 16, 200, 88});
    auto& guide = kit::node("CheckpointGuideController").addComponent<CheckpointGuide>();
    guide.arrow = &arrow;
    guide.height = 2.2f;   // over the roof, below the chase camera
    guide.panel = &panel;
    guide.numberText = &kit::label("Text_CheckpointNumber", panel, {0, 4, 200, 44}, "", 36);
    guide.distanceText = &kit::label("Text_CheckpointDistance", panel, {0, 48, 200, 36}, "", 28,
                                     {1.0f, 0.85f, 0.3f, 1});
    panel.setActive(false);
}

void buildPackages(const CityPlan& plan, RoadPicker& roads) {
    tv::Object& parent = kit::node("Packages");
    const auto green = paint("Green Package", {0.1f, 0.75f, 0.2f, 1});
    const auto blue = paint("Blue Package", {0.1f, 0.3f, 0.95f, 1});
    const auto red = paint("Red Package", {0.9f, 0.1f, 0.1f, 1});
    const struct {
        PackageType::Package colour;
        int count;
    } kinds[] = {{PackageType::Package::Red, kRedPackages},
                 {PackageType::Package::Green, kGreenPackages},
                 {PackageType::Package::Blue, kBluePackages}};
    for (const auto& kind : kinds)
        for (int i = 1; i <= kind.count; ++i) {
            const std::string name = numbered(std::string("Package_") + plan.tag + "_" +
                                                  std::string(PackageType::colourName(kind.colour)) + "_",
                                              i);
            const tv::Vec3 at = roads.next();
            if (!claimStoredName(plan.scene, name)) continue;
            tv::Object& box = trigger(name, parent, at, {2.5f, 2.5f, 2.5f}, "Package");
            look(box, tv::Shape::Box, {1.2f, 1.2f, 1.2f}, {0, 1.0f, 0}, nullptr);
            auto& package = box.addComponent<PackageType>();
            package._packageType = kind.colour;
            package.greenPackageMat = green;
            package.bluePackageMat = blue;
            package.redPackageMat = red;
        }
}

void buildSigns(RoadPicker& roads, tv::Object& cameraObject) {
    tv::Object& parent = kit::node("LookAtSigns");
    const auto post = paint("Sign Post", {0.35f, 0.35f, 0.38f, 1});
    const auto board = paint("Sign Board", {0.95f, 0.55f, 0.1f, 1});
    for (int i = 1; i <= kSigns; ++i) {
        tv::Vec3 at = roads.next();
        at.x += 7.0f;   // beside the road
        tv::Object& sign = kit::node(numbered("LookAtSign_", i), &parent, at);
        look(sign, tv::Shape::Box, {0.25f, 3.0f, 0.25f}, {0, 1.5f, 0}, post);
        look(sign, tv::Shape::Box, {3.0f, 1.6f, 0.15f}, {0, 3.6f, 0}, board);
        sign.addComponent<LookAtTarget>().cameraObject = &cameraObject;
    }
}

void buildCity(const CityPlan& plan) {
    beginStoredNames(plan.scene);
    const CityLayout layout = buildCityMap(plan.map);
    CarTemplateKit cars;
    cars.trafficActive = plan.traffic;
    buildCarSpawner(layout.spawnPoint + tv::Vec3{0, 0.3f, 0}, layout.spawnRotation, cars);

    RoadPicker roads(layout.roadPoints);
    DrivingScene s = buildDrivingScene();
    tv::Text& bonus = kit::overTheView(kit::label("Bonus_Text", *s.hud, {490, 140, 300, 80}, "", 56, {1.0f, 0.85f, 0.1f, 1}));
    bonus.object().addComponent<BonusTextHider>();
    buildPickups(plan, roads);
    tv::Object& checkpoints = buildCheckpoints(roads);
    kit::node("GameModeController").addComponent<GameModeController>().checkpointObjects = &checkpoints;
    buildCheckpointGuide(*s.hud);
    buildPackages(plan, roads);
    buildSigns(roads, *s.cameraTarget);

    const tv::Ref<PauseMenu> pause(s.pause);
    s.pauseButton->onClick.push_back([pause] { if (pause) pause->PauseButton(); });
    s.resumeButton->onClick.push_back([pause] { if (pause) pause->Resume(); });
    s.restartButton->onClick.push_back([pause] { if (pause) pause->Restart(); });
    s.returnButton->onClick.push_back([pause] { if (pause) pause->ReturnMenu(); });
}

} // namespace

void buildCity() { buildCity({"City", "C1", 1, true}); }
void buildCityWithTraffic() { buildCity({"City With Traffic", "C1T", 1, true}); }
void buildCity2() { buildCity({"City2", "C2", 2, false}); }
void buildCity2WithTraffic() { buildCity({"City2 With Traffic", "C2T", 2, true}); }

} // namespace scenes
