/*
 * Turns glTF binary files into meshes and placed parts in the game's axes, and gathers the meshes
 * of all files in one id space. readModelFile walks the node tree with subtree, while Reader
 * converts each glTF mesh on first use, so nodes that share a mesh share its vertices.
 * ModelLibrary::entry loads a file on its first request, moves its meshes to the end of the common
 * list, adds their simplified versions and shifts the part ids to match. partsFor then answers
 * from that cache, or with null when the file, the node or an override's material cannot be used.
 */
#include "front/model_library.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/app.h"

namespace tv::front {

namespace {

// glTF's +x is the model's left, the game's +x its right: every matrix is conjugated by the
// mirror, every point and normal mirrored.
Mat4 mirrored(const Mat4& m) {
    Mat4 r = m;
    // The sign changes only where exactly one of row and column is 0. A translation of 2 along x,
    // at (0, 3), becomes -2, while the entry at (0, 0) would be negated twice and so stays.
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            if ((row == 0) != (c == 0)) r.at(row, c) = -m.at(row, c);
    return r;
}

// A node's placement relative to its parent, already mirrored. Mirroring each node's matrix alone
// is enough: the mirror is its own inverse, so it cancels out between two matrices that are
// multiplied.
Mat4 nodeMatrix(const tinygltf::Node& n) {
    Mat4 m;
    if (n.matrix.size() == 16) {
        // The numbers are copied in the file's order, which in glTF is column by column, so this
        // relies on Mat4 storing its columns one after another.
        for (int i = 0; i < 16; ++i) m.m[static_cast<size_t>(i)] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return mirrored(m);
    }
    // Scale has to start at one, or a node that gives no scale would shrink its parts to a point.
    Vec3 t, s{1, 1, 1};
    Quat q;
    if (n.translation.size() == 3)
        t = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]), static_cast<float>(n.translation[2])};
    if (n.scale.size() == 3) s = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])};
    if (n.rotation.size() == 4)
        q = {static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]),
             static_cast<float>(n.rotation[3])};
    return mirrored(trs(t, q, s));
}

// The floats of a float accessor (count * components), or empty when it is not one.
std::vector<float> readFloats(const tinygltf::Model& m, int accessorIndex, int components) {
    std::vector<float> out;
    if (accessorIndex < 0 || accessorIndex >= static_cast<int>(m.accessors.size())) return out;
    const auto& a = m.accessors[static_cast<size_t>(accessorIndex)];
    // Values stored as integers are refused, not converted. For positions the primitive is then
    // skipped; for normals they are worked out from the triangles.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || tinygltf::GetNumComponentsInType(a.type) != components ||
        a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return out;
    const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return out;
    const auto& data = m.buffers[static_cast<size_t>(view.buffer)].data;
    // A stride of 0 means tightly packed values, 12 bytes apart for three floats. Interleaved
    // vertices state a larger one.
    const size_t stride = view.byteStride ? view.byteStride : sizeof(float) * static_cast<size_t>(components);
    const size_t start = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: 10 elements of 12 bytes at
    // stride 32 end 9 * 32 + 12 = 300 bytes after start. The zero test comes first because count -
    // 1 would wrap round.
    if (a.count == 0 || start + stride * (a.count - 1) + sizeof(float) * components > data.size()) return out;
    out.resize(a.count * static_cast<size_t>(components));
    for (size_t i = 0; i < a.count; ++i)
        std::memcpy(&out[i * static_cast<size_t>(components)], &data[start + i * stride], sizeof(float) * components);
    return out;
}

// The corners of the triangles as 32-bit indices. A negative accessor index means the primitive
// has no index list, so its vertices are taken in order: 0, 1, 2 and so on. An empty result alone
// does not tell failure from a mesh without vertices; ok does.
std::vector<std::uint32_t> readIndices(const tinygltf::Model& m, int accessorIndex, size_t vertexCount, bool& ok) {
    std::vector<std::uint32_t> out;
    ok = true;
    if (accessorIndex < 0) {
        for (size_t i = 0; i < vertexCount; ++i) out.push_back(static_cast<std::uint32_t>(i));
        return out;
    }
    ok = false;
    if (accessorIndex >= static_cast<int>(m.accessors.size())) return out;
    const auto& a = m.accessors[static_cast<size_t>(accessorIndex)];
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return out;
    const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return out;
    const auto& data = m.buffers[static_cast<size_t>(view.buffer)].data;
    size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT     ? 4
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE  ? 1
                                                                              : 0;
    if (size == 0) return out;
    const size_t stride = view.byteStride ? view.byteStride : size;
    const size_t start = view.byteOffset + a.byteOffset;
    if (a.count == 0 || start + stride * (a.count - 1) + size > data.size()) return out;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = &data[start + i * stride];
        // Bytes are joined low byte first, as glTF stores them, so neither alignment nor the
        // machine's byte order matters: 0x34, 0x12 gives 0x1234. The top byte is widened before
        // its shift because a signed int could not hold the result.
        std::uint32_t v = size == 4 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                          : size == 2 ? static_cast<std::uint32_t>(p[0] | p[1] << 8)
                                      : p[0];
        // One index past the last vertex drops the whole list, with ok still false. partsOfMesh
        // later uses the indices to address the positions without testing them again.
        if (v >= vertexCount) return {};
        out[i] = v;
    }
    ok = true;
    return out;
}

// The working state for one file. It holds references only, so the glTF model and the LoadedModel
// it fills must outlive it.
struct Reader {
    const tinygltf::Model& gltf;
    LoadedModel& out;
    std::map<int, std::vector<ModelPart>> meshParts;   // glTF mesh -> its parts (mesh space)

    // Converts a mesh at its first request and returns the same list afterwards. The caller must
    // have checked meshIndex. Map elements do not move, so the reference stays valid while other
    // meshes are added, and a mesh without usable primitives is remembered as an empty list.
    const std::vector<ModelPart>& partsOfMesh(int meshIndex) {
        auto found = meshParts.find(meshIndex);
        if (found != meshParts.end()) return found->second;
        std::vector<ModelPart>& parts = meshParts[meshIndex];
        const auto& mesh = gltf.meshes[static_cast<size_t>(meshIndex)];
        for (const auto& prim : mesh.primitives) {
            // A mode of -1 counts as triangles, glTF's default when a file names none. Strips,
            // fans, lines and points are left out.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
            auto pos = prim.attributes.find("POSITION");
            if (pos == prim.attributes.end()) continue;
            std::vector<float> p = readFloats(gltf, pos->second, 3);
            if (p.empty()) continue;
            const size_t n = p.size() / 3;
            auto nor = prim.attributes.find("NORMAL");
            std::vector<float> normals = nor == prim.attributes.end() ? std::vector<float>{} : readFloats(gltf, nor->second, 3);
            bool ok = false;
            std::vector<std::uint32_t> idx = readIndices(gltf, prim.indices, n, ok);
            if (!ok || idx.size() < 3) continue;
            // Drops an incomplete last triangle, 11 indices becoming 9, so that the loops in steps
            // of three can read t + 2.
            idx.resize(idx.size() / 3 * 3);
            // Normals that could not be read, or whose count differs from the positions', are
            // replaced too, since the vertex loop reads both arrays with the same index.
            if (normals.size() != p.size()) {
                // No normals: each vertex takes the sum of its triangles' (area-weighted) normals.
                normals.assign(p.size(), 0.0f);
                for (size_t t = 0; t < idx.size(); t += 3) {
                    Vec3 a{p[idx[t] * 3], p[idx[t] * 3 + 1], p[idx[t] * 3 + 2]};
                    Vec3 b{p[idx[t + 1] * 3], p[idx[t + 1] * 3 + 1], p[idx[t + 1] * 3 + 2]};
                    Vec3 c{p[idx[t + 2] * 3], p[idx[t + 2] * 3 + 1], p[idx[t + 2] * 3 + 2]};
                    // The cross product is as long as twice the triangle's area, which gives the
                    // weighting without a further factor. It is taken in the file's axes and
                    // corner order; the vertex loop then mirrors and normalizes the sum just as it
                    // does normals from the file.
                    Vec3 f = cross(b - a, c - a);
                    for (int k = 0; k < 3; ++k) {
                        normals[idx[t + static_cast<size_t>(k)] * 3] += f.x;
                        normals[idx[t + static_cast<size_t>(k)] * 3 + 1] += f.y;
                        normals[idx[t + static_cast<size_t>(k)] * 3 + 2] += f.z;
                    }
                }
            }
            Mesh m;
            m.vertices.resize(n);
            ModelPart part;
            for (size_t i = 0; i < n; ++i) {
                Vec3 nv = normalized({-normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]});
                Vec3 pv{-p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
                m.vertices[i] = {pv.x, pv.y, pv.z, nv.x, nv.y, nv.z, 0.0f};
                // The box starts at the first vertex. Starting from zero would stretch it to the
                // origin for a mesh that lies away from it.
                if (i == 0) part.boxMin = part.boxMax = pv;
                part.boxMin = {std::min(part.boxMin.x, pv.x), std::min(part.boxMin.y, pv.y), std::min(part.boxMin.z, pv.z)};
                part.boxMax = {std::max(part.boxMax.x, pv.x), std::max(part.boxMax.y, pv.y), std::max(part.boxMax.z, pv.z)};
            }
            for (size_t t = 0; t < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);   // the mirror turns them
            m.indices = std::move(idx);
            // A primitive without a valid material keeps ModelPart's defaults, such as white,
            // metallic 0 and smoothness 0.5.
            if (prim.material >= 0 && prim.material < static_cast<int>(gltf.materials.size())) {
                const auto& mat = gltf.materials[static_cast<size_t>(prim.material)];
                part.material = mat.name;
                const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
                // Alpha counts only in BLEND mode: an opaque material whose file says 0.5 still
                // gets 1, so it is not taken for see-through.
                if (f.size() == 4)
                    part.color = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                                  mat.alphaMode == "BLEND" ? static_cast<float>(f[3]) : 1.0f};
                if (mat.emissiveFactor.size() == 3)
                    part.emission = {static_cast<float>(mat.emissiveFactor[0]), static_cast<float>(mat.emissiveFactor[1]),
                                     static_cast<float>(mat.emissiveFactor[2]), 1.0f};
                part.metallic = static_cast<float>(mat.pbrMetallicRoughness.metallicFactor);
                part.smoothness = 1.0f - static_cast<float>(mat.pbrMetallicRoughness.roughnessFactor);
            }
            // The id is the place the mesh is about to take, so it is read before the push. It is
            // local to the file until ModelLibrary::entry adds its base.
            part.mesh = static_cast<int>(out.meshes.size());
            out.meshes.push_back(std::move(m));
            parts.push_back(part);
        }
        return parts;
    }

};

// The parts of a node and all its children, the node itself at `at`.
void subtree(Reader& r, int index, const Mat4& at, std::vector<ModelPart>& into, int depth) {
    // The depth limit ends the walk when a node turns up among its own descendants. Nodes more
    // than 64 levels down are left out as well.
    if (index < 0 || index >= static_cast<int>(r.gltf.nodes.size()) || depth > 64) return;
    const auto& node = r.gltf.nodes[static_cast<size_t>(index)];
    if (node.mesh >= 0 && node.mesh < static_cast<int>(r.gltf.meshes.size()))
        for (ModelPart p : r.partsOfMesh(node.mesh)) {
            // p is a copy, so the cached part stays in mesh space and a mesh used by two nodes
            // gets two separate placements.
            p.local = at * p.local;
            into.push_back(p);
        }
    for (int child : node.children) {
        if (child < 0 || child >= static_cast<int>(r.gltf.nodes.size())) continue;
        // The child's matrix stands on the right so that it applies first, followed by the
        // placements of the nodes above it.
        subtree(r, child, at * nodeMatrix(r.gltf.nodes[static_cast<size_t>(child)]), into, depth + 1);
    }
}

} // namespace

bool readModelFile(const std::filesystem::path& file, LoadedModel& model, std::string& error) {
    model = {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no such file";
        return false;
    }
    tinygltf::TinyGLTF loader;
    tinygltf::Model gltf;
    std::string err, warn;
    bool ok = false;
    // A throw ends like a false return: ok stays false and the message becomes part of error.
    try {
        ok = loader.LoadBinaryFromFile(&gltf, &err, &warn, file.string());
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        error = "not a readable glTF binary" + (err.empty() ? std::string() : " (" + err.substr(0, err.find('\n')) + ")");
        return false;
    }
    Reader r{gltf, model, {}};
    std::vector<int> roots;
    if (!gltf.scenes.empty()) {
        // A default scene that is unset or out of range gives way to the first one.
        int s = gltf.defaultScene >= 0 && gltf.defaultScene < static_cast<int>(gltf.scenes.size()) ? gltf.defaultScene : 0;
        roots = gltf.scenes[static_cast<size_t>(s)].nodes;
    } else {
        for (int i = 0; i < static_cast<int>(gltf.nodes.size()); ++i) roots.push_back(i);
    }
    for (int root : roots) {
        if (root < 0 || root >= static_cast<int>(gltf.nodes.size())) continue;
        subtree(r, root, nodeMatrix(gltf.nodes[static_cast<size_t>(root)]), model.scene, 0);
    }
    // Every named node on its own, in its own space (its own placement left out).
    for (int i = 0; i < static_cast<int>(gltf.nodes.size()); ++i) {
        const auto& node = gltf.nodes[static_cast<size_t>(i)];
        // When names repeat, the first node keeps the name. A named node without triangles still
        // gets an empty list, which partsFor treats like a missing node.
        if (node.name.empty() || model.nodes.count(node.name)) continue;
        subtree(r, i, Mat4{}, model.nodes[node.name], 0);
    }
    if (model.scene.empty() && model.nodes.empty()) {
        error = "no triangles in it";
        return false;
    }
    return true;
}

ModelLibrary::ModelLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Returns the cached entry, loading it on first use. The entry is stored with ok false before the
// read, so a failed file is neither read nor logged again. References to entries stay valid while
// further files are loaded.
ModelLibrary::Entry& ModelLibrary::entry(const std::string& file) {
    auto found = models_.find(file);
    if (found != models_.end()) return found->second;
    Entry& e = models_[file];
    std::string error;
    // Only plain file names: a name cannot reach outside the models folder.
    const bool plainName = file.find('/') == std::string::npos && file.find('\\') == std::string::npos && file != ".." &&
                           file != ".";
    if (!plainName) error = "not a plain file name";
    else if (readModelFile(folder_ / file, e.model, error)) {
        // Taken before the file's meshes are appended: with 10 meshes already in the library, the
        // file's mesh 2 gets id 12, and the same 10 is added to its parts below.
        const int base = static_cast<int>(meshes_.size());
        for (auto& m : e.model.meshes) meshes_.push_back(std::move(m));
        e.model.meshes.clear();
        // The simplified versions follow the file's meshes in the same id space.
        lods_.resize(meshes_.size());
        // The bound is the size of lods_, which stays fixed here while meshes_ grows, so the
        // simplified versions are not simplified again.
        for (int id = base; id < static_cast<int>(lods_.size()); ++id)
            for (MeshLod& lod : buildLods(meshes_[static_cast<size_t>(id)])) {
                meshes_.push_back(std::move(lod.mesh));
                lods_[static_cast<size_t>(id)].push_back({static_cast<int>(meshes_.size()) - 1, lod.errorShare, lod.shadingShare});
            }
        // Gives the simplified versions empty lists of their own. lods_ must again be as long as
        // meshes_, or the next file's ids would not line up.
        lods_.resize(meshes_.size());
        for (auto& p : e.model.scene) p.mesh += base;
        for (auto& [name, parts] : e.model.nodes)
            for (auto& p : parts) p.mesh += base;
        e.ok = true;
        return e;
    }
    logLine("models: " + file + ": " + error + "; its renderers draw their plain shapes");
    return e;
}

// An empty modelNode stands for the whole scene. The pointer leads into the cached entry, which
// does not change after loading, so it holds for the library's lifetime.
const std::vector<ModelPart>* ModelLibrary::partsFor(const Renderer& renderer) {
    Entry& e = entry(renderer.model);
    if (!e.ok) return nullptr;
    const std::vector<ModelPart>* parts = &e.model.scene;
    if (!renderer.modelNode.empty()) {
        auto node = e.model.nodes.find(renderer.modelNode);
        if (node == e.model.nodes.end() || node->second.empty()) {
            if (reported_.insert(renderer.model + "#" + renderer.modelNode).second)
                logLine("models: " + renderer.model + " has no node \"" + renderer.modelNode +
                        "\" with triangles; its renderers draw their plain shape");
            return nullptr;
        }
        parts = &node->second;
    }
    // A single override that names a material absent from the chosen parts rejects the model for
    // this renderer, even if the other overrides match.
    for (const MaterialOverride& o : renderer.overrides) {
        const bool used = std::any_of(parts->begin(), parts->end(), [&](const ModelPart& p) { return p.material == o.name; });
        if (!used) {
            if (reported_.insert(renderer.model + "#" + renderer.modelNode + "@" + o.name).second)
                logLine("models: " + renderer.model + (renderer.modelNode.empty() ? "" : " node \"" + renderer.modelNode + "\"") +
                        " has no material \"" + o.name + "\"; its renderers draw their plain shape");
            return nullptr;
        }
    }
    return parts;
}

// The versions run from finest to coarsest and the last one within the tolerance wins. With shares
// of 0.01, 0.03 and 0.08 and a tolerance of 0.05, the second is chosen. If none fits, or the id is
// out of range, id comes back unchanged.
int ModelLibrary::meshWithin(int id, float toleratedShare, bool outlineOnly) const {
    int chosen = id;
    if (id >= 0 && id < static_cast<int>(lods_.size()))
        for (const Lod& lod : lods_[static_cast<size_t>(id)])
            if ((outlineOnly ? lod.errorShare : lod.shadingShare) <= toleratedShare) chosen = lod.mesh;
    return chosen;
}

// The slot is the name's index in textureNames(). Names are only ever appended, so a slot once
// given stays valid.
int ModelLibrary::textureSlot(const std::string& fileName) {
    auto found = textureSlots_.find(fileName);
    if (found != textureSlots_.end()) return found->second;
    const int slot = static_cast<int>(textures_.size());
    textures_.push_back(fileName);
    textureSlots_[fileName] = slot;
    return slot;
}

} // namespace tv::front
