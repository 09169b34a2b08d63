#include "toolkit/sdl_library.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"

namespace toolkit {

namespace {

// The soname of SDL 2's runtime: present wherever SDL 2 is installed, with or
// without its development files.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

SdlLibrary* g_table = nullptr;
// Never unloaded: SDL's threads and its clean-up at exit may run until the
// very end of the process. Kept here, where the leak checker sees it held.
platform::DynamicLibrary* g_library = nullptr;

SdlLibrary* Load() {
  std::string error;
  platform::DynamicLibrary* library = g_library =
      platform::DynamicLibrary::Load(kSdlLibrary, &error).release();
  if (!library) {
    std::fprintf(stderr, "toolkit: %s cannot be loaded: %s\n", kSdlLibrary, error.c_str());
    return nullptr;
  }
  auto table = std::make_unique<SdlLibrary>();
  bool complete = true;
#define ORLU_SDL_RESOLVE_ENTRY(name)                                                      \
  table->name = library->ResolveAs<decltype(&::SDL_##name)>("SDL_" #name);                \
  if (!table->name) {                                                                     \
    std::fprintf(stderr, "toolkit: %s has no SDL_%s\n", kSdlLibrary, #name);              \
    complete = false;                                                                     \
  }
  ORLU_SDL_ENTRIES(ORLU_SDL_RESOLVE_ENTRY)
#undef ORLU_SDL_RESOLVE_ENTRY
  return complete ? table.release() : nullptr;
}

}  // namespace

const SdlLibrary* LoadSdlLibrary() {
  static SdlLibrary* loaded = [] { return g_table = Load(); }();
  return loaded;
}

const SdlLibrary& Sdl() { return *g_table; }

}  // namespace toolkit
