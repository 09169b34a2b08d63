#include "client/security/password_edits.h"

#include <utility>

#include "platform/secure_zero.h"
#include "platform/text.h"

namespace security {
namespace {

// The text a control holds is a protected member of the control; this reaches
// it so that it can be overwritten where it lies rather than merely replaced.
struct ControlText : ui::CControlUI {
  static ui::CDuiString& Of(ui::CControlUI& control) { return control.*(&ControlText::text_); }
};

void Wipe(const ui::CDuiString& text) {
  platform::SecureZero(const_cast<std::u16string&>(text.str()));
}

}  // namespace

void ApplyPasswordRule(ui::CEditUI& edit, ui::CControlUI* button) {
  edit.SetMaxChar(kPasswordMaxChars);
  ui::CDuiString text = edit.GetText();
  if (text.IsEmpty()) {
    Wipe(text);
    return;
  }
  std::u16string kept;
  kept.reserve(static_cast<std::size_t>(kPasswordMaxChars) + 1);
  bool removed = false;
  for (char16_t c : text.view()) {
    if (password_rule::IsAllowedChar(c)) {
      kept.push_back(c);
    } else {
      removed = true;
    }
  }
  if (removed) {
    // SetText puts the caret at the end.
    WipeEdit(&edit);
    edit.SetText(ui::CDuiString(kept));
  }
  if (button) button->SetEnabled(password_rule::LengthFits(kept.size()));
  platform::SecureZero(kept);
  Wipe(text);
}

Secret::Secret(std::string_view text) {
  // Room first, so the copy is never moved to a larger buffer and left behind.
  text_.reserve(text.size() + 1);
  text_.assign(text);
}

Secret::~Secret() { platform::SecureZero(text_); }

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) {
  platform::SecureZero(other.text_);
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    platform::SecureZero(text_);
    text_ = std::move(other.text_);
    platform::SecureZero(other.text_);
  }
  return *this;
}

Secret ReadSecret(ui::CEditUI* edit) {
  if (!edit) return Secret();
  ui::CDuiString text = edit->GetText();
  std::string narrow = platform::WideToAnsi(text.view());
  Secret secret(narrow);
  platform::SecureZero(narrow);
  Wipe(text);
  return secret;
}

std::u16string ReadText(ui::CEditUI* edit) { return edit ? edit->GetText().str() : u""; }

void WipeEdit(ui::CEditUI* edit) {
  if (!edit) return;
  Wipe(ControlText::Of(*edit));
  edit->SetText(u"");
}

}  // namespace security
