// A show request is a named event in the session's own namespace, set by the
// second start and waited for by the first; the end of the session or Ctrl-C
// in a console come through the console's control handler.
#include "platform/session_signals.h"

#include "platform/win/windows_api.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/thread.h"
#include "platform/win/wide.h"

namespace platform {
namespace {

std::wstring ShowEventName(const std::wstring& programName) {
  return L"Local\\" + programName + L".show";
}

std::function<void()>& CloseRequest() {
  static auto* onClose = new std::function<void()>();  // handlers may run at exit
  return *onClose;
}

BOOL WINAPI ConsoleHandler(DWORD event) {
  static std::atomic<bool> closing{false};
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The second request ends the process at once, as on the other side.
      if (closing.exchange(true)) std::_Exit(128 + static_cast<int>(event));
      CloseRequest()();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Nothing to hold back: Windows delivers these on threads of its own.
void BlockSessionSignals() {}

bool ListenForSessionSignals(std::function<void()> onShow, std::function<void()> onClose) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring program = std::filesystem::path(path).stem().wstring();
  // Auto-reset: each request shows the window once.
  HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, ShowEventName(program).c_str());
  if (event == nullptr) return false;
  CloseRequest() = std::move(onClose);
  ::SetConsoleCtrlHandler(&ConsoleHandler, TRUE);
  const bool started = StartThread([event, onShow = std::move(onShow)] {
    while (::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) onShow();
  });
  if (!started) ::CloseHandle(event);
  return started;
}

// The holder is the program named as the lock ("ORLUSSD" for ORLUSSD.exe) of
// this session.
bool SendShowRequest(const std::string& lockName) {
  HANDLE event =
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, ShowEventName(win::Wide(lockName)).c_str());
  if (event == nullptr) return false;
  const bool sent = ::SetEvent(event) != FALSE;
  ::CloseHandle(event);
  return sent;
}

}  // namespace platform
