/*
 * Buttons that react to hover, press, focus and keys and draw an image and text colour chosen from
 * their state; options that stay selected and unselect the other members of their group; and check
 * boxes built on options. Each class has a static attribute table that chains to its base class's
 * table. A button changes hot_ and pushed_ in DoEvent and then calls Activate, which sends the
 * click notification. Options register their group with the paint manager and use the manager's
 * list of group members to keep one member selected. Every state change calls Invalidate, so
 * painting reads the current state through CurrentStateImage and CurrentTextColor.
 */
#include "toolkit/button.h"

#include "toolkit/accessibility.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"

namespace ui {

namespace {
// Turns a button's image setter into a table setter by casting the control to CButtonUI. Options
// need their own helper because a COptionUI member pointer does not convert to a CButtonUI one.
PropertyTable::Setter Image(void (CButtonUI::*setter)(const CDuiString&)) {
  return [setter](CControlUI& c, std::string_view v) {
    (static_cast<CButtonUI&>(c).*setter)(CDuiString(std::string(v)));
  };
}
PropertyTable::Setter OptionImage(void (COptionUI::*setter)(const CDuiString&)) {
  return [setter](CControlUI& c, std::string_view v) {
    (static_cast<COptionUI&>(c).*setter)(CDuiString(std::string(v)));
  };
}
}  // namespace

// Button text is centred by default. An attribute can still change the alignment later.
CButtonUI::CButtonUI() { align_ = TextAlign::kCenter; }

const PropertyTable& CButtonUI::Properties() const {
  using C = CButtonUI;
  // Built once, on first use. Names missing here are looked up in the label's table. "hotbkcolor"
  // is accepted so it produces no warning, but it has no effect.
  static const PropertyTable table(
      &CLabelUI::LabelProperties(),
      {
          {"normalimage", Image(&C::SetNormalImage)},
          {"hotimage", Image(&C::SetHotImage)},
          {"pushedimage", Image(&C::SetPushedImage)},
          {"focusedimage", Image(&C::SetFocusedImage)},
          {"disabledimage", Image(&C::SetDisabledImage)},
          {"foreimage", Image(&C::SetForeImage)},
          {"hottextcolor", Bind(&C::SetHotTextColor, attr::Color)},
          {"pushedtextcolor", Bind(&C::SetPushedTextColor, attr::Color)},
          {"focusedtextcolor", Bind(&C::SetFocusedTextColor, attr::Color)},
          {"hotbkcolor", Ignored()},
      });
  return table;
}

void CButtonUI::SetNormalImage(const CDuiString& image) {
  normalImage_ = image;
  Invalidate();
}
void CButtonUI::SetHotImage(const CDuiString& image) {
  hotImage_ = image;
  Invalidate();
}
void CButtonUI::SetPushedImage(const CDuiString& image) {
  pushedImage_ = image;
  Invalidate();
}
void CButtonUI::SetFocusedImage(const CDuiString& image) {
  focusedImage_ = image;
  Invalidate();
}
void CButtonUI::SetDisabledImage(const CDuiString& image) {
  disabledImage_ = image;
  Invalidate();
}
void CButtonUI::SetForeImage(const CDuiString& image) {
  foreImage_ = image;
  Invalidate();
}
void CButtonUI::SetHotTextColor(DWORD color) {
  hotTextColor_ = color;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(DWORD color) {
  pushedTextColor_ = color;
  Invalidate();
}
void CButtonUI::SetFocusedTextColor(DWORD color) {
  focusedTextColor_ = color;
  Invalidate();
}

// CControlUI::Activate refuses hidden or disabled controls, so those send no click.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (manager_) manager_->SendNotify(this, kNotifyClick);
  return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::kMouseEnter:
      hot_ = true;
      Invalidate();
      return;
    case EventType::kMouseLeave:
      hot_ = false;
      Invalidate();
      return;
    // A disabled button ignores the press. pushed_ then stays false, and the button-up that
    // follows does nothing.
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      if (IsEnabled()) {
        pushed_ = true;
        Invalidate();
      }
      return;
    case EventType::kButtonUp:
      // The click happens only if the press began on this button and the pointer is released
      // inside pos_. Releasing outside only clears the pressed look.
      if (pushed_) {
        pushed_ = false;
        Invalidate();
        if (pos_.Contains(event.ptMouse)) Activate();
      }
      return;
    case EventType::kKeyDown:
      // Space and Return click immediately, with no pressed phase. Any other key goes on to the
      // label's handling.
      if (event.wParam == VK_SPACE || event.wParam == platform::VK_RETURN) {
        Activate();
        return;
      }
      break;
    // Focus changes only need a repaint, because both the focused image and the focused text
    // colour are read at paint time.
    case EventType::kSetFocus:
    case EventType::kKillFocus:
      Invalidate();
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

// Priority is disabled, then pushed, then hot, then focused. An unset image for the winning state
// falls back to normalImage_. For example, a hot button with no hot image but with a focused image
// shows the normal image, because the focused state is never reached.
const CDuiString& CButtonUI::CurrentStateImage() const {
  auto pick = [this](const CDuiString& image) -> const CDuiString& {
    return image.IsEmpty() ? normalImage_ : image;
  };
  if (!IsEnabled()) return pick(disabledImage_);
  if (pushed_) return pick(pushedImage_);
  if (hot_) return pick(hotImage_);
  if (IsFocused()) return pick(focusedImage_);
  return normalImage_;
}

void CButtonUI::PaintStatusImage(PaintContext& ctx) {
  const CDuiString& image = CurrentStateImage();
  // The fore image is drawn after the state image, so it lies on top in every state.
  if (!image.IsEmpty()) DrawImage(ctx, image);
  if (!foreImage_.IsEmpty()) DrawImage(ctx, foreImage_);
}

// A colour of 0 means unset, and the check moves on to the next state. A disabled button always
// uses the label's colour.
DWORD CButtonUI::CurrentTextColor() const {
  if (IsEnabled()) {
    if (pushed_ && pushedTextColor_ != 0) return pushedTextColor_;
    if (hot_ && hotTextColor_ != 0) return hotTextColor_;
    if (IsFocused() && focusedTextColor_ != 0) return focusedTextColor_;
  }
  return CLabelUI::CurrentTextColor();
}

// ---- Option ----

COptionUI::~COptionUI() = default;

// Chains to the button's table, so an option accepts all of the button's attributes as well.
const PropertyTable& COptionUI::Properties() const {
  using C = COptionUI;
  static const PropertyTable table(
      &CButtonUI::Properties(),
      {
          {"group",
           [](CControlUI& c, std::string_view v) {
             static_cast<C&>(c).SetGroup(CDuiString(std::string(v)));
           }},
          {"selected",
           [](CControlUI& c, std::string_view v) {
             auto selected = attr::Bool(v);
             // Sets the state without a notification, as layout loading does. A value that is not
             // a boolean is reported as malformed.
             if (selected) static_cast<C&>(c).Selected(*selected, false);
             return selected.has_value();
           }},
          {"selectedimage", OptionImage(&C::SetSelectedImage)},
          {"selectedhotimage", OptionImage(&C::SetSelectedHotImage)},
          {"selectedpushedimage", OptionImage(&C::SetSelectedPushedImage)},
          {"selectedtextcolor", Bind(&C::SetSelectedTextColor, attr::Color)},
          {"selectedbkcolor", Bind(&C::SetSelectedBkColor, attr::Color)},
      });
  return table;
}

// Leaves the old group before group_ changes, so the manager's registration always matches group_.
// Without a manager nothing is registered; SetManager registers the option later.
void COptionUI::SetGroup(const CDuiString& group) {
  if (group_ == group) return;
  if (manager_ && !group_.IsEmpty()) manager_->RemoveOptionGroup(group_, this);
  group_ = group;
  if (manager_ && !group_.IsEmpty()) manager_->AddOptionGroup(group_, this);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Leaves the old manager's group only when the manager really changes.
  if (manager_ && manager_ != manager && !group_.IsEmpty())
    manager_->RemoveOptionGroup(group_, this);
  CButtonUI::SetManager(manager, parent, init);
  if (manager_ && !group_.IsEmpty()) {
    manager_->AddOptionGroup(group_, this);
    // An option that is already selected when it joins a manager unselects the existing members of
    // its group. This sends no notification.
    if (selected_) {
      // The layout's selected option of a group wins over earlier ones.
      for (CControlUI* other : manager_->GetOptionGroup(group_))
        if (other != this) static_cast<COptionUI*>(other)->Selected(false, false);
    }
  }
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // Returning early when nothing changes stops siblings from being unselected again and avoids a
  // second notification.
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected && manager_ && !group_.IsEmpty()) {
    // Siblings receive the same triggerEvent, so in a notifying change each sibling that was
    // selected also sends its own "selectchanged".
    for (CControlUI* other : manager_->GetOptionGroup(group_)) {
      if (other != this) static_cast<COptionUI*>(other)->Selected(false, triggerEvent);
    }
  }
  Invalidate();
  toolkit::accessibility::StateChanged(this);
  if (triggerEvent && manager_) manager_->SendNotify(this, kNotifySelectChanged);
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  if (!group_.IsEmpty()) {
    // A grouped option only ever selects itself. Clicking the option that is already selected
    // sends the click but no "selectchanged", because Selected returns early.
    Selected(true);
  } else {
    // An option without a group toggles on each activation. The click notification from
    // CButtonUI::Activate is sent before "selectchanged".
    Selected(!selected_);
  }
  return true;
}

void COptionUI::SetSelectedImage(const CDuiString& image) {
  selectedImage_ = image;
  Invalidate();
}
void COptionUI::SetSelectedHotImage(const CDuiString& image) {
  selectedHotImage_ = image;
  Invalidate();
}
void COptionUI::SetSelectedPushedImage(const CDuiString& image) {
  selectedPushedImage_ = image;
  Invalidate();
}
void COptionUI::SetSelectedTextColor(DWORD color) {
  selectedTextColor_ = color;
  Invalidate();
}
void COptionUI::SetSelectedBkColor(DWORD color) {
  selectedBkColor_ = color;
  Invalidate();
}

void COptionUI::PaintBkColor(PaintContext& ctx) {
  // A set selected background replaces the normal background colour and gradient entirely.
  if (selected_ && selectedBkColor_ != 0) {
    ctx.FillRect(pos_, selectedBkColor_, GetBorderRound());
    return;
  }
  CButtonUI::PaintBkColor(ctx);
}

const CDuiString& COptionUI::CurrentStateImage() const {
  // When selected and enabled, the order is pushed, then hot, then plain selected, and each is
  // used only if it is set. If none of them is set, the button's rules apply.
  if (selected_ && IsEnabled()) {
    if (pushed_ && !selectedPushedImage_.IsEmpty()) return selectedPushedImage_;
    if (hot_ && !selectedHotImage_.IsEmpty()) return selectedHotImage_;
    if (!selectedImage_.IsEmpty()) return selectedImage_;
  } else if (selected_ && !selectedImage_.IsEmpty() && disabledImage_.IsEmpty()) {
    return selectedImage_;
  }
  return CButtonUI::CurrentStateImage();
}

DWORD COptionUI::CurrentTextColor() const {
  if (selected_ && IsEnabled() && selectedTextColor_ != 0) return selectedTextColor_;
  return CButtonUI::CurrentTextColor();
}

// ---- CheckBox ----

const PropertyTable& CCheckBoxUI::Properties() const {
  // Chains to the option's table. "checked" does the same as the option's "selected".
  static const PropertyTable table(
      &COptionUI::Properties(),
      {
          {"checked",
           [](CControlUI& c, std::string_view v) {
             auto checked = attr::Bool(v);
             if (checked) static_cast<CCheckBoxUI&>(c).Selected(*checked, false);
             return checked.has_value();
           }},
          // A check box toggles on its own; a group would make it a radio button.
          {"group", Ignored()},
      });
  return table;
}

}  // namespace ui
