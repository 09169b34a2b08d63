/*
 * Lists processes through a Toolhelp snapshot and answers process and path queries on Windows.
 * ForEachEntry walks one snapshot and ends as soon as the visitor returns true, and its result
 * tells whether a visitor did so. The user filter is a session id checked with
 * ProcessIdToSessionId. Program names are matched against the snapshot's exe file name, ignoring
 * case. Per-process folders are not offered here, so ForEachProcessFolder always returns false.
 */
#include "platform/process.h"

#include <vector>

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

// Windows compares file names without regard to letter case.
bool SameFileName(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Calls `visit` for each entry of a snapshot of the process list.
template <typename Visit>
bool ForEachEntry(Visit visit) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  // dwSize must be set before Process32FirstW, or the call fails.
  entry.dwSize = sizeof entry;
  bool stopped = false;
  // The stop flag is tested before each advance, so no entry is visited after the visitor returns
  // true.
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !stopped;
       more = ::Process32NextW(snapshot, &entry))
    stopped = visit(entry);
  ::CloseHandle(snapshot);
  return stopped;
}

bool RunsIn(DWORD pid, std::optional<AccountId> session) {
  DWORD found = 0;
  // With no session filter every process is accepted; a failed lookup, e.g. for a process that has
  // exited, rejects it.
  return !session || (::ProcessIdToSessionId(pid, &found) && found == *session);
}

}  // namespace

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // GetModuleFileNameW returns the full buffer size when the path was cut, so only a shorter
    // result is complete; otherwise the buffer doubles, 260 then 520 and so on.
    if (length < buffer.size()) return win::Narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  // "C:\program.exe" lives in "C:\", which keeps its separator.
  return slash == 2 && path[1] == ':' ? path.substr(0, 3) : path.substr(0, slash);
}

bool ForEachProcess(const std::function<bool(const std::string& pid)>& visit,
                    std::optional<AccountId> user) {
  return ForEachEntry([&](const PROCESSENTRY32W& entry) {
    // Pid 0 is skipped, so it is never passed to visit.
    return entry.th32ProcessID != 0 && RunsIn(entry.th32ProcessID, user) &&
           visit(std::to_string(entry.th32ProcessID));
  });
}

bool ForEachProcessFolder(const std::function<bool(const std::string&, NativeFile)>&,
                          std::optional<AccountId>) {
  return false;
}

bool IsProcessRunning(std::string_view exeName) {
  if (exeName.empty()) return false;
  const std::wstring wanted = win::Wide(exeName);
  return ForEachEntry(
      [&](const PROCESSENTRY32W& entry) { return SameFileName(entry.szExeFile, wanted); });
}

bool IsProcessRunningAs(std::string_view exeName, AccountId user) {
  if (exeName.empty()) return false;
  const std::wstring wanted = win::Wide(exeName);
  return ForEachEntry([&](const PROCESSENTRY32W& entry) {
    // The name is compared first, so the session lookup runs only for entries with a matching
    // name.
    return SameFileName(entry.szExeFile, wanted) && RunsIn(entry.th32ProcessID, user);
  });
}

ProcessId CurrentProcessId() { return ::GetCurrentProcessId(); }

}  // namespace platform
