// What every password edit of the window shares: the edit rule (length,
// characters, the button it enables), reading a password out of an edit into
// a copy that is wiped when it goes, and wiping an edit's own text.
#pragma once

#include <string>
#include <string_view>

#include "common/passwords/password_rule.h"
#include "toolkit/ui.h"

namespace security {

inline constexpr int kPasswordMaxChars = static_cast<int>(password_rule::kMaxChars);
inline constexpr int kHintMaxChars = 16;

// The edit rule for one edit: at most 16 characters; a non-empty text loses
// every character outside 0x21..0x7E (caret to the end) and `button`, when
// there is one, is enabled exactly for 4 to 16 characters. An empty edit
// leaves its button as it is.
void ApplyPasswordRule(ui::CEditUI& edit, ui::CControlUI* button);

// A password as narrow text; the characters are wiped when it goes.
class Secret {
 public:
  Secret() = default;
  // Copies `text`; the caller wipes its own copy.
  explicit Secret(std::string_view text);
  ~Secret();
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

// The edit's text as narrow text (empty for a missing edit). The wide copy
// made on the way is wiped.
Secret ReadSecret(ui::CEditUI* edit);
// The edit's text as wide text, for texts that are not secret (the hint).
std::u16string ReadText(ui::CEditUI* edit);
// Overwrites the text the edit holds and empties it. Nothing for null.
void WipeEdit(ui::CEditUI* edit);

}  // namespace security
