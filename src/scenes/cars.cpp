// The car models: a body per model, four wheels, the tail lights and, on the cars that take
// them, the spoiler variants, each drawn from the model's file under content/models/ (made by
// tools/models/make_cars.py from the same sizes) with a plain shape in its place should the file
// not do. Lengths in metres; the car's origin is on the ground under its middle, +z forward
// (the vehicle package's body has the same frame).
#include "scenes/cars.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "garage/build_car_system.h"
#include "garage/has_spoiler.h"
#include "platform/car_parts.h"
#include "platform/config.h"
#include "platform/scene.h"

namespace scenes {

namespace {

struct ModelShape {
    std::string_view model;
    tv::Vec3 body;          // extent of the lower body
    float bodyY;            // centre height of the lower body
    tv::Vec3 cabin;         // extent of the cabin (a pickup's is short, over the front half)
    float cabinZ;           // cabin offset along the car
    float wheelRadius;
};

constexpr ModelShape kShapes[] = {
    {"hatch",    {1.70f, 0.62f, 3.90f}, 0.68f, {1.50f, 0.52f, 2.00f}, -0.25f, 0.31f},
    {"sedan",    {1.76f, 0.60f, 4.40f}, 0.68f, {1.52f, 0.50f, 2.20f}, -0.10f, 0.33f},
    {"coupe",    {1.78f, 0.56f, 4.30f}, 0.64f, {1.46f, 0.44f, 1.80f}, -0.25f, 0.33f},
    {"pickup",   {1.86f, 0.74f, 4.70f}, 0.80f, {1.70f, 0.62f, 1.60f}, 0.70f, 0.37f},
    {"muscle",   {1.84f, 0.62f, 4.60f}, 0.68f, {1.50f, 0.46f, 1.90f}, -0.35f, 0.34f},
    {"wagon",    {1.78f, 0.62f, 4.60f}, 0.68f, {1.56f, 0.54f, 2.90f}, -0.45f, 0.33f},
    {"suv",      {1.90f, 0.80f, 4.50f}, 0.86f, {1.72f, 0.62f, 2.70f}, -0.30f, 0.38f},
    {"roadster", {1.74f, 0.52f, 4.00f}, 0.60f, {1.40f, 0.32f, 1.00f}, -0.55f, 0.32f},
    {"super",    {1.92f, 0.50f, 4.50f}, 0.58f, {1.46f, 0.40f, 1.70f}, -0.15f, 0.34f},
};

const ModelShape& shapeOf(std::string_view model) {
    for (const ModelShape& s : kShapes)
        if (s.model == model) return s;
    return kShapes[1];
}

// Authored body colours, by car index (a car past the table takes them again from the start).
constexpr std::array<tv::Color, 14> kBodyColours = {{
    {0.80f, 0.80f, 0.82f, 1}, {0.10f, 0.25f, 0.55f, 1}, {0.75f, 0.10f, 0.10f, 1}, {0.35f, 0.42f, 0.22f, 1},
    {0.08f, 0.08f, 0.09f, 1}, {0.55f, 0.45f, 0.32f, 1}, {0.10f, 0.55f, 0.30f, 1}, {0.90f, 0.90f, 0.92f, 1},
    {0.30f, 0.30f, 0.34f, 1}, {0.05f, 0.55f, 0.75f, 1}, {0.95f, 0.70f, 0.05f, 1}, {0.55f, 0.08f, 0.12f, 1},
    {0.20f, 0.70f, 0.85f, 1}, {0.45f, 0.10f, 0.55f, 1},
}};

std::string carPath(int index, std::string_view field) {
    return "garage.cars[" + std::to_string(index) + "]." + std::string(field);
}

tv::Renderer& shape(tv::Object& o, tv::Shape kind, tv::Vec3 size, std::shared_ptr<tv::Material> material) {
    auto& r = o.addComponent<tv::Renderer>();
    r.shape = kind;
    r.size = size;
    r.material = std::move(material);
    return r;
}

tv::Object& part(std::string name, tv::Object& parent, tv::Vec3 position, tv::Shape kind, tv::Vec3 size,
                 std::shared_ptr<tv::Material> material) {
    tv::Object& o = tv::createObject(std::move(name), &parent);
    o.local().position = position;
    shape(o, kind, size, std::move(material));
    return o;
}

// The model's node drawn by the part's renderer; `paint` names the model material that the
// renderer's own material replaces (empty: the model's materials as they are).
tv::Object& modelled(tv::Object& o, std::string_view model, std::string node, const char* paint = "") {
    auto& r = *o.getComponent<tv::Renderer>();
    r.model = std::string(model) + ".glb";
    r.modelNode = std::move(node);
    if (*paint) r.overrides.push_back({paint, r.material});
    return o;
}

// Variant 1 is a low lip on the boot, variant 2 a wing on two posts, variant 3 a tall wing
// with end plates; each uses both spoiler materials (blade and supports).
// "Blade" draws the blade in the first spoiler material, "Supports" what holds it in the second;
// their plain shapes are the blade and a post. The model file's blade and supports nodes lie
// round these same anchors (tools/models/make_cars.py), as a node drawn here is moved by them.
void buildSpoilerVariant(tv::Object& variant, int which, const ModelShape& s, const CarMaterials& m) {
    const float top = s.bodyY + s.body.y * 0.5f;
    const float rear = -s.body.z * 0.5f + 0.25f;
    const float w = s.body.x * 0.9f;
    const float lift = which == 1 ? 0.05f : which == 2 ? 0.30f : 0.48f;
    const std::string node = "Spoiler_" + std::to_string(which);
    auto& blade = part("Blade", variant, {}, tv::Shape::Box, {w, 0.07f, 0.34f}, m.spoiler[0]);
    blade.getComponent<tv::Renderer>()->offset = {0, top + lift, rear};
    modelled(blade, s.model, node + "_Blade", "Spoiler");
    auto& supports = part("Supports", variant, {}, tv::Shape::Box, {0.06f, std::max(lift - 0.02f, 0.03f), 0.12f}, m.spoiler[1]);
    supports.getComponent<tv::Renderer>()->offset = {0, top + lift * 0.5f, rear};
    modelled(supports, s.model, node + "_Supports", "SpoilerSupport");
}

} // namespace

int carCount() { return tv::configCount("garage.cars"); }

std::string carName(int index) { return tv::configString(carPath(index, "name")); }

CarMaterials defaultCarMaterials(int index) {
    CarMaterials m;
    const tv::Color body = kBodyColours[static_cast<size_t>(index < 0 ? 0 : index) % kBodyColours.size()];
    m.body = tv::makeMaterial(carName(index) + " Body", body);
    m.body->metallic = 0.3f;   // a clear coat over the colour: mostly the colour, a mirror at grazing angles
    m.body->smoothness = 0.7f;
    m.spoiler[0] = tv::makeMaterial("Spoiler Blade", {0.08f, 0.08f, 0.09f, 1});
    m.spoiler[1] = tv::makeMaterial("Spoiler Support", {0.20f, 0.20f, 0.22f, 1});
    m.tyre = tv::makeMaterial("Tyre", {0.05f, 0.05f, 0.05f, 1});
    return m;
}

tv::CarHandling carHandling(int index) {
    const std::string h = carPath(index, "handling") + ".";
    tv::CarHandling c;
    c.massKg = tv::configFloat(h + "massKg");
    c.powerKw = tv::configFloat(h + "powerKw");
    c.redlineRpm = tv::configFloat(h + "redlineRpm");
    c.torqueCurve = tv::configFloatList(h + "torqueCurve");
    c.gearRatios = tv::configFloatList(h + "gearRatios");
    c.finalDrive = tv::configFloat(h + "finalDrive");
    c.topSpeedKmh = tv::configFloat(h + "topSpeedKmh");
    c.frontGrip = tv::configFloat(h + "frontGrip");
    c.rearGrip = tv::configFloat(h + "rearGrip");
    c.steeringLock = tv::configFloat(h + "steeringLock");
    c.slide = tv::configFloat(h + "slide");
    return c;
}

tv::EngineDescription carEngine(int index) {
    const std::string e = carPath(index, "engine") + ".";
    tv::EngineDescription d;
    const std::string layout = tv::configString(e + "layout");
    d.layout = layout == "v" ? tv::EngineDescription::Layout::V
             : layout == "flat" ? tv::EngineDescription::Layout::Flat : tv::EngineDescription::Layout::Inline;
    d.cylinders = tv::configInt(e + "cylinders");
    d.crossPlane = tv::configHas(e + "crank") && tv::configString(e + "crank") == "cross-plane";
    if (tv::configHas(e + "firingOrder")) d.firingOrder = tv::configIntList(e + "firingOrder");
    d.headerSpread = tv::configFloat(e + "headerSpread");
    d.turbo = tv::configBool(e + "turbo");
    d.exhaustHz = tv::configFloat(e + "exhaustHz");
    d.rasp = tv::configFloat(e + "rasp");
    d.intakeHz = tv::configFloat(e + "intakeHz");
    d.crackle = tv::configFloat(e + "crackle");
    d.loudness = tv::configFloat(e + "loudness");
    return d;
}

std::vector<std::pair<std::string, tv::CarHandling>> modelHandling() {
    std::vector<std::pair<std::string, tv::CarHandling>> out;
    std::vector<int> price;
    for (int i = 0; i < carCount(); ++i) {
        const std::string file = tv::configString(carPath(i, "model")) + ".glb";
        // A car won with packages is no everyday car: it counts only for a model with no other.
        const int p = tv::configHas(carPath(i, "package.colour")) ? INT_MAX : tv::configInt(carPath(i, "price"));
        size_t k = 0;
        while (k < out.size() && out[k].first != file) ++k;
        if (k == out.size()) {
            out.push_back({file, carHandling(i)});
            price.push_back(p);
        } else if (p < price[k]) {
            out[k].second = carHandling(i);
            price[k] = p;
        }
    }
    return out;
}

void buildCarModel(tv::Object& root, int index, const CarMaterials& materials) {
    root.addComponent<tv::CarModel>().handling = carHandling(index);
    root.addComponent<tv::EngineAudio>().engine = carEngine(index);
    const ModelShape& s = shapeOf(tv::configString(carPath(index, "model")));
    const auto& tyre = materials.tyre;

    modelled(part("Body", root, {0, s.bodyY, 0}, tv::Shape::Box, s.body, materials.body), s.model, "Body", "Body");

    const float axle = s.body.z * 0.5f - 0.85f;
    const float track = s.body.x * 0.5f - 0.10f;
    const tv::Vec3 wheelSize{0.24f, s.wheelRadius * 2, s.wheelRadius * 2};
    // The wheels, front left to rear right, as the car's parts: drawing turns and steers them.
    auto& parts = root.addComponent<tv::CarParts>();
    static constexpr const char* kWheels[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int w = 0; w < 4; ++w) {
        const tv::Vec3 at{w % 2 ? track : -track, s.wheelRadius, w < 2 ? axle : -axle};
        parts.wheels[static_cast<size_t>(w)] = &modelled(part(kWheels[w], root, at, tv::Shape::Wheel, wheelSize, tyre), s.model, kWheels[w]);
    }
    // Two tail pipes under the rear bumper, a quarter of the body's width either side.
    const float pipeY = s.bodyY - 0.4f * s.body.y, rear = -0.5f * s.body.z;
    parts.exhausts = {{-0.25f * s.body.x, pipeY, rear}, {0.25f * s.body.x, pipeY, rear}};

    // Each car's tail lights have a material of their own: the brake lights light them.
    auto lights = tv::makeMaterial(carName(index) + " Taillights", {0.45f, 0.02f, 0.02f, 1});
    lights->emission = {0.18f, 0.0f, 0.0f, 1};
    lights->smoothness = 0.8f;
    tv::Object& tail = part("Taillights", root, {0, s.bodyY + s.body.y * 0.2f, -s.body.z * 0.5f - 0.01f},
                            tv::Shape::Box, {s.body.x * 0.85f, 0.10f, 0.03f}, lights);
    modelled(tail, s.model, "Taillights", "Taillights");
    tail.getComponent<tv::Renderer>()->castShadows = false;

    const int variants = tv::configInt(carPath(index, "spoilers"));
    root.addComponent<hasSpoiler>().Spoiler = variants > 0;
    if (variants <= 0) return;
    tv::Object& group = tv::createObject("Spoilers", &root);
    auto& selector = group.addComponent<BuildCarSystem>();
    for (int v = 0; v < variants; ++v) {
        tv::Object& variant = tv::createObject("Spoiler_" + std::to_string(v), &group);
        if (v > 0) buildSpoilerVariant(variant, v, s, materials);
        variant.setActive(false);
        selector.spoilers.push_back(&variant);
    }
}

} // namespace scenes
