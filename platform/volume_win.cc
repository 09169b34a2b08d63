// Volumes are the system's own drive letters here: the letter map of the
// Linux side has no part in them.
#include "platform/volume.h"

#include "platform/win/windows_api.h"

#include <cctype>

#include "platform/win/wide.h"

namespace platform {
namespace {

// "E:\" for a path that begins with a letter and a colon; empty otherwise.
std::wstring RootOf(const char* path) {
  if (path == nullptr || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
    return {};
  const wchar_t letter = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(path[0])));
  return std::wstring{letter, L':', L'\\'};
}

}  // namespace

std::optional<std::string> VolumeFolderForLetter(char letter) {
  const char path[] = {letter, ':', '\0'};
  const std::wstring root = RootOf(path);
  if (root.empty() || ::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return std::nullopt;
  return win::Narrow(root);
}

bool GetDiskFreeSpaceExA(const char* path, std::uint64_t* freeBytesAvailableToCaller,
                         std::uint64_t* totalNumberOfBytes, std::uint64_t* totalNumberOfFreeBytes) {
  if (RootOf(path).empty()) return false;
  ULARGE_INTEGER available{}, total{}, free{};
  if (!::GetDiskFreeSpaceExW(win::Wide(path).c_str(), &available, &total, &free)) return false;
  if (freeBytesAvailableToCaller) *freeBytesAvailableToCaller = available.QuadPart;
  if (totalNumberOfBytes) *totalNumberOfBytes = total.QuadPart;
  if (totalNumberOfFreeBytes) *totalNumberOfFreeBytes = free.QuadPart;
  return true;
}

UINT GetDriveTypeA(const char* root) {
  const std::wstring letterRoot = RootOf(root);
  // Only a drive's root is asked about, as on the other side.
  const std::string rest = root && letterRoot.size() ? std::string(root + 2) : std::string("x");
  if (letterRoot.empty() || !(rest.empty() || rest == "\\" || rest == "/"))
    return DRIVE_NO_ROOT_DIR;
  switch (::GetDriveTypeW(letterRoot.c_str())) {
    case 2:  // removable
      return DRIVE_REMOVABLE;
    case 3:  // fixed
      return DRIVE_FIXED;
    case 5:  // optical
      return DRIVE_CDROM;
    case 1:  // no such root
      return DRIVE_NO_ROOT_DIR;
    default:
      // Network and RAM drives, and any the system cannot say: none is a
      // drive of ours, and the callers know only these kinds.
      return DRIVE_UNKNOWN;
  }
}

}  // namespace platform
