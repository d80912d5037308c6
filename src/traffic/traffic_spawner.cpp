// The traffic spawner: the scene's side of the traffic simulation. It hands the simulation the
// scene's lanes, the player car and the frame time, makes and destroys the AI cars' objects it
// asks for, and puts each object where the simulation drives its car.
#include "platform/traffic.h"

#include <algorithm>
#include <string>

#include "platform/app.h"
#include "platform/time.h"

namespace tv {

namespace {

Object& rootOf(Object& o) {
    Object* r = &o;
    while (r->parent()) r = r->parent();
    return *r;
}

constexpr int kLaneRetryFrames = 30;   // lanes may come with objects switched on later

} // namespace

int TrafficSpawner::liveCars() const { return static_cast<int>(sim_.cars().size()); }

void TrafficSpawner::gatherLanes() {
    sources_.clear();
    std::vector<TrafficLane*> found;
    for (Object* root : sceneRoots()) root->getComponentsInChildren<TrafficLane>(found);
    std::vector<traffic::LanePath> lanes;
    int skipped = 0;
    for (TrafficLane* l : found) {
        traffic::LanePath path(l->points, l->closed, l->speedLimitKmh);
        if (path.empty() || path.speed() <= 0.0f) {
            ++skipped;
            continue;
        }
        lanes.push_back(std::move(path));
        sources_.emplace_back(l);
    }
    if (skipped > 0)
        logLine("traffic: " + std::to_string(skipped) + " lane(s) without length or speed limit are not driven");
    sim_.setLanes(std::move(lanes));
}

void TrafficSpawner::destroyAll() {
    for (CarObject& car : objects_)
        if (Object* obj = car.ref.get()) destroy(*obj);
    objects_.clear();
    sim_.clear();
}

// The car's object is made with every component in place before its steps run, so the physics
// world takes its collider as kinematic from the start.
void TrafficSpawner::makeCar(const traffic::SpawnOrder& order) {
    Object* obj = nullptr;
    float halfLength = traffic::kCarHalfLength, halfWidth = traffic::kCarHalfWidth;
    if (carTemplates.empty()) {
        Prefab own{"TrafficCar", [&](Object& root) {
                       traffic::buildAiCar(root, *looks_, order.look);
                       // The body model drawn names the numbers the car drives by.
                       const Renderer* body = root.getComponent<Renderer>();
                       for (const auto& [model, handling] : modelHandling)
                           if (body && body->model == model) root.addComponent<CarModel>().handling = handling;
                   }};
        obj = &instantiate(own, order.position, order.rotation);
    } else {
        const Prefab& look = carTemplates[static_cast<size_t>(order.look)];
        Prefab wrapped{look.name, [&](Object& root) {
                           if (look.build) look.build(root);
                           BoxCollider* c = root.getComponent<BoxCollider>();
                           if (!c) {
                               c = &root.addComponent<BoxCollider>();
                               c->size = {2.0f * traffic::kCarHalfWidth, 1.5f, 2.0f * traffic::kCarHalfLength};
                               c->center = {0, 0.75f, 0};
                           }
                           c->kinematic = true;
                           halfLength = 0.5f * c->size.z;
                           halfWidth = 0.5f * c->size.x;
                       }};
        obj = &instantiate(wrapped, order.position, order.rotation);
    }
    const CarModel* model = obj->getComponent<CarModel>();
    sim_.fit(order.id, halfLength, halfWidth, model ? &model->handling : nullptr);
    obj->setName("TrafficCar" + std::to_string(order.id));
    obj->setTag("Traffic");
    objects_.push_back({order.id, obj, obj});
}

void TrafficSpawner::onEnable() {
    if (!looks_) looks_.emplace();
    gatherLanes();
    sim_.restart();
    framesToRetry_ = 0;
}

void TrafficSpawner::onDisable() { destroyAll(); }

void TrafficSpawner::onUpdate() {
    if (!sim_.hasLanes()) {
        if (--framesToRetry_ > 0) return;
        framesToRetry_ = kLaneRetryFrames;
        gatherLanes();
        if (!sim_.hasLanes()) {
            if (!warnedNoLanes_) logLine("traffic: the scene has no lanes; no traffic");
            warnedNoLanes_ = true;
            return;
        }
    }
    for (const Ref<TrafficLane>& l : sources_)
        if (!l) {   // a lane went away with its object: drive what is left
            destroyAll();
            gatherLanes();
            return;
        }

    // The player car as it stands, its box from its collider.
    Object& player = rootOf(object());
    traffic::PlayerInput in;
    in.position = player.position();
    in.forward = player.forward();
    if (!playerCollider_ || colliderOwner_ != &player) {
        playerCollider_ = player.getComponent<BoxCollider>();
        colliderOwner_ = &player;
    }
    if (const BoxCollider* c = playerCollider_.get(); c && !c->isTrigger) {
        in.halfLength = std::max(0.5f * c->size.z, 0.5f);
        in.halfWidth = std::max(0.5f * c->size.x, 0.5f);
    }
    // Each car as its object stands; a car whose object went away goes.
    for (size_t i = 0; i < objects_.size(); ++i) {
        CarObject& car = objects_[i];
        car.now = car.ref.get();
        if (car.now) sim_.drawnAt(i, car.now->local().position, car.now->local().rotation);
        else sim_.lose(i);
    }

    const traffic::TrafficLimits limits{maxCars, spawnRadius, minSpawnDistance,
                                        static_cast<int>(carTemplates.empty() ? looks_->paints.size() : carTemplates.size())};
    const traffic::TrafficStep& step = sim_.step(in, deltaTime(), limits);

    for (long id : step.removed) {
        auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                                   [](const CarObject& e, long v) { return e.id < v; });
        if (it == objects_.end() || it->id != id) continue;
        if (it->now) destroy(*it->now);
        objects_.erase(it);
    }
    if (step.drove) {
        const std::vector<traffic::AiCar>& cars = sim_.cars();
        for (size_t i = 0; i < objects_.size(); ++i)
            if (Object* o = objects_[i].now) {
                o->local().position = cars[i].drawnPosition;
                o->local().rotation = cars[i].drawnRotation;
            }
    }
    for (const traffic::SpawnOrder& order : step.spawned) makeCar(order);
}

} // namespace tv
