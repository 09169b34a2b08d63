// Echo-free reading from the terminal.
#include <iostream>

#include "cli/password_prompt.h"
#include "platform/terminal.h"

bool ReadLineWithoutEcho(const char* prompt, std::ostream& prompts, std::string& out) {
  // Never read a password that would be shown as it is typed. While echo is
  // off, a signal that ends the program puts the terminal back first.
  platform::TerminalEchoOff quiet(platform::kStandardInput);
  if (!quiet.active()) return false;
  prompts << prompt << std::flush;
  return static_cast<bool>(std::getline(std::cin, out));
}
