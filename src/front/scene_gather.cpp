#include "front/scene_gather.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/frame_view.h"
#include "front/model_library.h"

namespace tv::front {

namespace {

struct CarFrame {
    CarView view;
    const CarParts* parts = nullptr;
    bool placed = false;
    Mat4 toLocal;                  // world to car space (rotation and translation only)
    bool any = false;
    std::array<bool, 2> rear{};
};

struct Walker {
    SceneSnapshot& out;
    ModelLibrary* models = nullptr;
    // Cars are passed around by index because push_back may move the elements; keep no reference
    // across a visit to a child.
    std::vector<CarFrame> cars;

    // Adds the corners of an instance's box (mesh space) to its car's bounds.
    void addToBounds(CarFrame& car, const Mat4& model, Vec3 lo, Vec3 hi) {
        // Bits 1, 2 and 4 of i choose hi for x, y and z: i = 5 is (hi.x, lo.y, hi.z). All eight
        // corners are needed, as a turned box can reach furthest at any of them.
        for (int i = 0; i < 8; ++i) {
            Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            Vec3 p = transformPoint(car.toLocal, transformPoint(model, corner));
            // The first corner replaces the zero defaults, which would otherwise pull the car's
            // origin into the bounds.
            if (!car.any) {
                car.view.boundsMin = car.view.boundsMax = p;
                car.any = true;
            }
            car.view.boundsMin = {std::min(car.view.boundsMin.x, p.x), std::min(car.view.boundsMin.y, p.y),
                                  std::min(car.view.boundsMin.z, p.z)};
            car.view.boundsMax = {std::max(car.view.boundsMax.x, p.x), std::max(car.view.boundsMax.y, p.y),
                                  std::max(car.view.boundsMax.z, p.z)};
        }
    }

    static void take(DrawInstance& d, const Material& m) {
        d.color = m.color;
        d.emission = m.emission;
        d.smoothness = m.smoothness;
        d.metallic = m.metallic;
        // The lit shader divides by the tile size, so a value near zero or below becomes 1.
        d.tileWidth = m.tileWidth > 0.001f ? m.tileWidth : 1.0f;
        d.tileHeight = m.tileHeight > 0.001f ? m.tileHeight : 1.0f;
    }

    // Finishes an instance whose mesh fills lo..hi: bounds, the car it belongs to, the wheel contact.
    void add(DrawInstance& d, const Renderer& r, int car, int wheel, Vec3 lo, Vec3 hi) {
        d.castShadows = r.castShadows;
        // Multiplies the alpha already chosen, so take must run before add: 0.8 at opacity 0.5
        // draws at 0.4.
        d.color.a *= r.opacity;
        d.moves = car >= 0;
        d.source = &r;
        const Vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        d.centre = transformPoint(d.model, mid);
        // The half edges of the box in world space. For perpendicular edges the radius is the half
        // diagonal: lengths 1, 2 and 2 give 3.
        Vec3 cx = transformDirection(d.model, {half.x, 0, 0}), cy = transformDirection(d.model, {0, half.y, 0}),
             cz = transformDirection(d.model, {0, 0, half.z});
        d.radius = std::sqrt(dot(cx, cx) + dot(cy, cy) + dot(cz, cz));
        if (car >= 0) {
            CarFrame& f = cars[static_cast<size_t>(car)];
            addToBounds(f, d.model, lo, hi);
            // Wheels 2 and 3 fill slots 0 and 1. The first instance drawn under a rear wheel sets
            // the contact and later ones leave it alone.
            if (wheel >= 2 && !f.rear[static_cast<size_t>(wheel - 2)]) {
                // The tyre's lowest point: its centre less the wheel radius, straight down.
                float wheelRadius = length(cy);
                f.view.rearContacts[static_cast<size_t>(wheel - 2)] = d.centre - Vec3{0, wheelRadius, 0};
                f.rear[static_cast<size_t>(wheel - 2)] = true;
            }
        }
        out.instances.push_back(d);
    }

    // Where a renderer's object is: the objects from its root down, each with its world matrix
    // (a car's wheels turned and steered) and the car and wheel it belongs to. The renderers come
    // in the tree's order, so the path of the last one is kept and only what differs is worked out.
    struct Level {
        const Object* object;
        Mat4 world;
        int car, wheel;
    };
    std::vector<Level> path;
    std::vector<const Object*> chain;
    std::map<const Object*, int> carOf;   // a car's root object: its index in cars

    void addCar(CarParts& parts) {
        auto* vc = parts.object().getComponent<VehicleController>();
        if (!vc) return;   // a car nobody drives (the ghost): drawn as it stands
        CarFrame f;
        f.view.car = vc;
        f.view.object = &parts.object();
        f.parts = &parts;
        carOf[&parts.object()] = static_cast<int>(cars.size());
        cars.push_back(f);
    }

    // The path to o, false when o or a parent is to be destroyed at the end of the frame.
    bool reach(const Object& o) {
        chain.clear();
        for (const Object* p = &o; p; p = p->parent()) chain.push_back(p);
        std::reverse(chain.begin(), chain.end());
        size_t same = 0;
        while (same < path.size() && same < chain.size() && path[same].object == chain[same]) ++same;
        path.resize(same);
        for (size_t i = same; i < chain.size(); ++i) {
            const Object& at = *chain[i];
            if (at.isDestroyed()) return false;
            const Level* up = i > 0 ? &path[i - 1] : nullptr;
            int car = up ? up->car : -1, wheel = up ? up->wheel : -1;
            Quat localRotation = at.local().rotation;
            if (auto it = carOf.find(&at); it != carOf.end()) car = it->second;
            if (car >= 0) {
                const CarFrame& f = cars[static_cast<size_t>(car)];
                for (int w = 0; w < 4; ++w) {
                    if (f.parts->wheels[static_cast<size_t>(w)].get() != &at) continue;
                    wheel = w;
                    Quat spin = fromAxisAngle({1, 0, 0}, f.view.car->wheelSpinDegrees(w));
                    Quat turn = w < 2 ? fromAxisAngle({0, 1, 0}, f.view.car->wheelSteerDegrees()) : Quat{};
                    localRotation = localRotation * turn * spin;
                    break;
                }
            }
            path.push_back({&at, (up ? up->world : Mat4{}) * trs(at.local().position, localRotation, at.local().scale), car, wheel});
            if (car >= 0 && cars[static_cast<size_t>(car)].view.object == &at) placeCar(cars[static_cast<size_t>(car)], path.back().world);
        }
        return true;
    }

    void placeCar(CarFrame& f, const Mat4& world) {
        if (f.placed) return;
        f.placed = true;
        f.view.position = transformPoint(world, {});
        f.view.rotation = f.view.object->rotation();
        f.toLocal = rotation(inverse(f.view.rotation)) * translation(f.view.position * -1.0f);
    }

    void draw(const Renderer& r) {
        if (!reach(r.object())) return;
        const Level& at = path.back();
        const Mat4& world = at.world;
        const int car = at.car, wheel = at.wheel;
        const std::vector<ModelPart>* parts = models && !r.model.empty() ? models->partsFor(r) : nullptr;
        if (!parts) {
            DrawInstance d;
            d.shape = r.shape;
            d.model = world * translation(r.offset) * scaling(r.size);
            if (r.material) {
                take(d, *r.material);
                if (models && !r.material->texture.empty()) d.texture = models->textureSlot(r.material->texture);
            }
            add(d, r, car, wheel, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
            return;
        }
        const Mat4 placed = world * translation(r.offset);
        int index = 0;
        for (const ModelPart& p : *parts) {
            DrawInstance d;
            d.part = index++;
            d.mesh = p.mesh;
            d.model = placed * p.local;
            d.color = p.color;
            d.emission = p.emission;
            d.smoothness = p.smoothness;
            d.metallic = p.metallic;
            for (const MaterialOverride& o : r.overrides)
                if (o.material && o.name == p.material) take(d, *o.material);
            add(d, r, car, wheel, p.boxMin, p.boxMax);
        }
    }
};

} // namespace

void SceneSnapshot::clear() {
    instances.clear();
    camera = nullptr;
    cameraObject = nullptr;
    light = nullptr;
    lightRotation = {};
    cars.clear();
}

void gatherScene(const FrameView& view, SceneSnapshot& snapshot, ModelLibrary* models) {
    snapshot.clear();
    Walker w{snapshot, models, {}};
    for (CarParts* car : view.cars()) w.addCar(*car);
    for (const Renderer* r : view.renderers()) w.draw(*r);
    if (Camera* camera = view.camera()) {
        snapshot.camera = camera;
        snapshot.cameraObject = &camera->object();
    }
    if (Light* light = view.light()) {
        snapshot.light = light;
        snapshot.lightRotation = light->object().rotation();
    }
    for (auto& f : w.cars) {
        if (!f.placed) {
            // No renderer under it: placed by its own object.
            if (f.view.object->isDestroyed()) continue;
            w.reach(*f.view.object);
        }
        if (!f.placed) continue;
        f.view.hasRearWheels = f.rear[0] && f.rear[1];
        if (!f.view.hasRearWheels && f.any) {
            // No wheel objects: the rear corners of the car's bounds.
            const Vec3 lo = f.view.boundsMin, hi = f.view.boundsMax;
            float rearZ = lo.z + 0.2f * (hi.z - lo.z);
            for (int s = 0; s < 2; ++s) {
                Vec3 local{s == 0 ? lo.x * 0.8f : hi.x * 0.8f, lo.y, rearZ};
                f.view.rearContacts[static_cast<size_t>(s)] = f.view.position + rotate(f.view.rotation, local);
            }
        }
        for (const Vec3& outlet : f.parts->exhausts) f.view.exhausts.push_back(f.view.position + rotate(f.view.rotation, outlet));
        snapshot.cars.push_back(f.view);
    }
}

} // namespace tv::front
