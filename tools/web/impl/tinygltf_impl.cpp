// tinygltf's implementation compiled for WebAssembly (Debian ships it as libtinygltf); stb's
// comes from stb_impl.cpp.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
