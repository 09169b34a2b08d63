// The drive password rule, and what a hint may not hold. Every path that sets
// or changes a password (the window's buttons and keys, the command-line
// tool) checks the new password here before the drive is asked: the unlock
// page and the tool take nothing else, so a password outside the rule would
// leave the drive locked for good.
#pragma once

#include <cstddef>
#include <string_view>

namespace password_rule {

inline constexpr std::size_t kMinChars = 4;
inline constexpr std::size_t kMaxChars = 16;

// Printable ASCII without the space.
constexpr bool IsAllowedChar(char32_t c) { return c >= 0x21 && c <= 0x7E; }
constexpr bool LengthFits(std::size_t chars) { return chars >= kMinChars && chars <= kMaxChars; }

enum class Fault { kNone, kLength, kCharacter };

// A password as the drive gets it: narrow text, one byte per character.
Fault Check(std::string_view password);

// True when the hint gives the password away: it holds the password, in any
// letter case. Anyone holding the drive can read the hint without unlocking
// it. `hint` is in UTF-16, as both the window and the drive keep it.
bool HintRevealsPassword(std::u16string_view hint, std::string_view password);

}  // namespace password_rule
