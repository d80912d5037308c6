// [SECTION] index: showroom · main menu · panels · garage view · customize · settings · daily reward · wiring
// The garage scene: the showroom with every car, the main menu and its panels, the garage
// and customize views, settings, the reward calendar, the ads, and the controllers wired
// to them. Layout in the 1280 x 720 reference space; economy values from content/game.json.
#include <string>
#include <vector>

#include "ads/get_advertisement_system.h"
#include "garage/car_info.h"
#include "garage/car_ownership.h"
#include "garage/car_select_system.h"
#include "garage/car_stats_panel.h"
#include "garage/check_settings.h"
#include "garage/color_change_system.h"
#include "garage/daily_reward_system.h"
#include "garage/menu_script.h"
#include "localization/language_system.h"
#include "platform/colour_picker.h"
#include "platform/config.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/app.h"
#include "profile/keys.h"
#include "platform/vehicle.h"
#include "scenes/ad_objects.h"
#include "scenes/cars.h"
#include "scenes/ghost_scene.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

// The pieces the builders hand to each other before the controllers are wired.
struct Garage {
    // Plain pointers, good only while buildGarage runs, since the struct is a local there.
    // Handlers that run later take a tv::Ref instead. buildGarage sets the controllers before any
    // builder runs.
    MenuScript* menu = nullptr;
    CarSelectSystem* carousel = nullptr;
    CarOwnershipController* ownership = nullptr;
    ColorChangeSystem* colours = nullptr;
    languageSystem* language = nullptr;
    dailyRewardSystem* calendar = nullptr;
    tv::Object* canvas = nullptr;
    // Set after buildShowroom and before buildModePanels, which copies it into its button
    // handlers.
    tv::Object* loadingPanel = nullptr;
};

constexpr tv::Color kAccent{0.85f, 0.35f, 0.05f, 0.95f};
// How compact places keep to their parents' sides (see kit::compact).
constexpr tv::Anchor kStart = tv::Anchor::Start, kEnd = tv::Anchor::End, kCentre = tv::Anchor::Centre,
                     kStretch = tv::Anchor::Stretch;
constexpr tv::Color kDark{0.08f, 0.08f, 0.1f, 0.8f};
// An index into the car list. In this file it only picks the default paint for the picture on the
// calendar.
constexpr int kGiftCar = 10;   // the car the seventh day in a row gives

/// Hides an element (the main menu's side strip) while the panel it sits on is shown, and shows
/// it again when the panel closes, if it hid it.
class HidesWhileShown : public tv::Component {
public:
    // Set after the component is added. Both callbacks test it first, so an unset target is
    // skipped.
    tv::Ref<tv::Object> hidden;
    void onEnable() override {
        // A strip that is already hidden is left alone and hid_ stays false, so closing this panel
        // will not bring back something that another part of the menu had put away.
        if (hidden && hidden->activeSelf()) {
            hidden->setActive(false);
            hid_ = true;
        }
    }
    void onDisable() override {
        if (hid_ && hidden) hidden->setActive(true);
        // Cleared even when the target is gone, so the next opening decides afresh whether there
        // is anything to restore.
        hid_ = false;
    }

private:
    // True only from an onEnable that really hid the target until the next onDisable.
    bool hid_ = false;
};

/// Keeps the frame-time toggle in step with the setting (F3 in the window flips it too).
class FrameTimesToggle : public tv::Component {
public:
    void onUpdate() override {
        // Polls every frame but writes only on a difference. The setter without notification keeps
        // the handler added in buildSettingsPanel, which writes the setting and the store, out of
        // this path.
        if (auto* t = object().getComponent<tv::Toggle>(); t && t->isOn() != tv::graphics().showFrameTimes)
            t->setIsOnWithoutNotify(tv::graphics().showFrameTimes);
    }
};
constexpr float kCarYaw = 150.0f;     // the showroom car turns its front three-quarter to the menu
constexpr float kGarageAim = 1.6f;    // the garage camera aims beside the car, which stands between the arrows
constexpr float kMenuAimAside = 2.1f; // metres the menu camera aims beside the car, which stands clear of the menu panel

template <class T> tv::Ref<T> ref(T& t) { return tv::Ref<T>(&t); }
// Searches the button's children, so callers need not know what the caption object is called. Used
// to hand captions to the controllers that rewrite them.
tv::Text* captionOf(tv::Button& b) { return b.object().getComponentInChildren<tv::Text>(true); }

/// Binds a press to a member operation of a component (nothing happens once it is gone).
template <class C, class F> void onPress(tv::Button& b, C* target, F&& call) {
    // The operation is stored inside the handler by value and the target as a tv::Ref, because the
    // press comes long after the builder has returned. Handlers are appended, so one button can
    // carry several, as the arena and city buttons do.
    b.onClick.push_back([t = tv::Ref<C>(target), call = std::forward<F>(call)] {
        if (t) call(*t);
    });
}

// Makes a parentless node at a position, turned towards a point. The two points must differ,
// because their difference is the view direction.
tv::Object& anchor(std::string name, tv::Vec3 position, tv::Vec3 lookAt) {
    return kit::node(std::move(name), nullptr, position, tv::lookRotation(lookAt - position));
}

// [SECTION] showroom

// The room the cars are shown in: a photo studio (a curved backdrop, a slatted wall, light strips
// over the car and on the walls, the game's name in neon: content/models/showroom.glb, made by
// tools/models/make_showroom.py, with the turntable and its glowing rim) and its polished floor.
// Only the floor is solid, as it always was: the room adds nothing a car could meet.
void buildStage() {
    kit::node("Sun", nullptr, {0, 10, 0}, tv::fromEuler(55, 30, 0)).addComponent<tv::Light>();
    // Dark, polished resin: the car and the lights above stand mirrored in it.
    auto floor = tv::makeMaterial("Showroom Floor", {0.16f, 0.16f, 0.18f, 1});
    floor->smoothness = 0.92f;
    tv::Object& ground = kit::box("Floor", nullptr, {0, -0.1f, 0}, {30, 0.2f, 30}, floor);
    // Drawn as a deep block with the same top, so that its middle lies far below the eye: the
    // renderer draws near to far, and the turntable and the room on the floor come first and
    // hide the floor's pixels under them before those are shaded. Its collider is as it was.
    auto& look = *ground.getComponent<tv::Renderer>();
    look.size = {30, 20, 30};
    look.offset = {0, -9.9f, 0};

    tv::Object& room = kit::node("Showroom");
    auto& walls = room.addComponent<tv::Renderer>();
    walls.model = "showroom.glb";
    walls.size = {1, 1, 1};   // (a model moves by the offset: none; the box drawn only without the file)
    walls.material = tv::makeMaterial("Showroom Wall", {0.32f, 0.33f, 0.36f, 1});
    walls.castShadows = false;   // the sun's light falls on the car through the ceiling

}

void buildShowroom(Garage& g) {
    const tv::Vec3 carSpot{0, 0, 0};
    const tv::Vec3 menuEye{4.5f, 1.7f, 6.0f};
    // The menu's panel covers the left third of the screen: the camera aims to the left of the
    // car, so that the car stands in the middle of the part of the view the panel leaves free.
    const tv::Vec3 onCarTop{0, 0.7f, 0};
    const tv::Vec3 sight = tv::normalized(onCarTop - menuEye);
    const tv::Vec3 look = onCarTop + tv::normalized(tv::Vec3{-sight.z, 0, sight.x}) * kMenuAimAside;
    tv::Object& camera = anchor("Main Camera", menuEye, look);
    camera.addComponent<tv::Camera>().background = {0.12f, 0.12f, 0.14f, 1};
    auto& idle = camera.addComponent<tv::Animation>();
    idle.clip = "menu_idle";
    idle.playOnStart = true;
    g.menu->sceneCamera = &camera;
    g.menu->cameraAnimator = &idle;
    g.menu->firstCamTransform = &anchor("CamPos_Menu", menuEye, look);
    g.menu->garageCameraTransform = &anchor("CamPos_Garage", {0.8f, 2.0f, 6.8f}, {kGarageAim, 0.7f, 0});
    // The customize views look at the car's tail (spoiler) and rear wheel, in the car's own frame.
    const tv::Quat facing = tv::fromEuler(0, kCarYaw, 0);
    auto onCar = [&](tv::Vec3 local) { return carSpot + tv::rotate(facing, local); };
    g.menu->customizeCamTransform = &anchor("CamPos_Customize", onCar({-2.6f, 2.2f, -5.2f}), onCar({0, 0.9f, -1.4f}));
    g.menu->wheelSmokeTransform = &anchor("CamPos_WheelSmoke", onCar({-3.4f, 0.8f, -3.2f}), onCar({0, 0.4f, -1.2f}));

    buildStage();

    // Every car of the game, in the list's order; only the one on show is active.
    const int n = carCount();
    std::vector<std::shared_ptr<tv::Material>> bodies;
    CarMaterials shared = defaultCarMaterials(0);   // the spoilers of every car share one pair, and the tyres
    for (int i = 0; i < n; ++i) {
        CarMaterials m = defaultCarMaterials(i);
        m.spoiler[0] = shared.spoiler[0];
        m.spoiler[1] = shared.spoiler[1];
        m.tyre = shared.tyre;
        tv::Object& car = kit::node(carName(i), nullptr, carSpot, tv::fromEuler(0, kCarYaw, 0));
        buildCarModel(car, i, m);
        auto& controller = car.addComponent<tv::VehicleController>();
        controller.playerControlled = false;
        controller.setEnabled(false);   // the wheel-smoke view switches it on
        auto& info = car.addComponent<CarInfo>();
        const std::string package = "garage.cars[" + std::to_string(i) + "].package";
        if (tv::configHas(package + ".colour")) {
            const std::string colour = tv::configString(package + ".colour");
            info.canBeBoughtWithPackage = true;
            info.neededPackageType = colour == "Green" ? CarInfo::PackageType::Green
                                   : colour == "Blue"  ? CarInfo::PackageType::Blue
                                                       : CarInfo::PackageType::Red;
            info.packageQuantity = tv::configInt(package + ".quantity");
        }
        car.setActive(false);
        g.carousel->cars.push_back(&car);
        g.ownership->neededMoney.push_back(tv::configInt("garage.cars[" + std::to_string(i) + "].price"));
        g.ownership->neededKm.push_back(tv::configInt("garage.cars[" + std::to_string(i) + "].km"));
        bodies.push_back(m.body);
    }
    g.colours->materials = bodies;
    g.colours->spoilerMaterials = {shared.spoiler[0], shared.spoiler[1]};
    for (int i = 0; i < 6; ++i) {
        std::vector<float> c = tv::configFloatList("garage.presetColours[" + std::to_string(i) + "]");
        g.colours->colors.push_back(c.size() == 4 ? tv::Color{c[0], c[1], c[2], c[3]} : tv::Color{});
    }
}

// [SECTION] main menu

void buildMainMenu(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    languageSystem& lang = *g.language;
    tv::Object& background = kit::panel("Background", ui, {0, 0, 430, 720}, {0.05f, 0.05f, 0.07f, 0.75f});
    menu.arkaplan = &background;
    menu.panelHeaderText = &kit::label("Text_Header", ui, {340, 18, 600, 56}, "Torvaline", 40);
    // On a phone: the strip a little wider, two buttons to a row, each a thumb's size.
    kit::compact(background, {0, 0, 490, 720}, 0, kStart, kStretch);
    kit::compact(*menu.panelHeaderText, {440, 12, 400, 96}, 40, kCentre, kStart);

    tv::Object& group = kit::panel("Buttons", ui, {40, 150, 340, 520}, {0, 0, 0, 0});
    menu.buttons = &group;
    tv::Button& drive = kit::button("Button_Drive", group, {0, 0, 340, 70}, "DRIVE", "", kAccent);
    tv::Button& garage = kit::button("Button_Garage", group, {0, 85, 340, 70}, "GARAGE");
    tv::Button& settings = kit::button("Button_Settings", group, {0, 170, 340, 70}, "SETTINGS");
    tv::Button& credits = kit::button("Button_Credits", group, {0, 255, 340, 70}, "CREDITS");
    tv::Button& more = kit::button("Button_MoreGames", group, {0, 340, 250, 60}, "MORE GAMES");
    tv::Button& social = kit::button("Button_Social", group, {260, 340, 80, 60}, "f");
    kit::compact(group, {24, 124, 440, 560}, 0, kStart, kStart);
    kit::compact(drive, {0, 0, 440, 104}, 36);
    kit::compact(garage, {0, 116, 214, 100}, 28);
    kit::compact(settings, {226, 116, 214, 100}, 28);
    kit::compact(credits, {0, 228, 214, 100}, 28);
    kit::compact(more, {226, 228, 214, 100}, 28);
    kit::compact(social, {342, 340, 98, 100}, 34);
    onPress(drive, &menu, [](MenuScript& m) { m.Drive(); });
    onPress(garage, &menu, [](MenuScript& m) { m.Garage(); });
    onPress(settings, &menu, [](MenuScript& m) { m.Options(); });
    onPress(credits, &menu, [](MenuScript& m) { m.Credits(); });
    onPress(more, &menu, [](MenuScript& m) { m.MoreGames(); });
    onPress(social, &menu, [](MenuScript& m) { m.Facebook(); });
    lang.driveText = captionOf(drive);
    lang.garageText = captionOf(garage);
    lang.optionsText = captionOf(settings);
    lang.creditsText = captionOf(credits);
    lang.moreGamesText = captionOf(more);
    menu.moreGamesLink = tv::configString("links.moreGames");
    menu.socialLink = tv::configString("links.social");

    tv::Button& back = kit::button("Button_Back", ui, {20, 18, 110, 56}, "<");
    kit::compact(back, {16, 12, 112, 96}, 40, kStart, kStart);
    onPress(back, &menu, [](MenuScript& m) { m.Back(); });
    menu.backButton = &back.object();
}

// [SECTION] panels

void buildModePanels(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    languageSystem& lang = *g.language;

    tv::Object& modes = kit::card("Panel_GameMode", ui, {40, 150, 560, 470}, kDark);
    menu.gameModeMenu = &modes;
    tv::Object& maps = kit::card("Panel_MapSelect", ui, {40, 150, 560, 300}, kDark);
    menu.mapSelectMenu = &maps;
    auto toMaps = [m = tv::Ref<tv::Object>(&modes), p = tv::Ref<tv::Object>(&maps)] {
        if (m) m->setActive(false);
        if (p) p->setActive(true);
    };
    tv::Button& free = kit::button("Button_FreeMode", modes, {20, 20, 520, 70}, "FREE MODE");
    tv::Button& traffic = kit::button("Button_TrafficMode", modes, {20, 105, 520, 70}, "TRAFFIC MODE");
    tv::Button& checkpoint = kit::button("Button_CheckpointMode", modes, {20, 190, 520, 70}, "CHECKPOINT MODE");
    kit::compact(modes, {24, 112, 640, 600}, 0, kStart, kStart);
    kit::compact(maps, {24, 112, 640, 368}, 0, kStart, kStart);
    kit::compact(free, {16, 12, 608, 100}, 30);
    kit::compact(traffic, {16, 122, 608, 100}, 30);
    kit::compact(checkpoint, {16, 232, 608, 100}, 30);
    onPress(free, &menu, [](MenuScript& m) { m.FreeMode(); });
    onPress(traffic, &menu, [](MenuScript& m) { m.TrafficMode(); });
    onPress(checkpoint, &menu, [](MenuScript& m) { m.CheckpointMode(); });
    for (tv::Button* b : {&free, &traffic, &checkpoint}) b->onClick.push_back(toMaps);
    lang.freeModeText = captionOf(free);
    lang.trafficModeText = captionOf(traffic);
    lang.checkPointModeText = captionOf(checkpoint);
    lang.driftModeText = &kit::label("Text_DriftMode", modes, {20, 280, 520, 40}, "DRIFT MODE", 28);
    kit::compact(*lang.driftModeText, {16, 336, 608, 44}, 28);

    // Choosing where to drive shows the loading screen until the scene is replaced.
    auto loading = [p = tv::Ref<tv::Object>(g.loadingPanel)] {
        if (p) p->setActive(true);
    };
    const char* arenas[] = {"Button_DriftArena", "Button_DriftArena1", "Button_DriftArena2"};
    for (int i = 0; i < 3; ++i) {
        tv::Button& b = kit::button(arenas[i], modes, {20.0f + i * 176, 330, 168, 70}, std::to_string(i + 1), "", kAccent);
        kit::compact(b, {16.0f + i * 206, 382, 196, 100}, 36);
        b.onClick.push_back(loading);
        if (i == 0) onPress(b, &menu, [](MenuScript& m) { m.DriftMode(); });
        if (i == 1) onPress(b, &menu, [](MenuScript& m) { m.DriftMode2(); });
        if (i == 2) onPress(b, &menu, [](MenuScript& m) { m.DriftMode3(); });
    }
    tv::Button& modesBack = kit::button("Button_GameModeBack", modes, {20, 406, 110, 54}, "<");
    kit::compact(modesBack, {16, 492, 140, 100}, 40);
    onPress(modesBack, &menu, [](MenuScript& m) { m.Back(); });
    modes.setActive(false);

    tv::Button& city = kit::button("Button_City", maps, {20, 20, 520, 90}, "CITY 1", "", kAccent);
    tv::Button& city2 = kit::button("Button_City2", maps, {20, 125, 520, 90}, "CITY 2", "", kAccent);
    kit::compact(city, {16, 12, 608, 104}, 32);
    kit::compact(city2, {16, 128, 608, 104}, 32);
    city.onClick.push_back(loading);
    city2.onClick.push_back(loading);
    onPress(city, &menu, [](MenuScript& m) { m.OpenScene("City"); });
    onPress(city2, &menu, [](MenuScript& m) { m.OpenScene("City2"); });
    lang.city1 = captionOf(city);
    lang.city2 = captionOf(city2);
    tv::Button& mapsBack = kit::button("Button_MapBack", maps, {20, 235, 110, 54}, "<");
    kit::compact(mapsBack, {16, 252, 140, 100}, 40);
    onPress(mapsBack, &menu, [](MenuScript& m) { m.Back(); });
    maps.setActive(false);

    tv::Object& credits = kit::card("Panel_Credits", ui, {40, 150, 560, 400}, kDark);
    kit::compact(credits, {24, 112, 640, 400}, 0, kStart, kStart);
    lang.aboutUsText = &kit::label("Text_AboutUs", credits, {20, 20, 520, 50}, "DEVELOPERS", 34);
    kit::label("Text_Title", credits, {20, 120, 520, 60}, "Torvaline", 44);
    menu.infoMenu = &credits;
    credits.setActive(false);
}

// [SECTION] garage view

// The card of the car on show: its name under the header, and bars of top speed,
// acceleration, handling and drift at the left, each with its caption.
void buildCarStats(Garage& g, tv::Object& view) {
    languageSystem& lang = *g.language;
    tv::Object& stats = kit::card("Panel_CarStats", view, {40, 320, 400, 196}, kDark);
    kit::compact(stats, {16, 290, 408, 188}, 0, kStart, kStart);
    auto& card = stats.addComponent<CarStatsPanel>();
    card.carousel = g.carousel;
    card.nameText = &kit::label("Text_CarName", view, {390, 116, 500, 50}, "", 38, {1, 0.85f, 0.2f, 1});
    kit::compact(*card.nameText, {440, 142, 400, 52}, 36, kCentre, kStart);
    tv::Ref<tv::Text>* captions[4] = {&lang.topSpeedText, &lang.accelerationText, &lang.handlingText, &lang.driftText};
    const char* names[4] = {"TopSpeed", "Acceleration", "Handling", "Drift"};
    const char* english[4] = {"Top speed", "Acceleration", "Handling", "Drift"};
    for (int i = 0; i < 4; ++i) {
        const float y = 12.0f + 46.0f * static_cast<float>(i);
        *captions[i] = &kit::label(std::string("Text_Stat") + names[i], stats, {10, y, 190, 36}, english[i], 22,
                                   {1, 1, 1, 1}, tv::TextAlign::Left);
        tv::Object& track = kit::panel(std::string("Bar_") + names[i], stats, {206, y + 8, card.fullWidth, 20},
                                       {0.25f, 0.25f, 0.28f, 0.9f});
        tv::Object& fill = kit::panel(std::string("Bar_") + names[i] + "_Fill", track, {0, 0, card.fullWidth, 20}, kAccent);
        const float cy = 8.0f + 44.0f * static_cast<float>(i);
        kit::compact(**captions[i], {8, cy, 206, 40}, 24);
        kit::compact(track, {218, cy + 10, card.fullWidth, 20});
        card.bars[static_cast<size_t>(i)] = fill.getComponent<tv::RectLayout>();
    }
}

void buildGarageView(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    CarOwnershipController& panel = *g.ownership;
    CarSelectSystem& carousel = *g.carousel;
    languageSystem& lang = *g.language;

    tv::Object& view = kit::panel("Panel_Garage", ui, {0, 0, 1280, 720}, {0, 0, 0, 0});
    menu.garageMenu = &view;
    lang.carText = &kit::label("Text_Car", view, {540, 80, 200, 40}, "Car", 28);
    kit::compact(*lang.carText, {440, 108, 400, 34}, 24, kCentre, kStart);
    buildCarStats(g, view);

    tv::Object& arrows = kit::panel("ArrowButtons", view, {0, 0, 1280, 720}, {0, 0, 0, 0});
    menu.arrowButtons = &arrows;
    tv::Button& left = kit::button("Button_ArrowLeft", arrows, {450, 420, 80, 80}, "<");
    tv::Button& right = kit::button("Button_ArrowRight", arrows, {1150, 420, 80, 80}, ">");
    // On a phone: a column at each side (the card and the paint left, the wallet and the
    // buttons right), the arrows beside the car between them, from 4:3 to 21:9.
    kit::compact(left, {440, 388, 104, 104}, 44, kStart, kStart);
    kit::compact(right, {900, 388, 104, 104}, 44, kEnd, kStart);
    onPress(left, &carousel, [](CarSelectSystem& c) { c.LeftArrowButton("Car"); });
    onPress(right, &carousel, [](CarSelectSystem& c) { c.RightArrowButton("Car"); });

    // The player's money and distance.
    kit::compact(kit::card("Panel_Wallet", view, {940, 20, 320, 90}, kDark), {1024, 8, 240, 104}, 0, kEnd, kStart);
    panel.moneyText = &kit::label("Text_Money", view, {950, 24, 300, 40}, "0", 30, {1, 0.85f, 0.2f, 1}, tv::TextAlign::Right);
    panel.kmText = &kit::label("Text_KM", view, {950, 66, 300, 40}, "0", 26, {1, 1, 1, 1}, tv::TextAlign::Right);
    kit::compact(*panel.moneyText, {1032, 10, 224, 50}, 34, kEnd, kStart);
    kit::compact(*panel.kmText, {1032, 60, 224, 46}, 28, kEnd, kStart);

    tv::Button& select = kit::button("Button_Select", view, {700, 610, 260, 80}, "SELECT", "", kAccent);
    tv::Button& buy = kit::button("Button_Buy", view, {700, 610, 260, 80}, "BUY", "", kAccent);
    tv::Button& customize = kit::button("Button_Customize", view, {700, 520, 260, 80}, "CUSTOMIZE");
    kit::compact(select, {1024, 612, 240, 100}, 30, kEnd, kStart);
    kit::compact(buy, {1024, 612, 240, 100}, 30, kEnd, kStart);
    kit::compact(customize, {1024, 500, 240, 100}, 28, kEnd, kStart);
    onPress(select, &panel, [](CarOwnershipController& p) { p.SelectCar(); });
    onPress(buy, &panel, [](CarOwnershipController& p) { p.BuyCar(); });
    onPress(customize, &menu, [](MenuScript& m) { m.Customize(); });
    panel.selectButton = &select;
    panel.buyButton = &buy;
    panel.customizeButton = &customize;
    menu.selectButton = &select;
    menu.customizeButton = &customize;
    lang.selectText = captionOf(select);
    lang.buyText = captionOf(buy);
    lang.customizeText = captionOf(customize);

    tv::Object& selected = kit::panel("Icon_Selected", view, {700, 610, 260, 80}, {0.1f, 0.6f, 0.2f, 0.9f});
    lang.selectedText = &kit::label("Text_Selected", selected, {0, 0, 260, 80}, "SELECTED", 30);
    kit::compact(selected, {1024, 612, 240, 100}, 0, kEnd, kStart);
    panel.selectedIcon = &selected;

    panel.lockImage = kit::panel("Image_Lock", view, {800, 250, 80, 80}, {0.9f, 0.9f, 0.9f, 0.9f}).getComponent<tv::Image>();
    panel.lockImage->sprite = "lock";
    tv::Object& needs = kit::card("Panel_Requirements", view, {920, 150, 340, 250}, kDark);
    kit::compact(needs, {1024, 120, 240, 256}, 0, kEnd, kStart);
    panel.requirementsPanel = needs.getComponent<tv::Image>();
    lang.toUnlockText = &kit::label("Text_ToUnlock", needs, {10, 8, 320, 40}, "TO UNLOCK", 28);
    tv::Object& moneyIcon = kit::panel("Icon_Money", needs, {14, 64, 36, 36}, {1, 0.8f, 0.1f, 1});
    moneyIcon.getComponent<tv::Image>()->sprite = "coin";
    panel.reachMoneyIcon = &moneyIcon;
    panel.neededMoneyText = &kit::label("Text_NeededMoney", needs, {60, 60, 270, 44}, "0", 30, {1, 0.85f, 0.2f, 1}, tv::TextAlign::Left);
    lang.orText = &kit::label("Text_Or", needs, {10, 108, 320, 30}, "and", 22);
    panel.separatorText = lang.orText;
    // The caption ends next to the distance, whatever the language's word for it.
    tv::Text& reach = kit::label("Text_Reach", needs, {10, 146, 114, 40}, "-Reach", 24, {1, 1, 1, 1}, tv::TextAlign::Right);
    panel.reachText = &reach;
    lang.reachText = &reach;
    panel.neededKmText = &kit::label("Text_NeededKM", needs, {130, 146, 200, 40}, "0 KM", 28, {1, 1, 1, 1}, tv::TextAlign::Left);
    panel.neededPackageText = &kit::label("Text_NeededPackage", needs, {10, 196, 320, 44}, "", 22);
    kit::compact(*lang.toUnlockText, {8, 4, 224, 40}, 26);
    kit::compact(moneyIcon, {10, 54, 36, 36});
    kit::compact(*panel.neededMoneyText, {52, 48, 184, 48}, 30);
    kit::compact(*lang.orText, {8, 98, 224, 34}, 24);
    kit::compact(reach, {2, 136, 128, 44}, 24);
    kit::compact(*panel.neededKmText, {132, 136, 104, 44}, 26);
    kit::compact(*panel.neededPackageText, {8, 184, 224, 68}, 24);

    tv::Object& gift = kit::panel("Text_GiftCar", view, {40, 150, 380, 60}, kDark);
    lang.fiveDayText = &gift.addComponent<tv::Text>();
    lang.fiveDayText->text = "Log in to the game for 5 days.";
    lang.fiveDayText->fontSize = 20;
    panel.giftCarText = &gift;
    kit::compact(gift, {16, 112, 408, 84}, 24, kStart, kStart);
    tv::Object& shortfall = kit::panel("Text_InsufficientMoney", view, {40, 230, 380, 60}, {0.6f, 0.05f, 0.05f, 0.85f});
    lang.insufficientMoneyText = &shortfall.addComponent<tv::Text>();
    lang.insufficientMoneyText->text = "Insufficient money or KM";
    lang.insufficientMoneyText->fontSize = 22;
    panel.insufficientMoneyText = &shortfall;
    kit::compact(shortfall, {16, 202, 408, 80}, 24, kStart, kStart);
    menu.insufficientMoneyText = &shortfall;
    shortfall.setActive(false);

    // The garage panel stays up in the customize views, and so does this button: from there it
    // first steps back to the garage view, so that it always ends on the main menu.
    tv::Button& home = kit::button("Button_BackToMainMenu", view, {140, 18, 110, 56}, "<<");
    kit::compact(home, {140, 12, 112, 96}, 40, kStart, kStart);
    onPress(home, &menu, [](MenuScript& m) {
        if (m.customizeOn && m.smokeOn) m.Back();
        if (m.customizeOn) m.Back();
        m.BackToMainMenu();
    });

    // Paint: six presets and the free picker.
    tv::Object& colours = kit::card("Panel_Colors", view, {450, 590, 240, 126}, kDark);
    kit::compact(colours, {16, 490, 424, 222}, 0, kStart, kStart);
    menu.colors = &colours;
    panel.colors = &colours;
    const char* names[] = {"Black", "White", "Red", "Blue", "Orange", "Green", "Palette"};
    for (int i = 0; i < 7; ++i) {
        tv::Color tint = i < 6 ? g.colours->colors[static_cast<size_t>(i)] : tv::Color{0.5f, 0.5f, 0.5f, 1};
        tv::Button& b = kit::button(std::string("Button_Color_") + names[i], colours,
                                    {6.0f + (i % 4) * 58, 6.0f + (i / 4) * 60, 54, 54}, "", "", tint);
        if (i == 6) b.object().getComponent<tv::Image>()->sprite = "palette";
        kit::compact(b, {8.0f + (i % 4) * 104, 8.0f + (i / 4) * 106, 96, 100});
        onPress(b, g.colours, [name = std::string(names[i])](ColorChangeSystem& c) { c.changeColor(name); });
    }
    tv::Object& palette = kit::card("Panel_Palette", view, {450, 330, 280, 280}, kDark);
    auto& picker = kit::panel("ColourPicker", palette, {10, 10, 260, 260}, {1, 1, 1, 1}).addComponent<tv::ColourPickerControl>();
    // On a phone the picker takes the card's place, clear of the centred car name at 4:3, and hides the
    // card's captions whole (a letter peeking out beside it reads as a fault).
    kit::compact(palette, {16, 112, 424, 370}, 0, kStart, kStart);
    kit::compact(picker, {6, 6, 380, 364});
    picker.onColourPicked.push_back([c = tv::Ref<ColorChangeSystem>(g.colours)](tv::Color colour) {
        if (c) c->PickerCallback(colour);
    });
    palette.setActive(false);
    menu.palette = &palette;
    g.colours->palette = &palette;
}

// [SECTION] customize

void buildCustomizePanel(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    languageSystem& lang = *g.language;
    // Right of the car, between its tail and the arrow, above the video offer: no car is hidden at any shape.
    tv::Object& panel = kit::panel("Panel_Customize", ui, {880, 420, 260, 170}, {0, 0, 0, 0});
    menu.customizeMenu = &panel;
    g.ownership->customizeMenu = &panel;
    tv::Object& spoilerAnchor = kit::panel("Anchor_SelectSpoiler", panel, {0, 0, 260, 80}, {0, 0, 0, 0});
    tv::Object& smokeAnchor = kit::panel("Anchor_WheelSmoke", panel, {0, 90, 260, 80}, {0, 0, 0, 0});
    // On a phone: where the garage view's customize and select buttons stand.
    kit::compact(panel, {1024, 500, 240, 212}, 0, kEnd, kStart);
    kit::compact(spoilerAnchor, {0, 0, 240, 100});
    kit::compact(smokeAnchor, {0, 112, 240, 100});
    menu.selectSpoilerButtonTransform = &spoilerAnchor;
    menu.wheelSmokeButtonTransform = &smokeAnchor;

    tv::Button& spoiler = kit::button("Button_SelectSpoiler", panel, {0, 0, 260, 80}, "Select Spoiler", "Text_SelectSpoiler",
                                      {0, 0, 0, 0.4f});
    tv::Button& smoke = kit::button("Button_WheelSmoke", panel, {0, 90, 260, 80}, "Wheel Smoke");
    tv::Button& save = kit::button("Button_Save", panel, {0, 90, 260, 80}, "Save", "", kAccent);
    kit::compact(spoiler, {0, 0, 240, 100}, 28);
    kit::compact(smoke, {0, 112, 240, 100}, 28);
    kit::compact(save, {0, 112, 240, 100}, 30);
    onPress(spoiler, &menu, [](MenuScript& m) { m.SelectSpoiler(); });
    onPress(smoke, &menu, [](MenuScript& m) { m.ShowSmokeColor(); });
    onPress(save, &menu, [](MenuScript& m) { m.SaveCustomize(); });
    menu.selectSpoilerButton = &spoiler.object();
    menu.wheelSmokeButton = &smoke.object();
    menu.saveButton = &save.object();
    lang.wheelSmokeText = captionOf(smoke);
    lang.saveText = captionOf(save);
    save.object().setActive(false);
    panel.setActive(false);
}

// [SECTION] settings

void buildSettingsPanel(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    languageSystem& lang = *g.language;
    tv::Object& panel = kit::card("Panel_Settings", ui, {40, 100, 900, 600}, kDark);
    menu.optionsMenu = &panel;
    lang.settingsPanel = &panel;
    lang.settingsText = &kit::label("Text_Settings", panel, {20, 10, 860, 44}, "SETTINGS", 34);
    // On a phone: the rows a thumb's height, the panel under the top bar (the title in it).
    kit::compact(panel, {16, 116, 928, 600}, 0, kStart, kStart);
    kit::compact(*lang.settingsText, {0, 0, 0, 0});   // the header above says it
    auto row = [&](const char* name, float y, const char* text) -> tv::Ref<tv::Text> {
        tv::Text& t = kit::label(name, panel, {20, y, 230, 50}, text, 26, {1, 1, 1, 1}, tv::TextAlign::Left);
        const float rowY = y < 100 ? 0 : y < 180 ? 100 : y < 250 ? 200 : y < 330 ? 300 : y < 400 ? 400 : 500;
        kit::compact(t, {8, rowY, 196, 96}, 26);
        return &t;
    };
    auto place = [](auto& control, int column, float rowY) {
        kit::compact(control, {212.0f + static_cast<float>(column) * 240.0f, rowY, 232, 96}, 26);
    };

    lang.controlsText = row("Text_Controls", 70, "CONTROLS");
    tv::Button& tilt = kit::button("Button_Control_Tilt", panel, {260, 65, 200, 60}, "TILT");
    tv::Button& wheel = kit::button("Button_Control_SteeringWheel", panel, {470, 65, 200, 60}, "STEERING WHEEL");
    tv::Button& pads = kit::button("Button_Control_Buttons", panel, {680, 65, 200, 60}, "BUTTON");
    kit::captionBesideSymbol(tilt, "control_tilt");
    kit::captionBesideSymbol(wheel, "control_wheel");
    kit::captionBesideSymbol(pads, "control_buttons");
    // The steering wheel's caption is the longest word ("DİREKSİYON"): its button the widest.
    kit::compact(tilt, {212, 0, 208, 96}, 26);
    kit::compact(wheel, {428, 0, 284, 96}, 26);
    kit::compact(pads, {720, 0, 208, 96}, 26);
    onPress(tilt, &menu, [](MenuScript& m) { m.Control("Tilt"); });
    onPress(wheel, &menu, [](MenuScript& m) { m.Control("Steering Wheel"); });
    onPress(pads, &menu, [](MenuScript& m) { m.Control("Buttons"); });
    menu.tiltControl = tilt.object().getComponent<tv::Image>();
    menu.steeringWheelControl = wheel.object().getComponent<tv::Image>();
    menu.buttonControl = pads.object().getComponent<tv::Image>();
    menu.controlSprites = {"control_tilt", "control_tilt_selected", "control_wheel",
                           "control_wheel_selected", "control_buttons", "control_buttons_selected"};
    lang.tiltControlText = captionOf(tilt);
    lang.steeringWheelControlText = captionOf(wheel);
    lang.buttonsControlText = captionOf(pads);

    lang.gearText = row("Text_Gear", 145, "GEAR");
    lang.offText = &kit::label("Text_Off", panel, {260, 145, 90, 50}, "OFF", 24);
    tv::Slider& gear = kit::slider("Slider_Gear", panel, {355, 143, 120, 54}, 0, 1, true);
    gear.onValueChanged.push_back([m = tv::Ref<MenuScript>(&menu)](float) {
        if (m) m->GearChanger();
    });
    menu.gearChangerSlider = &gear;
    lang.onText = &kit::label("Text_On", panel, {480, 145, 90, 50}, "ON", 24);
    kit::compact(*lang.offText, {212, 100, 96, 96}, 26);
    kit::compact(gear, {308, 100, 240, 96});
    kit::compact(*lang.onText, {548, 100, 96, 96}, 26);

    lang.unitsText = row("Text_UnitsRow", 220, "UNITS");
    tv::Button& units = kit::button("Button_Units", panel, {260, 215, 200, 60}, "KMH", "Text_Units");
    onPress(units, &menu, [](MenuScript& m) { m.KMHChanger(); });
    menu.KMHChangerText = captionOf(units);
    place(units, 0, 200);
    if (tv::Toggle* ghost = buildGhostToggle(panel, 470, 215, lang)) place(*ghost, 1, 200);

    lang.graphicText = row("Text_Graphic", 295, "GRAPHIC");
    const char* qualities[] = {"Button_Quality_Low", "Button_Quality_Medium", "Button_Quality_High"};
    const char* qualityCaptions[] = {"LOW", "MEDIUM", "HIGH"};
    tv::Ref<tv::Text>* qualityTexts[] = {&lang.lowText, &lang.mediumText, &lang.highText};
    for (int level = 0; level < 3; ++level) {
        tv::Button& b = kit::button(qualities[level], panel, {260.0f + level * 210, 290, 200, 60}, qualityCaptions[level]);
        onPress(b, &menu, [level](MenuScript& m) { m.setQualityLevel(level); });
        b.object().getComponent<tv::Image>()->chosenWhen = [level] { return tv::graphics().qualityLevel == level; };
        *qualityTexts[level] = captionOf(b);
        place(b, level, 300);
    }

    lang.soundText = row("Text_Sound", 370, "SOUND");
    tv::Toggle& musicToggle = kit::toggle("Toggle_Music", panel, {260, 365, 200, 60}, "");
    tv::Toggle& soundToggle = kit::toggle("Toggle_Sound", panel, {470, 365, 200, 60}, "");
    musicToggle.object().getComponent<tv::Image>()->sprite = "music";
    soundToggle.object().getComponent<tv::Image>()->sprite = "sound";
    musicToggle.object().getComponent<tv::Image>()->role = tv::ImageRole::SoundToggle;
    soundToggle.object().getComponent<tv::Image>()->role = tv::ImageRole::SoundToggle;
    musicToggle.onValueChanged.push_back([m = tv::Ref<MenuScript>(&menu)](bool) {
        if (m) m->Music();
    });
    soundToggle.onValueChanged.push_back([m = tv::Ref<MenuScript>(&menu)](bool) {
        if (m) m->Sound();
    });
    menu.musicToggle = &musicToggle;
    menu.soundToggle = &soundToggle;
    place(musicToggle, 0, 400);
    place(soundToggle, 1, 400);

    lang.languageText = row("Text_Language", 445, "LANGUAGE");
    const char* languages[] = {"Turkish", "German", "English"};
    const char* marks[] = {"TR", "DE", "EN"};   // the languages' own short marks, as on a flag
    for (int i = 0; i < 3; ++i) {
        tv::Button& b = kit::button(std::string("Button_Language_") + languages[i], panel, {260.0f + i * 210, 440, 200, 60}, marks[i]);
        onPress(b, g.language, [name = std::string(languages[i])](languageSystem& l) { l.changeLanguage(name); });
        place(b, i, 500);
    }

    // The frame-time overlay of the window (a stopwatch beside its check box), stored as a setting.
    tv::Toggle& frameTimes = kit::toggle("Toggle_FrameTimes", panel, {260, 515, 200, 60}, "");
    frameTimes.object().getComponent<tv::Image>()->sprite = "frame_times";
    frameTimes.setIsOnWithoutNotify(tv::graphics().showFrameTimes);
    frameTimes.onValueChanged.push_back([](bool on) {
        tv::graphics().showFrameTimes = on;
        tv::store().setInt(keys::FrameTimes, on ? 1 : 0);
    });
    frameTimes.object().addComponent<FrameTimesToggle>();
    place(frameTimes, 2, 400);

    // Opened from the main menu, the panel stands alone: the menu's side strip goes while it shows.
    if (menu.arkaplan) panel.addComponent<HidesWhileShown>().hidden = menu.arkaplan;
    panel.setActive(false);
}

// [SECTION] daily reward

void buildDailyReward(Garage& g, tv::Object& ui) {
    MenuScript& menu = *g.menu;
    dailyRewardSystem& calendar = *g.calendar;
    languageSystem& lang = *g.language;
    tv::Object& panel = kit::card("Panel_DailyReward", ui, {90, 90, 1100, 480}, {0.05f, 0.05f, 0.08f, 0.92f});
    calendar.dailyRewardPanel = &panel;
    menu.dailyRewardPanel = &panel;
    lang.dailyRewardsPanel = &panel;
    // On a phone: under the top bar, the week in two rows of larger tiles (four, then three
    // and the gift's strip in the fourth place).
    kit::compact(panel, {16, 112, 928, 600}, 0, kStart, kStart);
    calendar.giftCarPanel = &kit::panel("Panel_GiftCarArt", panel, {20, 400, 1060, 60}, {0.6f, 0.3f, 0.05f, 0.8f});
    kit::compact(*calendar.giftCarPanel, {692, 304, 228, 288});
    {
        // The gift car itself, side on in its own paint, at the strip's end.
        tv::Object& art = kit::panel("Image_GiftCar", *calendar.giftCarPanel, {430, 1, 200, 58},
                                     defaultCarMaterials(kGiftCar).body->color);
        art.getComponent<tv::Image>()->role = tv::ImageRole::CarSideView;
        kit::compact(art, {14, 108, 200, 72});
    }
    calendar.moneyPanel = &kit::panel("Panel_MoneyArt", panel, {20, 400, 1060, 60}, {0.1f, 0.5f, 0.2f, 0.8f});
    kit::compact(*calendar.moneyPanel, {692, 304, 228, 288});

    const std::vector<int> amounts = tv::configIntList("garage.dailyRewards");
    for (int d = 0; d < 7; ++d) {
        const std::string n = std::to_string(d + 1);
        tv::Object& tile = kit::panel("Panel_Day" + n, panel, {20.0f + d * 152, 76, 144, 310}, {0.2f, 0.2f, 0.24f, 0.9f});
        lang.days.push_back(&kit::label("Text_DayName" + n, tile, {4, 10, 136, 40}, "", 22));
        const int amount = d < static_cast<int>(amounts.size()) ? amounts[static_cast<size_t>(d)] : 0;
        tv::Text& figure = kit::label("Text_DayAmount" + n, tile, {4, 110, 136, 50}, std::to_string(amount), 30, {1, 0.85f, 0.2f, 1});
        tv::Button& collect = kit::button("Button_Day" + n, tile, {8, 230, 128, 64}, "WIN REWARD", "Text_DayButton" + n, kAccent);
        kit::compact(tile, {8.0f + static_cast<float>(d % 4) * 228, d < 4 ? 8.0f : 304.0f, 220, 288});
        kit::compact(*lang.days.back(), {6, 8, 208, 48}, 26);
        kit::compact(figure, {6, 64, 208, 64}, 32);
        kit::compact(collect, {8, 178, 204, 100}, 28);
        onPress(collect, &calendar, [amount](dailyRewardSystem& c) { c.GetGift(amount); });
        calendar.winRewardButtons.push_back(&collect.object());
        calendar.winRewardTexts.push_back(captionOf(collect));
        calendar.rewardPanels.push_back(tile.getComponent<tv::Image>());
        lang.winRewardButtonsText.push_back(captionOf(collect));
    }

    tv::Button& close = kit::button("Button_CloseDailyReward", panel, {1030, 10, 60, 60}, "X");
    // On a phone the top bar's left corner, where the other views keep their back buttons: on
    // the right it met the centred header on a wide phone.
    kit::compact(close, {0, -100, 104, 96}, 40);
    close.onClick.push_back([p = tv::Ref<tv::Object>(&panel), m = tv::Ref<MenuScript>(&menu)] {
        if (!m) return;
        if (p) p->setActive(false);
        if (m->buttons) m->buttons->setActive(true);
        if (m->dailyRewardButton) m->dailyRewardButton->setActive(true);
        m->DailyRewardHeaderText("Off");
    });
    tv::Button& open = kit::button("Button_DailyReward", *menu.buttons, {0, 430, 340, 70}, "", "", {0.2f, 0.45f, 0.15f, 0.9f});
    kit::compact(open, {0, 340, 330, 100});
    open.object().getComponent<tv::Image>()->sprite = "star";
    open.onClick.push_back([p = tv::Ref<tv::Object>(&panel), m = tv::Ref<MenuScript>(&menu)] {
        if (!m) return;
        if (p) p->setActive(true);
        if (m->buttons) m->buttons->setActive(false);
        if (m->dailyRewardButton) m->dailyRewardButton->setActive(false);
        m->DailyRewardHeaderText("On");
    });
    menu.dailyRewardButton = &open.object();
    calendar.dailyRewardButton = &open.object();
    calendar.mainButtons = menu.buttons;
    calendar.panelHeaderText = menu.panelHeaderText;
    calendar.ownershipController = g.ownership;
    lang.panelHeaderText = menu.panelHeaderText;
}

} // namespace

// [SECTION] wiring

void buildGarage() {
    tv::Object& scripts = kit::node("GarageController");
    scripts.setTag("Scripts");
    Garage g;
    g.menu = &scripts.addComponent<MenuScript>();
    g.carousel = &scripts.addComponent<CarSelectSystem>();
    g.ownership = &scripts.addComponent<CarOwnershipController>();
    g.carousel->ownershipController = g.ownership;
    g.colours = &kit::node("ColorChangeSystem").addComponent<ColorChangeSystem>();
    g.colours->menuScript = g.menu;
    g.colours->script = g.carousel;
    g.language = &kit::node("LanguageSystem").addComponent<languageSystem>();
    g.calendar = &kit::node("DailyRewardSystem").addComponent<dailyRewardSystem>();
    kit::node("Settings").addComponent<CheckSettings>();

    buildShowroom(g);
    tv::Object& ui = kit::canvas("Canvas");
    g.canvas = &ui;
    // The loading screen shown between choosing a drive and the new scene.
    tv::Object& loading = kit::panel("LoadingScreen", kit::canvas("Canvas_Loading", 50), {0, 0, 1280, 720},
                                     {0.06f, 0.06f, 0.08f, 1});
    g.language->loadingText = &kit::label("Text_LoadingDrive", loading, {340, 320, 600, 80}, "Loading...", 44);
    g.loadingPanel = &loading;

    buildMainMenu(g, ui);
    buildModePanels(g, ui);
    buildGarageView(g, ui);
    buildCustomizePanel(g, ui);
    buildSettingsPanel(g, ui);
    buildDailyReward(g, ui);

    GarageAdObjects ads = buildGarageAds(ui);
    g.menu->advertisementPanel = ads.promotionPanel;
    if (ads.promotion) ads.promotion->dailyRewardPanel = g.calendar->dailyRewardPanel;
    // The settings and the calendar are drawn over the watch-video button (on a narrow phone
    // they reach it), the promotion over them.
    for (tv::Object* panel : {g.menu->optionsMenu.get(), g.calendar->dailyRewardPanel.get(), ads.promotionPanel})
        if (panel) panel->setParent(&ui);

    loading.setActive(false);   // until a drive is chosen
}

} // namespace scenes
