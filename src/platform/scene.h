// Scenes: building, loading by name, finding, instantiating and destroying objects.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace tv {

/// Builds the objects of one scene (the editor's content, as code).
using SceneBuilder = std::function<void()>;

/// A car template or any other reusable object tree: instantiate() builds a fresh copy.
struct Prefab {
    std::string name;                               ///< the template's name
    std::function<void(Object& root)> build;        ///< fills the new root (components, children)
};

void registerScene(std::string name, SceneBuilder build); ///< makes a scene loadable by name
void loadScene(std::string_view name);            ///< replaces the current scene at the end of this frame
const std::string& loadedSceneName();             ///< name of the scene now loaded

/// Creates an object in the current scene (under parent when given), active by default.
Object& createObject(std::string name, Object* parent = nullptr);
/// Builds a copy of the template named "<name>(Clone)" at a world position and rotation;
/// its Create and Enable steps run before this returns.
Object& instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Object* parent = nullptr);
void destroy(Object& object);                     ///< removes the object and its children at the end of the frame

Object* findWithTag(std::string_view tag);        ///< first shown object with the tag
std::vector<Object*> findAllWithTag(std::string_view tag); ///< every shown object with the tag
Object* findByName(std::string_view name);        ///< first shown object with the name

/// First component of kind T on a shown object of the scene, or nullptr.
template <class T> T* findFirstComponent();

// -- implementation of the template above --
std::vector<Object*> sceneRoots();                ///< the root objects of the scene (survivors included)
template <class T> T* findFirstComponent() {
    for (Object* root : sceneRoots())
        if (T* t = root->getComponentInChildren<T>()) return t;
    return nullptr;
}

} // namespace tv
