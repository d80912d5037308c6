/*
 * Flattens the tree of shown objects into a list of things to draw. gatherScene clears the
 * snapshot and sends one Walker depth first through the roots; visit hands down the world matrix
 * with the car and wheel index in force, and add completes each instance. Cars build up in the
 * Walker and reach the snapshot only after the walk, when their bounds are complete and can stand
 * in for missing wheel contacts and exhausts.
 */
#include "front/scene_gather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "front/model_library.h"

namespace tv::front {

namespace {

// A car while it is being gathered. any tells whether the bounds hold a point yet, and rear marks
// the rear wheels whose contact is already set.
struct CarFrame {
    CarView view;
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

    void visit(const Object& o, const Mat4& parent, int car, int wheel) {
        // Returning here leaves out the children too.
        if (!o.isShown() || o.isDestroyed()) return;
        Quat localRotation = o.local().rotation;
        if (auto* vc = o.getComponent<VehicleController>()) {
            CarFrame f;
            f.view.car = vc;
            f.view.object = const_cast<Object*>(&o);
            cars.push_back(f);
            car = static_cast<int>(cars.size() - 1);
        }
        if (car >= 0) {
            int w = wheelIndex(o.name());
            if (w >= 0) {
                // Children inherit the index, so a tyre below the wheel object still counts as
                // that wheel.
                wheel = w;
                VehicleController* vc = cars[static_cast<size_t>(car)].view.car;
                Quat spin = fromAxisAngle({1, 0, 0}, vc->wheelSpinDegrees(w));
                Quat turn = w < 2 ? fromAxisAngle({0, 1, 0}, vc->wheelSteerDegrees()) : Quat{};
                // The spin applies first, about the wheel's own axle, then the steering turns that
                // axle.
                localRotation = localRotation * turn * spin;
            }
        }
        Mat4 world = parent * trs(o.local().position, localRotation, o.local().scale);
        // True only at the car's own object, before its components and children are visited, so
        // toLocal is ready for the first box. Scale is not undone: the bounds come out at world
        // size, and position plus rotation alone lead back to the world.
        if (car >= 0 && cars[static_cast<size_t>(car)].view.object == &o) {
            CarFrame& f = cars[static_cast<size_t>(car)];
            f.view.position = transformPoint(world, {});
            f.view.rotation = o.rotation();
            f.toLocal = rotation(inverse(f.view.rotation)) * translation(f.view.position * -1.0f);
        }
        // Leaving out the first letter matches both "Exhaust" and "exhaust".
        if (car >= 0 && o.name().find("xhaust") != std::string::npos)
            cars[static_cast<size_t>(car)].view.exhausts.push_back(transformPoint(world, {}));

        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* r = dynamic_cast<Renderer*>(c.get())) {
                const std::vector<ModelPart>* parts = models && !r->model.empty() ? models->partsFor(*r) : nullptr;
                if (!parts) {
                    DrawInstance d;
                    d.shape = r->shape;
                    d.model = world * translation(r->offset) * scaling(r->size);
                    if (r->material) {
                        take(d, *r->material);
                        if (models && !r->material->texture.empty()) d.texture = models->textureSlot(r->material->texture);
                    }
                    add(d, *r, car, wheel, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
                    continue;
                }
                const Mat4 placed = world * translation(r->offset);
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
                    // There is no early exit, so the last override with a matching name wins.
                    for (const MaterialOverride& o : r->overrides)
                        if (o.material && o.name == p.material) take(d, *o.material);
                    add(d, *r, car, wheel, p.boxMin, p.boxMax);
                }
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                if (!out.camera) {
                    out.camera = cam;
                    out.cameraObject = const_cast<Object*>(&o);
                }
            } else if (auto* light = dynamic_cast<Light*>(c.get())) {
                if (!out.light) {
                    out.light = light;
                    out.lightRotation = o.rotation();
                }
            }
        }
        for (int i = 0; i < o.childCount(); ++i) visit(o.child(i), world, car, wheel);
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

// The order matters: indices below 2 are steered, 2 and 3 give the rear contacts. Names must match
// exactly.
int wheelIndex(std::string_view name) {
    static constexpr std::string_view names[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int i = 0; i < 4; ++i)
        if (name == names[i]) return i;
    return -1;
}

void gatherScene(const Engine& engine, SceneSnapshot& snapshot, ModelLibrary* models) {
    snapshot.clear();
    Walker w{snapshot, models, {}};
    for (auto& root : engine.roots()) w.visit(*root, Mat4{}, -1, -1);
    for (auto& f : w.cars) {
        // With just one rear wheel found, its contact is replaced as well, so both come from the
        // same estimate.
        f.view.hasRearWheels = f.rear[0] && f.rear[1];
        if (!f.view.hasRearWheels && f.any) {
            // No wheel objects: the rear corners of the car's bounds.
            const Vec3 lo = f.view.boundsMin, hi = f.view.boundsMax;
            // A fifth of the length in from the rear: bounds from -2 to 2 give -1.2.
            float rearZ = lo.z + 0.2f * (hi.z - lo.z);
            for (int s = 0; s < 2; ++s) {
                Vec3 local{s == 0 ? lo.x * 0.8f : hi.x * 0.8f, lo.y, rearZ};
                f.view.rearContacts[static_cast<size_t>(s)] = f.view.position + rotate(f.view.rotation, local);
            }
        }
        // Two outlets at the rear face, a quarter of the height up and a quarter of the width
        // either side of the middle: x from -1 to 1 gives -0.5 and 0.5. A car that draws nothing
        // has no bounds and gets none.
        if (f.view.exhausts.empty() && f.any) {
            const Vec3 lo = f.view.boundsMin, hi = f.view.boundsMax;
            float y = lo.y + 0.25f * (hi.y - lo.y);
            float x = 0.25f * (hi.x - lo.x);
            float cx = 0.5f * (lo.x + hi.x);
            for (float side : {-1.0f, 1.0f})
                f.view.exhausts.push_back(f.view.position + rotate(f.view.rotation, {cx + side * x, y, lo.z}));
        }
        snapshot.cars.push_back(f.view);
    }
}

} // namespace tv::front
