// Models read from glTF binary files: what a good file gives, and what a missing file, a broken
// file and a file without the expected material names give (one log line, the plain shape).
#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "config/config.h"
#include "engine/engine.h"
#include "front/mesh_lods.h"
#include "front/model_library.h"
#include "front/scene_gather.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "scenes/cars.h"
#include "traffic/ai_car.h"
#include "vehicle/game_cars.h"

using namespace tv;
using namespace tv::front;

namespace {

// A model with one triangle in a node "Part" of material `materialName`, facing glTF's +z,
// lying at glTF x = +1 (the model's left).
void writeModel(const std::filesystem::path& file, const std::string& materialName) {
    tinygltf::Model m;
    const float pos[9] = {1, 0, 0, 2, 0, 0, 1, 1, 0};
    const float nor[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::uint16_t idx[3] = {0, 1, 2};
    tinygltf::Buffer buffer;
    buffer.data.resize(sizeof pos + sizeof nor + 8);
    std::memcpy(buffer.data.data(), pos, sizeof pos);
    std::memcpy(buffer.data.data() + sizeof pos, nor, sizeof nor);
    std::memcpy(buffer.data.data() + sizeof pos + sizeof nor, idx, sizeof idx);
    m.buffers.push_back(buffer);
    auto view = [&](size_t offset, size_t length) {
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = offset;
        v.byteLength = length;
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size() - 1);
    };
    auto accessor = [&](int v, int componentType, int type, double lo = 0, double hi = 2) {
        tinygltf::Accessor a;
        a.bufferView = v;
        a.componentType = componentType;
        a.type = type;
        a.count = 3;
        if (type == TINYGLTF_TYPE_VEC3) a.minValues = {lo, lo, lo}, a.maxValues = {hi, hi, hi};
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size() - 1);
    };
    const int p = accessor(view(0, sizeof pos), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
    const int n = accessor(view(sizeof pos, sizeof nor), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, -1, 1);
    const int i = accessor(view(sizeof pos + sizeof nor, sizeof idx), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                           TINYGLTF_TYPE_SCALAR);
    tinygltf::Material mat;
    mat.name = materialName;
    mat.pbrMetallicRoughness.baseColorFactor = {0.2, 0.4, 0.6, 1.0};
    m.materials.push_back(mat);
    tinygltf::Primitive prim;
    prim.attributes["POSITION"] = p;
    prim.attributes["NORMAL"] = n;
    prim.indices = i;
    prim.material = 0;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.primitives.push_back(prim);
    m.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = "Part";
    node.mesh = 0;
    node.translation = {0, 0, 5};
    m.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    m.asset.version = "2.0";
    tinygltf::TinyGLTF writer;
    ASSERT_TRUE(writer.WriteGltfSceneToFile(&m, file.string(), true, true, false, true));
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("torvaline-model-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        writeModel(folder / "good.glb", "Body");
        std::ofstream(folder / "broken.glb") << "glTF but not really";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The lines logged while f runs.
    template <class F>
    std::vector<std::string> logged(F f) {
        const size_t before = logLines().size();
        f();
        return {logLines().begin() + static_cast<long>(before), logLines().end()};
    }

    std::filesystem::path folder;
    app::GameWorld world;   // the shipped configuration, the scene's engine
    bool configLoaded = tv::testing::loadShippedConfig(world.config);
    Engine engine{[] {
        EngineOptions o;
        o.echoLog = false;
        return o;
    }()};
};

TEST_F(ModelTest, AGoodFileGivesItsPartsInGameAxesWithTheirMaterialNames) {
    LoadedModel model;
    std::string error;
    ASSERT_TRUE(readModelFile(folder / "good.glb", model, error)) << error;
    ASSERT_EQ(model.scene.size(), 1u);
    const ModelPart& part = model.scene[0];
    EXPECT_EQ(part.material, "Body");
    EXPECT_NEAR(part.color.g, 0.4f, 1e-6f);
    // glTF's +x (the model's left) is the game's -x; the node's placement holds in the scene.
    EXPECT_NEAR(part.boxMin.x, -2.0f, 1e-6f);
    EXPECT_NEAR(part.boxMax.x, -1.0f, 1e-6f);
    EXPECT_NEAR(transformPoint(part.local, {}).z, 5.0f, 1e-6f);
    // Drawn on its own, a node leaves its own placement out.
    ASSERT_EQ(model.nodes.count("Part"), 1u);
    EXPECT_NEAR(transformPoint(model.nodes["Part"][0].local, {}).z, 0.0f, 1e-6f);
    // The triangle still turns counter-clockwise round its outward normal.
    const Mesh& mesh = model.meshes[static_cast<size_t>(part.mesh)];
    ASSERT_EQ(mesh.indices.size(), 3u);
    auto at = [&](int k) {
        const MeshVertex& v = mesh.vertices[mesh.indices[static_cast<size_t>(k)]];
        return Vec3{v.px, v.py, v.pz};
    };
    const MeshVertex& v0 = mesh.vertices[0];
    EXPECT_GT(dot(cross(at(1) - at(0), at(2) - at(0)), Vec3{v0.nx, v0.ny, v0.nz}), 0.0f);
}

// Each way a model can fail: one clear line naming the file, no parts, the shape drawn instead.
TEST_F(ModelTest, AModelThatCannotBeDrawnLogsOneLineAndItsRendererDrawsItsShape) {
    struct Case {
        const char* file;
        const char* node;
        const char* material;   // an override name the renderer expects
        const char* says;       // in the log line
    } cases[] = {
        {"missing.glb", "", "", "no such file"},
        {"broken.glb", "", "", "not a readable glTF binary"},
        {"good.glb", "", "Paint", "no material \"Paint\""},
        {"good.glb", "Wheel", "", "no node \"Wheel\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.says);
        ModelLibrary library(folder);
        engine.registerScene("S", [&] {
            Object& car = createObject("Car");
            auto& r = car.addComponent<Renderer>();
            r.shape = Shape::Box;
            r.size = {2, 1, 4};
            r.material = makeMaterial("paint", {1, 0, 0, 1});
            r.model = c.file;
            r.modelNode = c.node;
            if (*c.material) r.overrides.push_back({c.material, r.material});
        });
        engine.loadSceneNow("S");
        SceneSnapshot snapshot;
        auto lines = logged([&] {
            gatherScene(engine.frameView(), snapshot, &library);
            gatherScene(engine.frameView(), snapshot, &library);   // the next frame says nothing more
        });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        ASSERT_EQ(snapshot.instances.size(), 1u);
        EXPECT_EQ(snapshot.instances[0].mesh, -1);
        EXPECT_EQ(snapshot.instances[0].shape, Shape::Box);
        EXPECT_NEAR(length(transformDirection(snapshot.instances[0].model, {0, 0, 1})), 4.0f, 1e-5f);
        EXPECT_EQ(snapshot.instances[0].color, (Color{1, 0, 0, 1}));
    }
}

TEST_F(ModelTest, ARendererWithAGoodModelDrawsItsPartsWithTheOverriddenMaterial) {
    ModelLibrary library(folder);
    auto paint = makeMaterial("paint", {0.9f, 0.1f, 0.1f, 1});
    engine.registerScene("S", [&] {
        Object& car = createObject("Car");
        car.local().position = {10, 0, 0};
        auto& r = car.addComponent<Renderer>();
        r.model = "good.glb";
        r.modelNode = "Part";
        r.overrides.push_back({"Body", paint});
    });
    engine.loadSceneNow("S");
    SceneSnapshot snapshot;
    auto lines = logged([&] { gatherScene(engine.frameView(), snapshot, &library); });
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(snapshot.instances.size(), 1u);
    EXPECT_GE(snapshot.instances[0].mesh, 0);
    EXPECT_EQ(snapshot.instances[0].color, paint->color);
    paint->color = {0, 0, 1, 1};   // a paint change shows on the next frame
    gatherScene(engine.frameView(), snapshot, &library);
    EXPECT_EQ(snapshot.instances[0].color, paint->color);
    EXPECT_NEAR(snapshot.instances[0].centre.x, 10.0f - 1.5f, 1e-4f);
}

// The share of a grid over the box lo..hi (x across, y up) that the triangles cover seen from
// the side (along z), sampled at each cell's centre.
std::vector<bool> sideView(const Mesh& mesh, Vec3 lo, Vec3 hi, int cells) {
    std::vector<bool> covered(static_cast<size_t>(cells * cells), false);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = mesh.vertices[mesh.indices[t + static_cast<size_t>(k)]];
            p[k] = {(v.pz - lo.z) / (hi.z - lo.z) * cells, (v.py - lo.y) / (hi.y - lo.y) * cells, 0};
        }
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::fabs(area) < 1e-9f) continue;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const Vec3 a = p[(k + 1) % 3], b = p[(k + 2) % 3];
                    w[k] = ((b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y)) / area;
                }
                if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) covered[static_cast<size_t>(y * cells + x)] = true;
            }
    }
    return covered;
}

// Far away a car is drawn from simplified meshes: far fewer triangles, the same outline.
TEST_F(ModelTest, ACarBodyFarAwayIsDrawnWithFewerTrianglesAndTheSameOutline) {
    ModelLibrary library(contentFolder() / "models");
    Renderer r;
    r.model = "sedan.glb";
    r.modelNode = "Body";
    const std::vector<ModelPart>* parts = library.partsFor(r);
    ASSERT_NE(parts, nullptr);
    const ModelPart* body = nullptr;
    for (const ModelPart& p : *parts)
        if (p.material == "Body") body = &p;
    ASSERT_NE(body, nullptr);
    const Mesh& full = library.mesh(body->mesh);
    EXPECT_EQ(library.meshWithin(body->mesh, 0.0f), body->mesh);   // near: the mesh as made
    const int far = library.meshWithin(body->mesh, 1.0f);
    ASSERT_NE(far, body->mesh);
    const Mesh& coarse = library.mesh(far);
    EXPECT_LT(coarse.indices.size() * 4, full.indices.size());
    const int cells = 48;
    const auto a = sideView(full, body->boxMin, body->boxMax, cells), b = sideView(coarse, body->boxMin, body->boxMax, cells);
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    ASSERT_GT(either, cells * cells / 4);
    EXPECT_GT(static_cast<double>(both) / either, 0.88);
    // Levels in between for middle distances, each coarser than the one before.
    std::vector<int> chain;
    for (float t = 0.0f; t <= 1.0f; t = t * 1.1f + 0.0001f) {
        const int level = library.meshWithin(body->mesh, t);
        if (chain.empty() || chain.back() != level) chain.push_back(level);
    }
    ASSERT_GE(chain.size(), 3u);
    for (size_t i = 1; i < chain.size(); ++i)
        EXPECT_LT(library.mesh(chain[i]).indices.size(), library.mesh(chain[i - 1]).indices.size());
}

// Where each part drawn from the models lies, in its car's own space (the car's origin is on
// the ground under its middle, +z forward): the bounds of every drawn vertex, by part name.
struct PartBounds {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void add(Vec3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    void add(const PartBounds& b) {
        add(b.lo);
        add(b.hi);
    }
};

std::map<std::string, PartBounds> drawnParts(const SceneSnapshot& snapshot, const ModelLibrary& library, const Object& car) {
    const Quat back = inverse(car.rotation());
    std::map<std::string, PartBounds> parts;
    for (const DrawInstance& d : snapshot.instances) {
        if (d.mesh < 0) continue;
        const auto* r = static_cast<const Renderer*>(d.source);
        std::string name = r->object().name();
        if (r->object().parent() && r->object().parent() != &car) name = r->object().parent()->name() + "/" + name;
        for (const MeshVertex& v : library.mesh(d.mesh).vertices)
            parts[name].add(rotate(back, transformPoint(d.model, {v.px, v.py, v.pz}) - car.position()));
    }
    return parts;
}

// Every car, with each of its spoiler variants, stands on its wheels with the spoiler on its
// tail: inside the body's width and length, on the boot, no higher than a wing reaches; and a
// traffic car stands on its lane, not above it.
TEST_F(ModelTest, EveryCarsPartsAndSpoilersStandOnTheCarAtItsScale) {
    ASSERT_TRUE(configLoaded);
    const auto cars = tv::testing::gameCars();
    ASSERT_FALSE(cars.empty());
    ModelLibrary library(contentFolder() / "models");
    const Vec3 at{12, 0.4f, -7};
    const Quat turned = fromEuler(0, 70, 0);
    for (const auto& game : cars) {
        const int variants = configInt("garage.cars[" + std::to_string(game.index) + "].spoilers");
        for (int v = 0; v < std::max(variants, 1); ++v) {
            SCOPED_TRACE(game.name + " with spoiler " + std::to_string(v));
            Object* car = nullptr;
            engine.registerScene("S", [&] {
                car = &createObject(game.name);
                car->local().position = at;
                car->local().rotation = turned;
                scenes::buildCarModel(*car, game.index, scenes::defaultCarMaterials(game.index));
            });
            engine.loadSceneNow("S");
            if (Object* spoilers = car->findChild("Spoilers"))
                for (int k = 0; k < spoilers->childCount(); ++k) spoilers->child(k).setActive(k == v);
            SceneSnapshot snapshot;
            auto lines = logged([&] { gatherScene(engine.frameView(), snapshot, &library); });
            EXPECT_TRUE(lines.empty()) << lines.front();
            auto parts = drawnParts(snapshot, library, *car);
            ASSERT_TRUE(parts.count("Body"));
            const PartBounds body = parts["Body"];
            PartBounds whole;
            for (const auto& [name, b] : parts) whole.add(b);
            EXPECT_NEAR(whole.lo.y, 0.0f, 0.02f) << "the car does not stand on the ground";
            if (v == 0) continue;
            const std::string prefix = "Spoiler_" + std::to_string(v) + "/";
            PartBounds spoiler;
            int found = 0;
            for (const auto& [name, b] : parts)
                if (name.rfind(prefix, 0) == 0) {
                    spoiler.add(b);
                    ++found;
                }
            ASSERT_EQ(found, 2) << "blade and supports";
            EXPECT_GE(spoiler.lo.x, body.lo.x - 0.02f);
            EXPECT_LE(spoiler.hi.x, body.hi.x + 0.02f);
            EXPECT_GE(spoiler.lo.z, body.lo.z - 0.02f) << "behind the car";
            EXPECT_LE(spoiler.hi.z, body.lo.z + 0.3f * (body.hi.z - body.lo.z)) << "not on the tail";
            EXPECT_LE(spoiler.lo.y, body.hi.y) << "above the car, not on it";
            EXPECT_GE(spoiler.lo.y, body.lo.y + 0.5f * (body.hi.y - body.lo.y)) << "below the boot";
            EXPECT_LE(spoiler.hi.y, body.hi.y + 0.7f) << "too tall";
        }
    }
    // The traffic's own cars, in every look.
    traffic::CarLooks looks;
    for (size_t paint = 0; paint < looks.paints.size(); ++paint) {
        SCOPED_TRACE("traffic car look " + std::to_string(paint));
        Object* car = nullptr;
        engine.registerScene("S", [&] {
            car = &createObject("TrafficCar");
            car->local().position = at;
            car->local().rotation = turned;
            traffic::buildAiCar(*car, looks, static_cast<int>(paint));
        });
        engine.loadSceneNow("S");
        SceneSnapshot snapshot;
        gatherScene(engine.frameView(), snapshot, &library);
        PartBounds whole;
        for (const auto& [name, b] : drawnParts(snapshot, library, *car)) whole.add(b);
        EXPECT_NEAR(whole.lo.y, 0.0f, 0.02f) << "the car does not stand on its lane";
    }
}

// Every body model as drawn near (the player's car, the showroom) and far off (traffic): the
// whole car in full detail has the triangles and the kinds of material a car worth looking at
// needs, each simplified level has clearly fewer triangles than the one above it, and the
// wheels turn about the hubs where the car's layout puts them, under arches that close round
// the tyres.
TEST_F(ModelTest, EveryBodyModelHasItsMaterialsALevelChainAndItsWheelsWhereTheCarPutsThem) {
    const char* models[] = {"hatch", "sedan", "coupe", "pickup", "muscle", "wagon", "suv", "roadster", "super"};
    const auto cars = tv::testing::gameCars();
    ASSERT_FALSE(cars.empty());
    ModelLibrary library(contentFolder() / "models");
    for (const char* model : models) {
        SCOPED_TRACE(model);
        Renderer whole;
        whole.model = std::string(model) + ".glb";
        whole.modelNode = "Car";
        const std::vector<ModelPart>* parts = library.partsFor(whole);
        ASSERT_NE(parts, nullptr);
        // The whole car's triangles as the tolerated deviation grows: full detail first, then
        // each level it passes through coarser than the one before.
        std::vector<size_t> chain;
        std::map<std::string, size_t> byMaterial;
        std::map<std::string, Color> emission;
        for (float t = 0.0f; t <= 1.0f; t = t * 1.1f + 0.0001f) {
            size_t triangles = 0;
            for (const ModelPart& p : *parts) triangles += library.mesh(library.meshWithin(p.mesh, t)).indices.size() / 3;
            if (chain.empty() || chain.back() != triangles) chain.push_back(triangles);
        }
        for (const ModelPart& p : *parts) {
            byMaterial[p.material] += library.mesh(p.mesh).indices.size() / 3;
            emission[p.material] = p.emission;
        }
        EXPECT_GE(chain.front(), 12000u);
        ASSERT_GE(chain.size(), 3u) << "full detail and at least two simplified levels";
        for (size_t i = 1; i < chain.size(); ++i) EXPECT_LT(chain[i], chain[i - 1]);
        EXPECT_LT(chain.back() * 3, chain.front()) << "far off, a car costs a third of its full detail at most";
        // Paint, glass, rubber, rim metal, trim and both kinds of lights, each a real share.
        for (const char* material : {"Body", "Glass", "Rubber", "Rim", "Trim", "Headlights", "Taillights"})
            EXPECT_GE(byMaterial[material], 50u) << material;
        EXPECT_GT(emission["Headlights"].r + emission["Headlights"].g + emission["Headlights"].b, 0.5f);
        EXPECT_GT(emission["Taillights"].r, 0.0f);
        // The lights sit behind clear covers, which let the light through.
        bool seeThroughCover = false;
        for (const ModelPart& p : *parts) seeThroughCover |= p.material == "LightCover" && p.color.a < 0.5f;
        EXPECT_TRUE(seeThroughCover);

        // The first car of the model, built as the game builds it.
        const auto game = std::find_if(cars.begin(), cars.end(), [&](const tv::testing::GameCar& c) {
            return configString("garage.cars[" + std::to_string(c.index) + "].model") == model;
        });
        ASSERT_NE(game, cars.end());
        Object* car = nullptr;
        engine.registerScene("S", [&] {
            car = &createObject(game->name);
            scenes::buildCarModel(*car, game->index, scenes::defaultCarMaterials(game->index));
        });
        engine.loadSceneNow("S");
        SceneSnapshot snapshot;
        gatherScene(engine.frameView(), snapshot, &library);
        auto drawn = drawnParts(snapshot, library, *car);
        std::vector<Vec3> body;   // every point of the body's meshes, in the car's space
        for (const DrawInstance& d : snapshot.instances) {
            const auto* r = static_cast<const Renderer*>(d.source);
            if (d.mesh < 0 || r->object().name() != "Body") continue;
            for (const MeshVertex& v : library.mesh(d.mesh).vertices) body.push_back(transformPoint(d.model, {v.px, v.py, v.pz}));
        }
        ASSERT_FALSE(body.empty());
        for (const char* wheel : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"}) {
            SCOPED_TRACE(wheel);
            const Object* w = car->findChild(wheel);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(drawn.count(wheel));
            const PartBounds b = drawn[wheel];
            const Vec3 hub = w->local().position, centre = (b.lo + b.hi) * 0.5f;
            const float radius = w->getComponent<Renderer>()->size.y * 0.5f;
            EXPECT_NEAR(centre.x, hub.x, 0.02f);
            EXPECT_NEAR(centre.y, hub.y, 0.01f);
            EXPECT_NEAR(centre.z, hub.z, 0.01f);
            EXPECT_NEAR((b.hi.y - b.lo.y) * 0.5f, radius, 0.01f);
            // The body right above the tyre: the arch, close over its tread.
            float arch = 1e9f;
            for (const Vec3& p : body)
                if (std::fabs(p.z - hub.z) < 0.04f && std::fabs(p.x - hub.x) < 0.1f && p.y > hub.y) arch = std::min(arch, p.y);
            EXPECT_GT(arch, hub.y + radius + 0.01f);
            EXPECT_LT(arch, hub.y + radius + 0.1f);
        }
    }
}

// A small mesh keeps its triangles; a finely cut flat square simplifies to a few triangles
// that still cover the square and nothing more.
TEST(MeshLods, OnlyMeshesWithTrianglesToSpareGetSimplified) {
    EXPECT_TRUE(buildLods(buildMesh(Shape::Box)).empty());
    Mesh grid;
    const int n = 32;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            grid.vertices.push_back({static_cast<float>(x) / n, 0, static_cast<float>(z) / n, 0, 1, 0, 0});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>(z * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
            grid.indices.insert(grid.indices.end(), {a, c, b, b, c, d});
        }
    const auto lods = buildLods(grid);
    ASSERT_FALSE(lods.empty());
    const Mesh& coarse = lods.back().mesh;
    EXPECT_LE(coarse.indices.size(), grid.indices.size() / 20);
    EXPECT_LT(lods.back().errorShare, 1e-3f);
    float area = 0;
    for (size_t t = 0; t + 2 < coarse.indices.size(); t += 3) {
        auto at = [&](size_t k) {
            const MeshVertex& v = coarse.vertices[coarse.indices[t + k]];
            return Vec3{v.px, v.py, v.pz};
        };
        const Vec3 up = cross(at(1) - at(0), at(2) - at(0));   // each keeps the grid's turn
        EXPECT_GT(up.y, 0.0f);
        area += 0.5f * length(up);
    }
    EXPECT_NEAR(area, 1.0f, 1e-4f);
    for (const MeshVertex& v : coarse.vertices) EXPECT_EQ(v.py, 0.0f);
}

} // namespace
