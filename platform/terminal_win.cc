#include "platform/terminal.h"

#include <atomic>

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// The console as it was before echo went off; the control handler puts it
// back.
std::atomic<HANDLE> g_console{nullptr};
DWORD g_savedMode = 0;

// Runs on a thread of Windows' own for Ctrl-C, Ctrl-Break and closing the
// console: the program ends as one that SIGINT ended would.
BOOL WINAPI RestoreConsoleAndExit(DWORD) {
  if (const HANDLE console = g_console.load()) ::SetConsoleMode(console, g_savedMode);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  ::ExitProcess(128 + 2);
}

}  // namespace

NativeFile StandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  return input && input != INVALID_HANDLE_VALUE ? reinterpret_cast<NativeFile>(input) : kNoFile;
}

TerminalEchoOff::TerminalEchoOff(NativeFile file) {
  const HANDLE console = reinterpret_cast<HANDLE>(file);
  // Only a console has a mode: a pipe or a file is no terminal.
  if (file == kNoFile || !::GetConsoleMode(console, &g_savedMode)) return;
  g_console.store(console);
  saved_ = true;
  ::SetConsoleCtrlHandler(&RestoreConsoleAndExit, TRUE);
  active_ = ::SetConsoleMode(console, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

TerminalEchoOff::~TerminalEchoOff() {
  if (!saved_) return;
  if (active_) ::SetConsoleMode(g_console.load(), g_savedMode);
  ::SetConsoleCtrlHandler(&RestoreConsoleAndExit, FALSE);
  g_console.store(nullptr);
}

}  // namespace platform
