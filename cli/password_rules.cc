/*
 * Turns the drive's password rule and the hint limits into messages for the tool: each check
 * returns no value when the input passes, and otherwise the sentence to print.
 */
#include "cli/password_rules.h"

#include "common/passwords/password_rule.h"
#include "platform/text.h"

std::optional<std::string> CheckPassword(const std::string& password) {
  switch (password_rule::Check(password)) {
    case password_rule::Fault::kNone:
      return std::nullopt;
    case password_rule::Fault::kLength:
      return "A password has 4 to 16 characters.";
    case password_rule::Fault::kCharacter:
      break;
  }
  return "A password may only hold printable ASCII characters without spaces "
         "(letters, digits and symbols such as ! # $ %).";
}

std::optional<std::string> CheckHintLength(const std::string& hint) {
  // Length counts UTF-16 units, not bytes: a hint of 16 kanji is 48 bytes in UTF-8 but 16 units,
  // so it passes.
  if (platform::Utf8ToUtf16(hint).size() > kMaxHintUnits) {
    return "A password hint has at most 16 characters.";
  }
  return std::nullopt;
}

std::optional<std::string> CheckHint(const std::string& hint, const std::string& password) {
  if (auto error = CheckHintLength(hint)) return error;
  if (password_rule::HintRevealsPassword(platform::Utf8ToUtf16(hint), password)) {
    return "The hint must not contain the password, in any letter case: anyone can read "
           "the hint without unlocking the drive.";
  }
  return std::nullopt;
}
