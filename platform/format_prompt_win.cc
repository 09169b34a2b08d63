// The shell offers to format a fresh partition that has no file system in a
// dialog of its own ("#32770" titled "Microsoft Windows"). Only such a dialog
// of the shell's process (explorer.exe) is closed, not one of the same title
// that some other program shows.
#include "platform/format_prompt.h"

#include "platform/win/windows_api.h"

#include <cwctype>
#include <filesystem>
#include <string>

#include "platform/win_types.h"

namespace platform {
namespace {

bool OfTheShell(::HWND window) {
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;
  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  const bool named = ::QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
  ::CloseHandle(process);
  if (!named) return false;
  std::wstring name = std::filesystem::path(path).filename().wstring();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"explorer.exe";
}

BOOL CALLBACK FindPrompt(::HWND window, ::LPARAM found) {
  wchar_t className[16] = {};
  wchar_t title[32] = {};
  if (::GetClassNameW(window, className, 16) == 0 || std::wstring(className) != L"#32770")
    return TRUE;
  ::GetWindowTextW(window, title, 32);
  if (std::wstring(title) != L"Microsoft Windows" || !OfTheShell(window)) return TRUE;
  *reinterpret_cast<::HWND*>(found) = window;
  return FALSE;
}

}  // namespace

bool SystemOffersFormatPrompt() { return true; }

bool CloseFormatPrompt() {
  ::HWND prompt = nullptr;
  ::EnumWindows(&FindPrompt, reinterpret_cast<::LPARAM>(&prompt));
  return prompt != nullptr && ::PostMessageW(prompt, platform::WM_CLOSE, 0, 0) != FALSE;
}

}  // namespace platform
