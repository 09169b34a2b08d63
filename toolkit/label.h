// Text controls: Label (one line unless told to wrap) and Text (wrapping,
// with {a URL}...{/a} links that send "link").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/control.h"

namespace ui {

// How a screen reader treats a line whose text changes while it is shown (an
// error, a hint): not at all, when the user pauses, or at once.
enum class LiveMode { kOff, kPolite, kAssertive };

class CLabelUI : public CControlUI {
 public:
  std::u16string_view GetClass() const override { return u"Label"; }
  const PropertyTable& Properties() const override;
  static const PropertyTable& LabelProperties();

  int GetFont() const { return font_; }
  void SetFont(int index);
  DWORD GetTextColor() const { return textColor_; }
  void SetTextColor(DWORD color);
  DWORD GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(DWORD color);
  RECT GetTextPadding() const { return textPadding_; }
  void SetTextPadding(RECT padding);
  void SetAlign(TextAlign align);
  void SetVAlign(TextVAlign align);
  // "left", "center", "right", "top", "vcenter", "bottom", comma separated.
  void SetTextStyle(std::string_view styles);
  void SetMultiLine(bool on);
  bool IsMultiLine() const { return multiLine_; }
  void SetEndEllipsis(bool on);
  bool IsEndEllipsis() const { return endEllipsis_; }
  void SetShowHtml(bool on) { showHtml_ = on; }
  // "off", "polite" or "assertive" (the layout's `live`).
  void SetLive(std::string_view mode);
  LiveMode GetLive() const { return live_; }
  // The text as drawn (a Text's without its link markup).
  std::u16string ShownText() const { return DisplayText(); }

 protected:
  void PaintText(PaintContext& ctx) override;
  // The colour of the text in the current state.
  virtual DWORD CurrentTextColor() const;
  // The text as drawn.
  virtual std::u16string DisplayText() const { return text_.str(); }

  int font_ = -1;
  DWORD textColor_ = 0;
  DWORD disabledTextColor_ = 0;
  RECT textPadding_;
  TextAlign align_ = TextAlign::kLeft;
  TextVAlign valign_ = TextVAlign::kCenter;
  bool multiLine_ = false;
  bool endEllipsis_ = false;
  bool showHtml_ = false;
  LiveMode live_ = LiveMode::kOff;
};

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  std::u16string_view GetClass() const override { return u"Text"; }

  void SetText(const CDuiString& text) override;
  // Target of link `index` ({a URL}...{/a}), or null.
  CDuiString* GetLinkContent(int index);
  int GetLinkCount() const { return static_cast<int>(links_.size()); }
  void DoEvent(TEventUI& event) override;

 protected:
  std::u16string DisplayText() const override { return display_; }

 private:
  std::u16string display_;
  std::vector<CDuiString> links_;
};

}  // namespace ui
