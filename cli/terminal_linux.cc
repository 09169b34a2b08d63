// Echo-free reading from the terminal.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/password_prompt.h"

namespace {

// What the terminal looked like before echo went off; the signal handler
// puts it back.
termios g_savedTerminal{};

// Signals that end the program while it waits for a password. Without this
// the shell would be left with a terminal that shows nothing typed.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndExit(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
  const char newline = '\n';
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, &newline, 1);
  // 128 + signal, as a shell reports a program ended by it (130 for Ctrl-C).
  _exit(128 + signalNumber);
}

class EndingSignalsRestoreTerminal {
 public:
  EndingSignalsRestoreTerminal() {
    struct sigaction action {};
    action.sa_handler = &RestoreTerminalAndExit;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCount; ++i) sigaction(kEndingSignals[i], &action, &previous_[i]);
  }
  ~EndingSignalsRestoreTerminal() {
    for (int i = 0; i < kCount; ++i) sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
  EndingSignalsRestoreTerminal(const EndingSignalsRestoreTerminal&) = delete;
  EndingSignalsRestoreTerminal& operator=(const EndingSignalsRestoreTerminal&) = delete;

 private:
  static constexpr int kCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
  struct sigaction previous_[kCount] {};
};

}  // namespace

bool ReadLineWithoutEcho(const char* prompt, std::ostream& prompts, std::string& out) {
  if (!isatty(STDIN_FILENO)) return false;
  if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return false;
  termios quiet = g_savedTerminal;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  EndingSignalsRestoreTerminal restoreOnSignal;
  // Never read a password that would be shown as it is typed.
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return false;
  prompts << prompt << std::flush;
  bool got = static_cast<bool>(std::getline(std::cin, out));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
  return got;
}
