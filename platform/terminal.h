// A terminal that does not show what is typed, for reading a password.
#pragma once

#include "platform/os_types.h"

namespace platform {

// This process's standard input.
NativeFile StandardInput();

// Turns echo off on the terminal (on Windows the console) of `fd` for as long
// as it lives, and back on when it ends. Meanwhile Ctrl-C, SIGTERM, SIGHUP and
// SIGQUIT (on Windows: Ctrl-C, Ctrl-Break and closing the console) put the
// terminal back, write a newline to the standard error and end the program
// with 128 + the signal's number (on Windows 128 + SIGINT's 2), as a shell
// reports a program that a signal ended: the shell is never left with a
// terminal that shows nothing typed. One at a time per process.
class TerminalEchoOff {
 public:
  TerminalEchoOff() : TerminalEchoOff(StandardInput()) {}
  explicit TerminalEchoOff(NativeFile fd);
  ~TerminalEchoOff();
  TerminalEchoOff(const TerminalEchoOff&) = delete;
  TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

  // False when `fd` is no terminal or echo could not be turned off.
  bool active() const { return active_; }

 private:
  bool active_ = false;
  bool saved_ = false;
};

}  // namespace platform
