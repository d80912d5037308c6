// The stb implementations the game and tinygltf use, compiled for WebAssembly (Debian ships
// them compiled in libstb, which has no browser build).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_image_resize.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
