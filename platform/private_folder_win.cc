/*
 * Makes and opens a folder on Windows. The path is split at its last separator, and the holding
 * folder is made if it is missing, then the folder itself. The folder is then opened without
 * following a reparse point and checked to be a real folder. The open handle is returned as a
 * NativeFile; any failure gives kNoFile with the reason in problem.
 */
#include "platform/private_folder.h"

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

bool MakeFolder(const std::wstring& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

NativeFile OpenPrivateFolder(const std::string& path, std::string* problem) {
  std::string unused;
  std::string& why = problem ? *problem : unused;
  std::wstring folder = win::Wide(path);
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const std::size_t slash = folder.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  // A bare drive such as C: ends in a colon and names no folder.
  if (name.empty() || name == L"." || name == L".." || name.back() == L':') {
    why = path + " names no folder";
    return kNoFile;
  }
  // Access denied while making the holder is let through, and making the folder itself then
  // decides.
  if (slash != std::wstring::npos && slash > 0 && !MakeFolder(folder.substr(0, slash)) &&
      ::GetLastError() != ERROR_ACCESS_DENIED) {
    why = win::Narrow(folder.substr(0, slash)) +
          " cannot be made: " + win::ErrorText(::GetLastError());
    return kNoFile;
  }
  if (!MakeFolder(folder)) {
    why = path + " cannot be made: " + win::ErrorText(::GetLastError());
    return kNoFile;
  }
  // The folder itself, never what a reparse point (a link or a junction)
  // there leads to.
  const HANDLE opened = ::CreateFileW(
      folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    why = path + " cannot be opened: " + win::ErrorText(::GetLastError());
    return kNoFile;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(opened, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(opened);
    why = path + " is a link or not a folder";
    return kNoFile;
  }
  // Cleared on success, so an empty problem means the folder was opened.
  why.clear();
  return reinterpret_cast<NativeFile>(opened);
}

}  // namespace platform
