// Buttons with state images: Button (sends "click"), Option (stays selected;
// exclusive within its group) and CheckBox (toggles).
#pragma once

#include "toolkit/label.h"

namespace ui {

// A label that tracks hover and press from mouse events, sends "click" on activation, and draws
// the image and text colour of its current state.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  // The class name reported by GetClass, such as "Button", is the one printed in attribute
  // warnings.
  std::u16string_view GetClass() const override { return u"Button"; }
  const PropertyTable& Properties() const override;

  void SetNormalImage(const CDuiString& image);
  const CDuiString& GetNormalImage() const { return normalImage_; }
  void SetHotImage(const CDuiString& image);
  void SetPushedImage(const CDuiString& image);
  const CDuiString& GetPushedImage() const { return pushedImage_; }
  void SetFocusedImage(const CDuiString& image);
  void SetDisabledImage(const CDuiString& image);
  void SetForeImage(const CDuiString& image);
  const CDuiString& GetForeImage() const { return foreImage_; }
  void SetHotTextColor(DWORD color);
  void SetPushedTextColor(DWORD color);
  void SetFocusedTextColor(DWORD color);

  // The button accepts focus exactly when keyboard input is enabled for it.
  bool WantsFocus() const override { return IsKeyboardEnabled(); }
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  // Set from mouse-enter and mouse-leave in DoEvent and read while painting.
  bool IsHot() const { return hot_; }
  // True from an enabled button-down until the matching button-up.
  bool IsPushed() const { return pushed_; }

 protected:
  void PaintStatusImage(PaintContext& ctx) override;
  DWORD CurrentTextColor() const override;
  // The state image for the current state ("" when none applies).
  virtual const CDuiString& CurrentStateImage() const;

  // An empty image means unset for that state. CurrentStateImage then falls back to normalImage_.
  CDuiString normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_, foreImage_;
  // A value of 0 means unset, so the label's own text colour is used.
  DWORD hotTextColor_ = 0, pushedTextColor_ = 0, focusedTextColor_ = 0;
  bool hot_ = false;
  bool pushed_ = false;
};

// A button that keeps a selected state. A non-empty group_ makes it exclusive among the options
// the manager holds for that group name.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  std::u16string_view GetClass() const override { return u"Option"; }
  const PropertyTable& Properties() const override;

  const CDuiString& GetGroup() const { return group_; }
  void SetGroup(const CDuiString& group);
  bool IsSelected() const { return selected_; }
  // Changes the selection; a change sends "selectchanged" when `triggerEvent`.
  // Selecting an option of a group unselects the others of that group.
  virtual void Selected(bool selected, bool triggerEvent = true);
  void SetSelectedImage(const CDuiString& image);
  const CDuiString& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedHotImage(const CDuiString& image);
  void SetSelectedPushedImage(const CDuiString& image);
  void SetSelectedTextColor(DWORD color);
  void SetSelectedBkColor(DWORD color);

  bool Activate() override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  // The selected state counts as the selected state for shared queries, such as the ones
  // accessibility makes.
  bool IsSelectedState() const override { return selected_; }

 protected:
  void PaintBkColor(PaintContext& ctx) override;
  const CDuiString& CurrentStateImage() const override;
  DWORD CurrentTextColor() const override;

  // Empty means the option has no group: it is not registered with the manager, and activating it
  // toggles it.
  CDuiString group_;
  bool selected_ = false;
  CDuiString selectedImage_, selectedHotImage_, selectedPushedImage_;
  DWORD selectedTextColor_ = 0;
  // 0 means unset, and the ordinary background colour is painted instead.
  DWORD selectedBkColor_ = 0;
};

// An option whose "group" attribute is ignored, so it keeps an empty group and toggles when
// activated.
class CCheckBoxUI : public COptionUI {
 public:
  std::u16string_view GetClass() const override { return u"CheckBox"; }
  const PropertyTable& Properties() const override;
  // Forwards to Selected, so a check box notifies like an option and can be checked without a
  // notification.
  void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }
  bool GetCheck() const { return IsSelected(); }
};

}  // namespace ui
