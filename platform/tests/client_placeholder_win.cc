// Stands where the client would be started: notes, beside itself, that it
// started and the value of ORLU_PLACEHOLDER_MARK it was given.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win/windows_api.h"

int main() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const char* mark = std::getenv("ORLU_PLACEHOLDER_MARK");
  std::ofstream(std::filesystem::path(path).parent_path() / "client_placeholder.log",
                std::ios::app)
      << "started " << (mark ? mark : "") << "\n";
  return 0;
}
