#include "platform/dynamic_library.h"

#include "platform/process.h"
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
  const HMODULE module = ::LoadLibraryExW(win::Wide(nameOrPath).c_str(), nullptr, flags);
  if (!module) return Fail(nameOrPath, error);
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadFromOwnFolderFirst(const std::string& fileName,
                                                                       std::string* error) {
  std::string ownError;
  if (fileName.find_first_of("\\/:") == std::string::npos) {
    const std::string own = ExecutableDir() + "\\" + fileName;
    if (::GetFileAttributesW(win::Wide(own).c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (auto library = Load(own, &ownError)) return library;
    }
  }
  auto library = Load(fileName, error);
  if (!library && error && !ownError.empty()) *error = ownError + "; " + *error;
  return library;
}

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Resolve(const char* name) const {
  if (!name) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
