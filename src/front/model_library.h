// Models (glTF 2.0 binary files under content/models/) read into meshes of the renderer's
// vertex form, and the names of the textures the materials use. Files are read once, on
// first use; a model that cannot be used logs one line and its renderers draw their shape.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "front/gl_math.h"
#include "front/mesh_lods.h"
#include "front/meshes.h"
#include "platform/render.h"

namespace tv::front {

/// One drawable piece of a model: a mesh of one material, placed in its node's space.
struct ModelPart {
    int mesh = -1;                 ///< ModelLibrary::mesh() id
    Mat4 local;                    ///< mesh to node space (game axes: x right, y up, z forward)
    std::string material;          ///< material name in the file
    Color color{1, 1, 1, 1};       ///< base colour (alpha below 1: see-through)
    Color emission{0, 0, 0, 1};
    float metallic = 0.0f, smoothness = 0.5f;
    Vec3 boxMin, boxMax;           ///< mesh bounds, mesh space
};

/// A model file as read: its meshes and, per node name, the parts under that node.
struct LoadedModel {
    std::vector<Mesh> meshes;                              ///< indexed by ModelPart::mesh (file-local)
    std::map<std::string, std::vector<ModelPart>> nodes;   ///< node name -> parts in the node's own space
    std::vector<ModelPart> scene;                          ///< every part of the default scene, model space
};

/// Reads a .glb file; false with a sentence in error (missing, unreadable, no triangles).
/// Positions and normals turn from glTF's right-handed axes (+x is the model's left) into the
/// game's (+x right) and triangles keep their outward turn.
bool readModelFile(const std::filesystem::path& file, LoadedModel& model, std::string& error);

/// Every model the scenes use, read once, and the meshes of all of them in one id space.
class ModelLibrary {
public:
    explicit ModelLibrary(std::filesystem::path folder);   ///< the content/models/ folder
    /// The parts a renderer draws, or nullptr when its model cannot be drawn (logged once per
    /// file, node or missing material name; the renderer then draws its shape).
    const std::vector<ModelPart>* partsFor(const Renderer& renderer);
    const Mesh& mesh(int id) const { return meshes_[static_cast<size_t>(id)]; }
    int meshCount() const { return static_cast<int>(meshes_.size()); }
    /// The mesh to draw for mesh id where a deviation of toleratedShare of its bounding radius
    /// does not show: id itself or the coarsest of its simplified versions that stays within it
    /// (outlineOnly: in its outline, as for a shadow; else in its light too).
    int meshWithin(int id, float toleratedShare, bool outlineOnly = false) const;
    /// A small number for a texture file name (the renderer keeps the loaded texture by it).
    int textureSlot(const std::string& fileName);
    const std::vector<std::string>& textureNames() const { return textures_; }

private:
    struct Entry {
        bool ok = false;
        LoadedModel model;
    };
    Entry& entry(const std::string& file);

    std::filesystem::path folder_;
    std::map<std::string, Entry> models_;
    std::vector<Mesh> meshes_;
    struct Lod {
        int mesh = -1;
        float errorShare = 0.0f, shadingShare = 0.0f;
    };
    std::vector<std::vector<Lod>> lods_;   // by mesh id: its simplified versions, finest first
    std::set<std::string> reported_;
    std::map<std::string, int> textureSlots_;
    std::vector<std::string> textures_;
};

} // namespace tv::front
