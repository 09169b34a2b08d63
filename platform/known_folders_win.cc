/*
 * Asks the Windows shell for the user's known folders and the temporary path, strips trailing
 * separators, and makes uniquely named temporary folders by retrying random names.
 */
#include "platform/known_folders.h"

#include <random>

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"
//
#include <knownfolders.h>
#include <shlobj.h>

namespace platform {
namespace {

// Stops at three characters, so a drive root such as "C:\" keeps its separator.
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string found;
  // DONT_VERIFY returns the path even when the folder does not exist. CoTaskMemFree accepts null,
  // so path is freed on every route.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
    found = win::Narrow(path);
  ::CoTaskMemFree(path);
  return WithoutTrailingSeparator(found);
}

}  // namespace

std::string HomeFolder() { return KnownFolder(FOLDERID_Profile); }
std::string ConfigFolder() { return KnownFolder(FOLDERID_RoamingAppData); }
std::string CacheFolder() { return KnownFolder(FOLDERID_LocalAppData); }
std::string DownloadsFolder() { return KnownFolder(FOLDERID_Downloads); }

std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  // A result above the buffer size is the size that would be needed, so such a path is treated as
  // none.
  if (length == 0 || length > MAX_PATH + 1) return {};
  return WithoutTrailingSeparator(win::Narrow(std::wstring_view(buffer, length)));
}

std::string MakeTemporaryFolder(const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::random_device source;
  const std::string base = TemporaryFolder();
  if (base.empty()) return {};
  // Random names are retried up to 100 times, but only while the failure is a name that already
  // exists.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base + "\\" + prefix;
    // Each of the six characters is one of 36 letters and digits.
    for (int i = 0; i < 6; ++i) path += kLetters[source() % (sizeof kLetters - 1)];
    if (::CreateDirectoryW(win::Wide(path).c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

}  // namespace platform
