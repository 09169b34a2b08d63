/*
 * Turns echo off on the terminal of a file descriptor and makes sure it comes back. The
 * constructor saves the original settings in file-level globals, installs a handler for the four
 * ending signals, and only then clears ECHO. The handler restores the saved settings, writes a
 * newline and leaves with 128 plus the signal number, so SIGINT (2) ends with 130. The destructor
 * restores the settings and the previous signal actions. Because the state is global, only one
 * instance can work at a time.
 */
#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// What the terminal looked like before echo went off; the signal handler
// puts it back.
int g_terminalFd = -1;
// Filled by tcgetattr before any handler is installed, so the handler always has settings to
// restore.
termios g_savedTerminal{};

// Signals that end the program while echo is off.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// The actions in place before ours, kept in the same order as kEndingSignals so the destructor can
// reinstall each one.
struct sigaction g_previousActions[kEndingSignalCount] {};

// Calls only tcsetattr, write and _exit, which are all async-signal-safe. TCSAFLUSH also discards
// input that was typed but not yet read.
void RestoreTerminalAndExit(int signalNumber) {
  tcsetattr(g_terminalFd, TCSAFLUSH, &g_savedTerminal);
  const char newline = '\n';
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, &newline, 1);
  _exit(128 + signalNumber);
}

}  // namespace

NativeFile StandardInput() { return STDIN_FILENO; }

TerminalEchoOff::TerminalEchoOff(NativeFile file) {
  const int fd = static_cast<int>(file);
  // A pipe or file is left untouched, and both flags stay false.
  if (!isatty(fd)) return;
  if (tcgetattr(fd, &g_savedTerminal) != 0) return;
  g_terminalFd = fd;
  // Set once settings are saved, so the destructor puts back the signal actions even if turning
  // echo off fails.
  saved_ = true;
  // The handlers go in before echo goes off, so a signal that arrives in between still finds a
  // terminal to restore.
  struct sigaction action {};
  action.sa_handler = &RestoreTerminalAndExit;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kEndingSignalCount; ++i)
    sigaction(kEndingSignals[i], &action, &g_previousActions[i]);
  termios quiet = g_savedTerminal;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  active_ = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
}

TerminalEchoOff::~TerminalEchoOff() {
  if (!saved_) return;
  // The settings are only rewritten if echo was actually turned off.
  if (active_) tcsetattr(g_terminalFd, TCSAFLUSH, &g_savedTerminal);
  for (int i = 0; i < kEndingSignalCount; ++i)
    sigaction(kEndingSignals[i], &g_previousActions[i], nullptr);
}

}  // namespace platform
