#include "platform/dynamic_library.h"

#include <filesystem>

#include "platform/process.h"
#include "platform/utf8_path.h"

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadFromOwnFolderFirst(const std::string& fileName,
                                                                       std::string* error) {
  std::string ownError;
  // A name with a folder (or, on Windows, a drive) is loaded as it is.
  if (fileName.find_first_of("/\\:") == std::string::npos) {
    const std::string own = ExecutableDir() + "/" + fileName;
    std::error_code missing;
    if (std::filesystem::exists(PathFromUtf8(own), missing)) {
      if (auto library = Load(own, &ownError)) return library;
    }
  }
  auto library = Load(fileName, error);
  if (!library && error && !ownError.empty()) *error = ownError + "; " + *error;
  return library;
}

}  // namespace platform
