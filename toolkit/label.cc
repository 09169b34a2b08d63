/*
 * Implements the Label and Text controls' setters, attribute table and text painting. The table
 * maps layout names onto setters: "align" and "valign" both go through SetTextStyle, and
 * "wordbreak" is the same as "multiline". Each visual setter invalidates the control so the next
 * paint uses the new value. CTextUI strips inline {tag} markup from its text into display_, which
 * painting and ShownText reach through the DisplayText override, and collects link targets that a
 * button release reports as a "link" notification.
 */
#include "toolkit/label.h"

#include "toolkit/accessibility.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"

namespace ui {

const PropertyTable& CLabelUI::Properties() const { return LabelProperties(); }

const PropertyTable& CLabelUI::LabelProperties() {
  using C = CLabelUI;
  // A function-local static, so it is built once on first use and shared by every label; the
  // control's table is passed as its first argument.
  static const PropertyTable table(
      &CControlUI::ControlProperties(),
      {
          {"font", Bind(&C::SetFont, attr::Int)},
          {"textcolor", Bind(&C::SetTextColor, attr::Color)},
          {"disabledtextcolor", Bind(&C::SetDisabledTextColor, attr::Color)},
          {"textpadding", Bind(&C::SetTextPadding, attr::Rect)},
          {"align", [](CControlUI& c, std::string_view v) { static_cast<C&>(c).SetTextStyle(v); }},
          {"valign", [](CControlUI& c, std::string_view v) { static_cast<C&>(c).SetTextStyle(v); }},
          {"multiline", Bind(&C::SetMultiLine, attr::Bool)},
          {"wordbreak", Bind(&C::SetMultiLine, attr::Bool)},
          {"endellipsis", Bind(&C::SetEndEllipsis, attr::Bool)},
          {"showhtml", Bind(&C::SetShowHtml, attr::Bool)},
          {"live", [](CControlUI& c, std::string_view v) { static_cast<C&>(c).SetLive(v); }},
          {"autocalcwidth", Ignored()},
          {"autocalcheight", Ignored()},
      });
  return table;
}

void CLabelUI::SetLive(std::string_view mode) {
  // Any value other than "assertive" or "polite", the empty string included, turns announcements
  // off.
  live_ = mode == "assertive" ? LiveMode::kAssertive
          : mode == "polite"  ? LiveMode::kPolite
                              : LiveMode::kOff;
}

void CLabelUI::SetFont(int index) {
  font_ = index;
  Invalidate();
}
void CLabelUI::SetTextColor(DWORD color) {
  textColor_ = color;
  Invalidate();
}
void CLabelUI::SetDisabledTextColor(DWORD color) {
  disabledTextColor_ = color;
  Invalidate();
}
void CLabelUI::SetTextPadding(RECT padding) {
  textPadding_ = padding;
  Invalidate();
}
void CLabelUI::SetAlign(TextAlign align) {
  align_ = align;
  Invalidate();
}
void CLabelUI::SetVAlign(TextVAlign align) {
  valign_ = align;
  Invalidate();
}
void CLabelUI::SetMultiLine(bool on) {
  multiLine_ = on;
  Invalidate();
}
void CLabelUI::SetEndEllipsis(bool on) {
  endEllipsis_ = on;
  Invalidate();
}

// Splits on comma, bar or space and skips unknown or empty tokens, so "center,vcenter" sets both
// axes while "center" alone leaves the vertical alignment as it was.
void CLabelUI::SetTextStyle(std::string_view styles) {
  std::size_t start = 0;
  // The <= lets the last token, which ends at the string's end, be handled: for "left", end is 4,
  // the token is "left", start becomes 5 and the loop stops.
  while (start <= styles.size()) {
    std::size_t end = styles.find_first_of(",| ", start);
    if (end == std::string_view::npos) end = styles.size();
    std::string_view s = styles.substr(start, end - start);
    if (s == "left")
      align_ = TextAlign::kLeft;
    else if (s == "center")
      align_ = TextAlign::kCenter;
    else if (s == "right")
      align_ = TextAlign::kRight;
    else if (s == "top")
      valign_ = TextVAlign::kTop;
    else if (s == "vcenter")
      valign_ = TextVAlign::kCenter;
    else if (s == "bottom")
      valign_ = TextVAlign::kBottom;
    start = end + 1;
  }
  Invalidate();
}

DWORD CLabelUI::CurrentTextColor() const {
  // A zero colour counts as unset: a disabled label with no disabled colour falls back to the
  // normal text colour, and with neither set the constant 0xFF000000 is used.
  if (!IsEnabled() && disabledTextColor_ != 0) return disabledTextColor_;
  return textColor_ != 0 ? textColor_ : 0xFF000000;
}

void CLabelUI::PaintText(PaintContext& ctx) {
  std::u16string text = DisplayText();
  if (text.empty()) return;
  // The text area is the control's rectangle shrunk by the padding: padding {4,2,4,2} on
  // {0,0,100,20} gives {4,2,96,18}.
  RECT rc{pos_.left + textPadding_.left, pos_.top + textPadding_.top,
          pos_.right - textPadding_.right, pos_.bottom - textPadding_.bottom};
  TextStyle style;
  style.font = font_;
  style.color = CurrentTextColor();
  style.align = align_;
  style.valign = valign_;
  style.wrap = multiLine_;
  style.endEllipsis = endEllipsis_;
  ctx.DrawText(rc, text, style);
}

// ---- Text ----

CTextUI::CTextUI() {
  // A Text wraps and starts at the top by default, unlike a Label, which stays on one line centred
  // vertically.
  multiLine_ = true;
  valign_ = TextVAlign::kTop;
}

void CTextUI::SetText(const CDuiString& text) {
  CLabelUI::SetText(text);
  // The previous shown text is kept so the accessibility notice below fires only when the stripped
  // text differs.
  const std::u16string before = std::move(display_);
  // Strip the inline markup; remember the targets of {a URL}...{/a}.
  display_.clear();
  links_.clear();
  const std::u16string& s = text.str();
  std::size_t i = 0;
  std::size_t linkStart = std::u16string::npos;
  std::u16string pendingTarget;
  // A '{' opens a tag only when a '}' follows and the word before the tag's first space is in
  // kKnown; otherwise the brace is copied as plain text. Known tags are dropped, except {n}, which
  // becomes a newline.
  while (i < s.size()) {
    if (s[i] == u'{') {
      std::size_t close = s.find(u'}', i);
      if (close != std::u16string::npos) {
        std::u16string tag = s.substr(i + 1, close - i - 1);
        std::u16string head = tag.substr(0, tag.find(u' '));
        static const std::u16string kKnown[] = {u"a", u"/a", u"b",  u"/b", u"i",  u"/i",
                                                u"u", u"/u", u"c",  u"/c", u"f",  u"/f",
                                                u"n", u"p",  u"/p", u"s",  u"/s", u"x"};
        bool known = false;
        for (const auto& k : kKnown) known = known || head == k;
        if (known) {
          if (head == u"a") {
            linkStart = display_.size();
            auto space = tag.find(u' ');
            pendingTarget = space == std::u16string::npos ? u"" : tag.substr(space + 1);
          } else if (head == u"/a" && linkStart != std::u16string::npos) {
            links_.emplace_back(pendingTarget.empty() ? display_.substr(linkStart) : pendingTarget);
            linkStart = std::u16string::npos;
          } else if (head == u"n") {
            display_ += u'\n';
          }
          i = close + 1;
          continue;
        }
      }
    }
    display_ += s[i++];
  }
  // Told again now that the shown text is known (the first was too early).
  if (display_ != before) toolkit::accessibility::TextChanged(this);
}

CDuiString* CTextUI::GetLinkContent(int index) {
  // The pointer is into links_, so it stays valid only until the next SetText clears the vector.
  if (index < 0 || index >= GetLinkCount()) return nullptr;
  return &links_[static_cast<std::size_t>(index)];
}

void CTextUI::DoEvent(TEventUI& event) {
  // With links present, a release inside the control sends "link" and the press is swallowed, so
  // the base label sees neither.
  if (event.Type == EventType::kButtonUp && !links_.empty() && IsEnabled() &&
      pos_.Contains(event.ptMouse) && manager_) {
    manager_->SendNotify(this, kNotifyLink);
    return;
  }
  if (event.Type == EventType::kButtonDown && !links_.empty()) return;
  CLabelUI::DoEvent(event);
}

}  // namespace ui
