#include "platform/dynamic_library.h"

#include <algorithm>

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

std::unique_ptr<DynamicLibrary> Fail(const std::string& nameOrPath, std::string* error) {
  if (error) *error = "cannot load " + nameOrPath + ": " + win::ErrorText(::GetLastError());
  return nullptr;
}

}  // namespace

// A path is loaded with the folder it names searched for its own libraries;
// a bare name only from the system's folder, never from the current folder
// or PATH, where anyone could plant a library of that name.
std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& nameOrPath,
                                                     std::string* error) {
  const bool isPath = nameOrPath.find_first_of("\\/:") != std::string::npos;
  const DWORD flags = isPath ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                             : LOAD_LIBRARY_SEARCH_SYSTEM32;
  // The loader takes a path with backslashes only.
  std::wstring wide = win::Wide(nameOrPath);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  const HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, flags);
  if (!module) return Fail(nameOrPath, error);
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Resolve(const char* name) const {
  if (!name) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
