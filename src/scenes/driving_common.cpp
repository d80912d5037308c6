// [SECTION] index: dashboard helpers · car templates · interface · scene frame · stored names
#include "scenes/driving_common.h"

#include <algorithm>
#include <cmath>

#include "garage/car_paint.h"
#include "garage/check_settings.h"
#include "driving/bonus_earner.h"
#include "driving/car_drifting.h"
#include "driving/car_utilities.h"
#include "driving/checkpoint_system.h"
#include "driving/device_manners.h"
#include "driving/pause_menu.h"
#include "driving/scene_setup.h"
#include "localization/language_system_for_pause.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "profile/keys.h"
#include "scenes/ad_objects.h"
#include "scenes/cars.h"
#include "scenes/ui_kit.h"

namespace scenes {

// [SECTION] dashboard helpers

namespace {

// Searches by tag on every call, which suits the gear buttons that need the car only when pressed;
// per-frame code uses PlayerCarRef instead. The result is null both when no object has the tag and
// when the tagged object has no controller, so callers test one pointer.
tv::VehicleController* playerCar() {
    tv::Object* car = tv::findWithTag("Player");
    return car ? car->getComponent<tv::VehicleController>() : nullptr;
}

/// The shown player car for a per-frame step, kept between frames: looked up again only once
/// the one it had is gone or hidden (what a lookup by tag each frame would give).
class PlayerCarRef {
public:
    // While the kept car stays shown, this costs one check and no search. With no car, or only a
    // hidden one, the search runs again on each call. Car and controller are replaced together, so
    // the controller always belongs to the car returned, and both become null when nothing is
    // found.
    tv::Object* get() {
        if (!car_ || !car_->isShown()) {
            car_ = tv::findWithTag("Player");
            controller_ = car_ ? car_->getComponent<tv::VehicleController>() : nullptr;
        }
        return car_.get();
    }
    // get() has to run first, because it is what refreshes controller_; reading the field directly
    // could give the controller of a car that has since been replaced.
    tv::VehicleController* controller() { return get() ? controller_.get() : nullptr; }

private:
    tv::Ref<tv::Object> car_;
    tv::Ref<tv::VehicleController> controller_;
};

/// The steering area of the dashboard: the wheel, or the left and right buttons, by the
/// settings (each steers the car itself).
class DashboardSteering : public tv::Component {
public:
    // Both kinds of control lie in the same area of the screen, so onUpdate has to keep them from
    // showing together.
    tv::Ref<tv::Object> wheel;
    tv::Ref<tv::PedalButton> left, right;
    // Reads the settings each frame, so a change made in the pause panel needs no message to
    // arrive here. With steerByWheel set, the wheel shows and the buttons hide; with only
    // steerByTilt set, both hide; with neither, the buttons show. setActive is called only when
    // the state differs.
    void onUpdate() override {
        const tv::VehicleSettings& s = tv::vehicleSettings();
        const bool buttons = !s.steerByTilt && !s.steerByWheel;
        if (wheel && wheel->activeSelf() != s.steerByWheel) wheel->setActive(s.steerByWheel);
        for (auto* b : {left.get(), right.get()})
            if (b && b->object().activeSelf() != buttons) b->object().setActive(buttons);
    }
};

/// The speed of the player car in the unit of the settings.
class SpeedDisplay : public tv::Component {
public:
    tv::Ref<tv::Text> unit;   ///< the unit under the figure, as the settings' units button names it
    void onStart() override { text_ = object().getComponent<tv::Text>(); }
    // The unit is written before the test for a car, so it follows the settings even while no car
    // is there. The figure then keeps its last value, at first the "0" the label was built with.
    void onUpdate() override {
        tv::Text* text = text_.get();
        tv::VehicleController* car = car_.controller();
        const bool mph = tv::vehicleSettings().speedUnit == tv::SpeedUnit::Mph;
        if (unit) unit->text = mph ? "MPH" : "KMH";
        if (!text || !car) return;
        float v = car->speedKmh();
        // Kilometres to miles: 100 km/h becomes 62.1371 and shows as 62.
        if (mph) v *= 0.621371f;
        // Rounds to the nearest whole number, where a bare cast would cut the fraction off: 99.6
        // shows as 100, not 99.
        text->text = std::to_string(static_cast<int>(std::lround(v)));
    }

private:
    tv::Ref<tv::Text> text_;
    PlayerCarRef car_;
};

/// A point behind and above the player car, where the chase camera looks from.
class ChaseAnchor : public tv::Component {
public:
    // For a level car at (10, 0, 20) facing +z, the point is (10, 3, 13): 7 behind and 3 above.
    // Without a car the anchor stays where it last was.
    void onLateUpdate() override {
        tv::Object* car = car_.get();
        if (!car) return;
        tv::Vec3 back = car->forward();
        // Dropping the vertical part keeps the anchor from swinging up or down as the car pitches
        // on a slope.
        back.y = 0.0f;
        // Restores length 1 after the flattening. With the nose 30 degrees up, the flat part is
        // only about 0.87 long, and the camera point would close in from 7 to about 6.
        back = tv::normalized(back);
        object().setPosition(car->position() - back * 7.0f + tv::Vec3{0, 3, 0});
    }

private:
    PlayerCarRef car_;
};

// Returns the button with its role still unset, so each caller has to assign one. The image is
// used without a test, which relies on kit::panel putting one on the object.
tv::PedalButton& pedal(std::string name, tv::Object& parent, kit::Rect r, const char* sprite) {
    tv::Object& o = kit::panel(std::move(name), parent, r, {1, 1, 1, 0.85f});
    o.getComponent<tv::Image>()->sprite = sprite;
    return o.addComponent<tv::PedalButton>();
}

tv::Button& iconButton(std::string name, tv::Object& parent, kit::Rect r, const char* sprite) {
    tv::Button& b = kit::button(std::move(name), parent, r);
    b.object().getComponent<tv::Image>()->sprite = sprite;
    return b;
}

} // namespace

// [SECTION] car templates

CarMaterials paintedCarMaterials(int index) {
    // Starts from the authored materials and overwrites only colours, so a car with nothing stored
    // keeps its authored look. Body and spoiler are stored separately under the car's name, and
    // either can be present without the other.
    CarMaterials m = defaultCarMaterials(index);
    const std::string name = carName(index);
    if (auto body = carPaint::storedBody(name); body && m.body) m.body->color = *body;
    // One stored colour goes to every spoiler material; empty entries in the list are skipped.
    if (auto spoiler = carPaint::storedSpoiler(name))
        for (auto& material : m.spoiler)
            if (material) material->color = *spoiler;
    return m;
}

// The money amounts and traffic models are read once here and shared by all templates, while the
// cars themselves are put together later, when a template's function runs.
std::vector<tv::Prefab> playerCarTemplates(const CarTemplateKit& kit) {
    std::vector<tv::Prefab> out;
    const int pickupMoney = tv::configInt("driving.pickupMoney");
    const int checkpointMoney = tv::configInt("driving.checkpointMoney");
    const auto trafficModels = modelHandling();
    for (int i = 0; i < carCount(); ++i) {
        // Everything is captured by value, kit included, because the function is kept in the list
        // and runs after this call and its locals are gone.
        out.push_back({carName(i), [i, kit, pickupMoney, checkpointMoney, trafficModels](tv::Object& root) {
                           // This tag is how playerCar() and PlayerCarRef find the car; without it
                           // the speed display, the gear buttons and the chase anchor would have
                           // no car to work with.
                           root.setTag("Player");
                           // The stored paint is read when the car is built, not when the template
                           // list is made, so paint stored in between still shows.
                           buildCarModel(root, i, paintedCarMaterials(i));
                           auto& body = root.addComponent<tv::BoxCollider>();
                           body.size = {1.8f, 1.3f, 4.4f};
                           // With a height of 1.3 centred at 0.75, the box spans 0.1 to 1.4 above
                           // the car's origin, which leaves a small gap beneath it.
                           body.center = {0, 0.75f, 0};
                           root.addComponent<tv::VehicleController>();
                           // The spawner child is made for every car and only its active state
                           // depends on the kit, so a scene without traffic still has the child,
                           // switched off.
                           tv::Object& traffic = tv::createObject("TrafficSpawner", &root);
                           traffic.addComponent<tv::TrafficSpawner>().modelHandling = trafficModels;
                           traffic.setActive(kit.trafficActive);
                           // A car gets one set of scoring parts or the other, never both. The two
                           // money amounts matter only in the second case and driftSeconds only in
                           // the first.
                           if (kit.drifting) {
                               root.addComponent<CarDrifting>().time = kit.driftSeconds;
                           } else {
                               root.addComponent<BonusEarner>(pickupMoney, checkpointMoney);
                               root.addComponent<checkpointSystem>();
                           }
                           root.addComponent<DistanceCalculator>();
                           root.addComponent<CarJumper>();
                           root.addComponent<FlyingCar>();
                           root.addComponent<DeviceManners>();
                       }});
    }
    return out;
}

// The spawner and its spawn point are separate root nodes at the same place and rotation. The
// caller chooses the height: the city scenes pass a point 0.3 above the map's own spawn point.
void buildCarSpawner(tv::Vec3 at, tv::Quat rotation, const CarTemplateKit& kit) {
    tv::Object& point = kit::node("SpawnPoint", nullptr, at, rotation);
    tv::Object& node = kit::node("CarSpawner", nullptr, at, rotation);
    auto& spawner = node.addComponent<CarSpawner>();
    spawner.spawnTransform = &point;
    spawner.cars = playerCarTemplates(kit);
}

// [SECTION] interface

namespace {

// Fills in the dashboard, handbrake, gear and reset fields of s, which buildDrivingScene reads
// afterwards. The repair button and the brake pedal have no field and are found later by the names
// given here, so a rename has to be made in both places.
void buildDashboard(DrivingScene& s) {
    tv::Object& dash = kit::canvas("Canvas_Dashboard", 1);
    s.dashboard = &dash;
    pedal("Pedal_Brake", dash, {950, 520, 120, 170}, "pedal_brake").role = tv::PedalRole::Brake;
    pedal("Pedal_Gas", dash, {1110, 480, 130, 210}, "pedal_gas").role = tv::PedalRole::Gas;
    tv::PedalButton& handbrake = pedal("Button_Handbrake", dash, {1110, 330, 130, 120}, "button_handbrake");
    handbrake.role = tv::PedalRole::Handbrake;
    s.handbrake = &handbrake.object();
    // The pause menu's gear slot: an empty place the handbrake takes in the arenas.
    s.gearSlot = &kit::panel("GearSlot", dash, {950, 380, 120, 120}, {0, 0, 0, 0});
    // The settings checker's gear control stands apart from the slot (both show in an arena).
    tv::Button& gear = iconButton("Button_Gear", dash, {800, 470, 120, 70}, "button_gear_up");
    // The car is looked up at each press rather than captured, so the button acts on whichever car
    // has the player tag at that moment, and does nothing when there is none.
    gear.onClick.push_back([] { if (auto* car = playerCar()) car->shiftUp(); });
    // A child of the gear-up button, so its place is relative to that one: 80 down from a button
    // 70 high leaves a gap of 10. Hiding the parent hides both.
    iconButton("Button_GearDown", gear.object(), {0, 80, 120, 70}, "button_gear_down").onClick.push_back([] {
        if (auto* car = playerCar()) car->shiftDown();
    });
    s.gearButton = &gear.object();
    // On a phone every button is a thumb's size; the pedals and the wheel already are.
    kit::compact(gear, {790, 400, 120, 100});
    kit::compact(*gear.object().findChild("Button_GearDown"), {0, 104, 120, 96});

    // The wheel fills this square. The left and right buttons share its lower half, 130 wide each
    // with 20 between them, and overlap the wheel, which works because DashboardSteering shows one
    // kind at a time.
    tv::Object& steer = kit::panel("Steering", dash, {40, 420, 280, 280}, {0, 0, 0, 0});
    steer.addComponent<tv::SteeringControl>();
    auto& area = steer.addComponent<DashboardSteering>();
    tv::Object& wheel = kit::panel("SteeringWheel", steer, {0, 0, 280, 280}, {1, 1, 1, 0.85f});
    wheel.getComponent<tv::Image>()->sprite = "steering_wheel";
    area.wheel = &wheel;
    area.left = &pedal("Button_SteerLeft", steer, {0, 120, 130, 140}, "button_left");
    area.left->role = tv::PedalRole::SteerLeft;
    area.right = &pedal("Button_SteerRight", steer, {150, 120, 130, 140}, "button_right");
    area.right->role = tv::PedalRole::SteerRight;

    // Their operations are the car utilities' (bound in buildDrivingScene).
    s.resetButton = &iconButton("Button_Reset", dash, {1180, 110, 80, 80}, "button_reset").object();
    tv::Button& repairButton = iconButton("Button_Repair", dash, {1080, 110, 80, 80}, "button_repair");
    // The phone sizes still fit side by side: repair runs from 1044 to 1148 and reset from 1160 to
    // 1264, inside the 1280 width.
    kit::compact(*s.resetButton, {1160, 110, 104, 104});
    kit::compact(repairButton, {1044, 110, 104, 104});
    // The dashboard's texts lie over the road: outlined, they read on asphalt, lines and concrete.
    tv::Text& speed = kit::overTheView(kit::label("Text_Speed", dash, {540, 640, 200, 46}, "0", 40));
    // SpeedDisplay has to sit on the figure's own object, since it looks for its text there when
    // it starts.
    speed.object().addComponent<SpeedDisplay>().unit =
        &kit::overTheView(kit::label("Text_SpeedUnit", dash, {540, 684, 200, 26}, "KMH", 20));
    kit::compact(*speed.object().getComponent<SpeedDisplay>()->unit, {540, 682, 200, 36}, 24);
    kit::compact(kit::overTheView(kit::label("Text_Distance", dash, {540, 606, 200, 34}, "0.0 KM", 24)),   // the odometer writes it
                 {540, 600, 200, 40}, 26);
}

// Pause panel; returns it. Its captions are the text catalogue's.
tv::Object& buildPausePanel(DrivingScene& s, languageSystemForPause& texts) {
    // s.pause must already be set, as it is dereferenced below. The panel is returned active and
    // the caller hides it. Resume, restart and return get no click handlers here; each kind of
    // scene adds its own.
    tv::Object& canvas = kit::canvas("Canvas_Pause", 10);
    tv::Object& panel = kit::card("Panel_Pause", canvas, {290, 60, 700, 600}, {0, 0, 0, 0.8f});
    auto caption = [](tv::Button& b) { return b.object().getComponentInChildren<tv::Text>(true); };
    texts.gamePausedText = &kit::label("Text_GamePaused", panel, {0, 20, 700, 60}, "GAME PAUSED", 40);
    s.resumeButton = &kit::button("Button_Resume", panel, {200, 100, 300, 60}, "Resume");
    s.restartButton = &kit::button("Button_Restart", panel, {200, 170, 300, 60}, "Restart");
    s.returnButton = &kit::button("Button_ReturnMenu", panel, {200, 240, 300, 60}, "Return to Menu");
    caption(*s.returnButton)->wrap = false;
    tv::Button& rate = kit::button("Button_RateUs", panel, {200, 310, 300, 60}, "RATE US!");
    // On a phone: the panel's full height, two buttons to a row, every row a thumb's height.
    kit::compact(panel, {176, 8, 928, 704}, 0, tv::Anchor::Centre, tv::Anchor::Start);
    kit::compact(*texts.gamePausedText, {0, 4, 928, 64}, 36);
    // Two columns fill the phone panel's 928: a margin of 16, a button of 440, a gap of 16, a
    // button of 440 and a margin of 16. Rows are 96 high, so one at 72 ends at 168 and the next
    // starts at 176.
    kit::compact(*s.resumeButton, {16, 72, 440, 96}, 30);
    kit::compact(*s.restartButton, {472, 72, 440, 96}, 30);
    kit::compact(*s.returnButton, {16, 176, 440, 96}, 30);
    kit::compact(rate, {472, 176, 440, 96}, 30);
    texts.resumeTest = caption(*s.resumeButton);
    texts.restartText = caption(*s.restartButton);
    texts.returnToMenuText = caption(*s.returnButton);
    texts.rateUsText = caption(rate);

    texts.languageText = &kit::label("Text_Language", panel, {20, 390, 200, 40}, "LANGUAGE", 24);
    tv::Button& tr = iconButton("Button_Language_Turkish", panel, {236, 383, 64, 54}, "flag_tr");
    tv::Button& de = iconButton("Button_Language_German", panel, {308, 383, 64, 54}, "flag_de");
    tv::Button& en = iconButton("Button_Language_English", panel, {380, 383, 64, 54}, "flag_en");
    // The handlers hold a checked reference rather than a plain one, so a press after the text
    // component is gone does nothing.
    tr.onClick.push_back([t = tv::Ref<languageSystemForPause>(&texts)] { if (t) t->SetTurkish(); });
    de.onClick.push_back([t = tv::Ref<languageSystemForPause>(&texts)] { if (t) t->SetGerman(); });
    en.onClick.push_back([t = tv::Ref<languageSystemForPause>(&texts)] { if (t) t->SetEnglish(); });
    texts.creditsText = &kit::label("Text_Developers", panel, {460, 390, 220, 40}, "DEVELOPERS", 24);
    kit::compact(*texts.languageText, {16, 284, 176, 96}, 26);
    kit::compact(tr, {200, 284, 108, 96});
    kit::compact(de, {316, 284, 108, 96});
    kit::compact(en, {432, 284, 108, 96});
    kit::compact(*texts.creditsText, {552, 284, 360, 96}, 26);

    texts.controlsText = &kit::label("Text_Controls", panel, {20, 450, 200, 40}, "CONTROLS", 24);
    tv::Button& tilt = kit::button("Button_Control_Tilt", panel, {230, 447, 140, 54}, "Tilt");
    tv::Button& wheel = kit::button("Button_Control_SteeringWheel", panel, {380, 447, 160, 54}, "Steering Wheel");
    tv::Button& buttons = kit::button("Button_Control_Buttons", panel, {550, 447, 130, 54}, "Button");
    kit::captionBesideSymbol(tilt, "control_tilt");
    kit::captionBesideSymbol(wheel, "control_wheel");
    kit::captionBesideSymbol(buttons, "control_buttons");
    kit::compact(*texts.controlsText, {16, 388, 176, 96}, 26);
    kit::compact(tilt, {200, 388, 232, 96}, 26);
    kit::compact(wheel, {440, 388, 232, 96}, 26);
    kit::compact(buttons, {680, 388, 232, 96}, 26);
    texts.tiltControlText = caption(tilt);
    texts.steeringWheelControlText = caption(wheel);
    texts.buttonsControlText = caption(buttons);
    PauseMenu& pause = *s.pause;
    pause.tiltControl = tilt.object().getComponent<tv::Image>();
    pause.steeringWheelControl = wheel.object().getComponent<tv::Image>();
    pause.buttonControl = buttons.object().getComponent<tv::Image>();
    // Sprites go in pairs, plain then selected, in the order tilt, wheel, buttons: the wheel's
    // pair is at positions 2 and 3. Keep this order when changing one.
    pause.controlSprites = {"control_tilt",   "control_tilt_selected",    "control_wheel",
                            "control_wheel_selected", "control_buttons", "control_buttons_selected"};
    const tv::Ref<PauseMenu> p(&pause);
    // The argument is a fixed word, not the button's caption, because the caption belongs to the
    // language system. The third word is "Buttons" although that caption starts as "Button".
    tilt.onClick.push_back([p] { if (p) p->hassasiyet("Tilt"); });
    wheel.onClick.push_back([p] { if (p) p->dreksiyom("Steering Wheel"); });
    buttons.onClick.push_back([p] { if (p) p->ttuş("Buttons"); });

    tv::Toggle& musicToggle = kit::toggle("Toggle_Music", panel, {200, 514, 140, 54}, "");
    tv::Toggle& soundToggle = kit::toggle("Toggle_Sound", panel, {360, 514, 140, 54}, "");
    musicToggle.object().getComponent<tv::Image>()->sprite = "music";
    soundToggle.object().getComponent<tv::Image>()->sprite = "sound";
    musicToggle.object().getComponent<tv::Image>()->role = tv::ImageRole::SoundToggle;
    soundToggle.object().getComponent<tv::Image>()->role = tv::ImageRole::SoundToggle;
    // The new value is not passed on, since Music() and Sound() take no argument; the menu holds
    // the toggles themselves through musicToggle and soundToggle.
    musicToggle.onValueChanged.push_back([p](bool) { if (p) p->Music(); });
    soundToggle.onValueChanged.push_back([p](bool) { if (p) p->Sound(); });
    pause.musicToggle = &musicToggle;
    kit::compact(musicToggle, {200, 492, 232, 96});
    kit::compact(soundToggle, {440, 492, 232, 96});
    pause.soundToggle = &soundToggle;
    return panel;
}

} // namespace

// [SECTION] scene frame

DrivingScene buildDrivingScene() {
    // Only plain pointers are collected here, for the caller to wire up; the struct does not own
    // the objects.
    DrivingScene s;
    kit::node("Main Camera", nullptr, {0, 3, -8}).addComponent<tv::Camera>();
    kit::node("Sun", nullptr, {0, 50, 0}, tv::fromEuler(50, -30, 0)).addComponent<tv::Light>();
    s.cameraTarget = &kit::node("CameraTarget");
    s.cameraTarget->addComponent<ChaseAnchor>();

    // Has to come before the wiring below, which reads the dashboard, gear, handbrake and reset
    // fields it sets.
    buildDashboard(s);
    tv::Object& hud = kit::canvas("Canvas_Hud", 2);
    s.hud = &hud;
    tv::Object& controls = kit::node("DrivingControls", &hud);
    controls.addComponent<tv::RectLayout>().width = 1280;
    s.drivingControls = &controls;
    s.pauseButton = &iconButton("Button_Pause", controls, {20, 20, 80, 80}, "button_pause");
    kit::compact(*s.pauseButton, {16, 12, 104, 104});
    buildDrivingAds(hud);

    tv::Object& loadingCanvas = kit::canvas("Canvas_Loading", 50);
    // Opaque and as large as the whole 1280 by 720 layout, so nothing shows through while it is
    // up. It starts hidden and is handed to PauseMenu below.
    tv::Object& loading = kit::panel("LoadingScreen", loadingCanvas, {0, 0, 1280, 720}, {0.06f, 0.06f, 0.08f, 1});
    tv::Text& loadingText = kit::label("Text_Loading", loading, {340, 320, 600, 80}, "Loading...", 44);
    loading.setActive(false);

    // The controllers come after the interface, so they write it last in a frame.
    tv::Object& controller = kit::node("GameController");
    s.controller = &controller;
    // Both components must exist before buildPausePanel runs, because it stores its texts, images
    // and toggles in them.
    s.pause = &controller.addComponent<PauseMenu>();
    s.texts = &controller.addComponent<languageSystemForPause>();
    // Set here because this text lies on the loading screen, outside the panel that supplies the
    // other texts.
    s.texts->loadingText = &loadingText;
    tv::Object& pausePanel = buildPausePanel(s, *s.texts);
    PauseMenu& pause = *s.pause;
    pausePanel.setActive(false);
    pause.pauseCanvas = &pausePanel;
    pause.dashboardCanvas = s.dashboard;
    pause.gear = s.gearSlot;
    pause.handbrake = s.handbrake;
    pause.loadingScreen = &loading;

    // This takes the gear button, while PauseMenu above takes the empty gear slot; the two are
    // different objects and must not be swapped.
    kit::node("Settings").addComponent<CheckSettings>().gear = s.gearButton;

    tv::Object& utilities = kit::node("CarUtilities");
    const tv::Ref<ManualResetCar> reset(&utilities.addComponent<ManualResetCar>());
    const tv::Ref<RepairScript> repair(&utilities.addComponent<RepairScript>());
    s.resetButton->getComponent<tv::Button>()->onClick.push_back([reset] { if (reset) reset->resetCarButton(); });
    if (tv::Object* b = s.dashboard->findChild("Button_Repair"))
        b->getComponent<tv::Button>()->onClick.push_back([repair] { if (repair) repair->RepairCar(); });
    // Given the brake pedal as its target; if no pedal of that name is found, the target is left
    // as it was.
    auto& lights = utilities.addComponent<Fren>();
    if (tv::Object* brake = s.dashboard->findChild("Pedal_Brake")) lights.target = brake->getComponent<tv::PedalButton>();
    return s;
}

// [SECTION] stored names

namespace {
// Pairs of scene and name. The list is created on first use and lasts for the whole run, which is
// how a name claimed by one scene is still known when another is built.
std::vector<std::pair<std::string, std::string>>& claims() {
    static std::vector<std::pair<std::string, std::string>> c;
    return c;
}
} // namespace

// This is the live list, not a copy: later claims and rebuilds change it, so don't hold iterators
// across them.
const std::vector<std::pair<std::string, std::string>>& claimedStoredNames() { return claims(); }

// Call this before a scene's first claim. Otherwise, on a second build of "City",
// "MoneyBonus_C1_01" would still be listed from the first and the pickup would be left out. Names
// of other scenes stay claimed.
void beginStoredNames(const std::string& scene) {
    auto& c = claims();
    c.erase(std::remove_if(c.begin(), c.end(), [&](auto& e) { return e.first == scene; }), c.end());
}

// The caller must skip the object when this returns false. A profile key is turned away before the
// list is searched and is never recorded in it.
bool claimStoredName(const std::string& scene, const std::string& name) {
    if (keys::isCatalogueKey(name)) {
        tv::logLine("scenes: \"" + scene + "\" names an object \"" + name +
                    "\", a key of the player profile; the object is left out");
        return false;
    }
    // The search goes by name alone, so a name used twice within one scene is refused as well. The
    // tag in each city plan keeps them apart: "MoneyBonus_C1_01" and "MoneyBonus_C1T_01" can both
    // be claimed.
    auto& c = claims();
    auto it = std::find_if(c.begin(), c.end(), [&](auto& e) { return e.second == name; });
    if (it == c.end()) {
        c.emplace_back(scene, name);
        return true;
    }
    tv::logLine("scenes: \"" + scene + "\" names an object \"" + name + "\" that \"" + it->first +
                "\" already stores under that name; the object is left out");
    return false;
}

// Sharing is up to the caller: buildPickups calls this once and gives the same pointer to all its
// pickups, so a later change to that material would show on each of them.
std::shared_ptr<tv::Material> paint(const char* name, tv::Color c) { return tv::makeMaterial(name, c); }

} // namespace scenes
