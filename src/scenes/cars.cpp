// The car models: a body and cabin per model, four wheels, the tail lights and, on the cars
// that take them, the spoiler variants. Lengths in metres; the car's origin is on the ground
// under its middle, +z forward (the vehicle package's body has the same frame).
#include "scenes/cars.h"

#include <array>
#include <string_view>

#include "garage/build_car_system.h"
#include "garage/has_spoiler.h"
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

// Variant 1 is a low lip on the boot, variant 2 a wing on two posts, variant 3 a tall wing
// with end plates; each uses both spoiler materials (blade and supports).
void buildSpoilerVariant(tv::Object& variant, int which, const ModelShape& s, const CarMaterials& m) {
    const float top = s.bodyY + s.body.y * 0.5f;
    const float rear = -s.body.z * 0.5f + 0.25f;
    const float w = s.body.x * 0.9f;
    switch (which) {
    case 1:
        part("Blade", variant, {0, top + 0.05f, rear}, tv::Shape::Box, {w, 0.08f, 0.30f}, m.spoiler[0]);
        part("Base", variant, {0, top + 0.01f, rear + 0.05f}, tv::Shape::Box, {w * 0.9f, 0.03f, 0.20f}, m.spoiler[1]);
        break;
    case 2:
        part("Blade", variant, {0, top + 0.30f, rear}, tv::Shape::Box, {w, 0.06f, 0.36f}, m.spoiler[0]);
        part("PostL", variant, {-w * 0.3f, top + 0.14f, rear}, tv::Shape::Box, {0.06f, 0.28f, 0.12f}, m.spoiler[1]);
        part("PostR", variant, {w * 0.3f, top + 0.14f, rear}, tv::Shape::Box, {0.06f, 0.28f, 0.12f}, m.spoiler[1]);
        break;
    default:
        part("Blade", variant, {0, top + 0.48f, rear - 0.05f}, tv::Shape::Box, {w * 1.05f, 0.07f, 0.42f}, m.spoiler[0]);
        part("PostL", variant, {-w * 0.35f, top + 0.23f, rear}, tv::Shape::Box, {0.07f, 0.46f, 0.14f}, m.spoiler[1]);
        part("PostR", variant, {w * 0.35f, top + 0.23f, rear}, tv::Shape::Box, {0.07f, 0.46f, 0.14f}, m.spoiler[1]);
        part("PlateL", variant, {-w * 0.53f, top + 0.48f, rear - 0.05f}, tv::Shape::Box, {0.03f, 0.22f, 0.46f}, m.spoiler[1]);
        part("PlateR", variant, {w * 0.53f, top + 0.48f, rear - 0.05f}, tv::Shape::Box, {0.03f, 0.22f, 0.46f}, m.spoiler[1]);
        break;
    }
}

} // namespace

int carCount() { return tv::configCount("garage.cars"); }

std::string carName(int index) { return tv::configString(carPath(index, "name")); }

CarMaterials defaultCarMaterials(int index) {
    CarMaterials m;
    const tv::Color body = kBodyColours[static_cast<size_t>(index < 0 ? 0 : index) % kBodyColours.size()];
    m.body = tv::makeMaterial(carName(index) + " Body", body);
    m.body->metallic = 0.6f;
    m.body->smoothness = 0.7f;
    m.spoiler[0] = tv::makeMaterial("Spoiler Blade", {0.08f, 0.08f, 0.09f, 1});
    m.spoiler[1] = tv::makeMaterial("Spoiler Support", {0.20f, 0.20f, 0.22f, 1});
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

void buildCarModel(tv::Object& root, int index, const CarMaterials& materials) {
    root.addComponent<tv::CarModel>().handling = carHandling(index);
    const ModelShape& s = shapeOf(tv::configString(carPath(index, "model")));
    static const auto glass = tv::makeMaterial("Car Glass", {0.10f, 0.13f, 0.16f, 1});
    static const auto tyre = tv::makeMaterial("Tyre", {0.05f, 0.05f, 0.05f, 1});

    part("Body", root, {0, s.bodyY, 0}, tv::Shape::Box, s.body, materials.body);
    const float cabinY = s.bodyY + s.body.y * 0.5f + s.cabin.y * 0.5f;
    tv::Object& cabin = part("Cabin", root, {0, cabinY, s.cabinZ}, tv::Shape::Box, s.cabin, materials.body);
    part("Windows", cabin, {}, tv::Shape::Box, {s.cabin.x + 0.02f, s.cabin.y * 0.6f, s.cabin.z * 0.9f}, glass);

    const float axle = s.body.z * 0.5f - 0.85f;
    const float track = s.body.x * 0.5f - 0.10f;
    const tv::Vec3 wheelSize{0.24f, s.wheelRadius * 2, s.wheelRadius * 2};
    part("Wheel_FL", root, {-track, s.wheelRadius, axle}, tv::Shape::Wheel, wheelSize, tyre);
    part("Wheel_FR", root, {track, s.wheelRadius, axle}, tv::Shape::Wheel, wheelSize, tyre);
    part("Wheel_RL", root, {-track, s.wheelRadius, -axle}, tv::Shape::Wheel, wheelSize, tyre);
    part("Wheel_RR", root, {track, s.wheelRadius, -axle}, tv::Shape::Wheel, wheelSize, tyre);

    // Each car's tail lights have a material of their own: the brake lights light them.
    auto lights = tv::makeMaterial(carName(index) + " Taillights", {0.45f, 0.02f, 0.02f, 1});
    tv::Object& tail = part("Taillights", root, {0, s.bodyY + s.body.y * 0.2f, -s.body.z * 0.5f - 0.01f},
                            tv::Shape::Box, {s.body.x * 0.85f, 0.10f, 0.03f}, lights);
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
