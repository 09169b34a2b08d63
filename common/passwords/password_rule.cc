/*
 * Check tests the length first, then every byte. HintRevealsPassword looks for the password as a
 * case-insensitive run of characters anywhere in the UTF-16 hint.
 */
#include "common/passwords/password_rule.h"

namespace password_rule {
namespace {

// Folds only ASCII A to Z; every other UTF-16 unit is compared unchanged.
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// The length counts bytes, so a multibyte UTF-8 character adds several, and its bytes (0x80 and
// above) fail the character test.
Fault Check(std::string_view password) {
  if (!LengthFits(password.size())) return Fault::kLength;
  for (char c : password) {
    if (!IsAllowedChar(static_cast<unsigned char>(c))) return Fault::kCharacter;
  }
  return Fault::kNone;
}

bool HintRevealsPassword(std::u16string_view hint, std::string_view password) {
  if (password.empty() || hint.size() < password.size()) return false;
  // Slides the password over each start position: the hint u"MyAbcd1" matches "abcd" at start 2.
  for (std::size_t start = 0; start + password.size() <= hint.size(); ++start) {
    std::size_t i = 0;
    while (i < password.size() &&
           FoldCase(hint[start + i]) == FoldCase(static_cast<unsigned char>(password[i]))) {
      ++i;
    }
    if (i == password.size()) return true;
  }
  return false;
}

}  // namespace password_rule
