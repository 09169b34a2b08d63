#include "platform/single_instance.h"

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

// Kept to one name in the session's namespace whatever the caller passes
// ('\' would name another namespace).
std::string SafeName(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (c == '\\' || c == '/' || c == '\0') ? '_' : c;
  return safe;
}

}  // namespace

std::string SingleInstanceLock::LockFilePath(const std::string& name) {
  return "Local\\" + SafeName(name) + ".lock";
}

std::string SingleInstanceLock::ShowEventName(const std::string& name) {
  return "Local\\" + SafeName(name) + ".show";
}

std::string SingleInstanceLock::LockFileProblem(NativeFile, const std::string&) { return {}; }

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& name,
                                                                   std::string* refusal) {
  if (refusal) refusal->clear();
  // The lock is the named mutex's existence, not its ownership (which
  // belongs to a thread): it lasts while a handle to it is open, and Windows
  // closes a process's handles when the process ends, however it ends.
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::Wide(LockFilePath(name)).c_str());
  if (!mutex) {
    if (refusal)
      *refusal =
          "the lock " + LockFilePath(name) + " cannot be made: " + win::ErrorText(::GetLastError());
    return nullptr;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  const HANDLE show = ::CreateEventW(nullptr, FALSE, FALSE, win::Wide(ShowEventName(name)).c_str());
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(
      reinterpret_cast<NativeFile>(mutex), show ? reinterpret_cast<NativeFile>(show) : kNoFile));
}

SingleInstanceLock::~SingleInstanceLock() {
  if (showEvent_ != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(showEvent_));
  ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
}

}  // namespace platform
