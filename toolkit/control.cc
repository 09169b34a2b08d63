/*
 * The base control stores geometry, colours, images, text and flags, and records its manager and
 * parent. Its setters store a value and then ask the manager either to repaint (Invalidate) or to
 * lay out again (NeedUpdate). Attribute strings from layouts are matched by name against the
 * Properties() table of the control's class, and any unknown or malformed value is reported on
 * stderr. Painting runs a fixed sequence of virtual hooks that subclasses override. Mouse events
 * that a control does not handle travel up through its parents.
 */
#include "toolkit/control.h"

#include <cstdio>

#include "toolkit/accessibility.h"
#include "toolkit/containers.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"

namespace ui {

CControlUI::CControlUI() = default;

// Accessibility is told first. Then the manager's ReapObjects is called for this control while the
// control is still registered with it.
CControlUI::~CControlUI() {
  toolkit::accessibility::ControlGone(this);
  if (manager_) manager_->ReapObjects(this);
}

const PropertyTable& CControlUI::Properties() const { return ControlProperties(); }

// This is the root of every chained table: the parent pointer is null. "bkcolor1" uses the same
// setter as "bkcolor".
const PropertyTable& CControlUI::ControlProperties() {
  using C = CControlUI;
  static const PropertyTable table(
      nullptr,
      {
          {"name", [](C& c, std::string_view v) { c.SetName(CDuiString(std::string(v))); }},
          {"float", Bind(&C::SetFloat, attr::Bool)},
          {"pos", Bind(&C::SetFloatPos, attr::Rect)},
          {"width", Bind(&C::SetFixedWidth, attr::Int)},
          {"height", Bind(&C::SetFixedHeight, attr::Int)},
          {"minwidth", Bind(&C::SetMinWidth, attr::Int)},
          {"maxwidth", Bind(&C::SetMaxWidth, attr::Int)},
          {"minheight", Bind(&C::SetMinHeight, attr::Int)},
          {"maxheight", Bind(&C::SetMaxHeight, attr::Int)},
          {"padding", Bind(&C::SetPadding, attr::Rect)},
          {"bkcolor", Bind(&C::SetBkColor, attr::Color)},
          {"bkcolor1", Bind(&C::SetBkColor, attr::Color)},
          {"bkcolor2", Bind(&C::SetBkColor2, attr::Color)},
          {"bordercolor", Bind(&C::SetBorderColor, attr::Color)},
          {"focusbordercolor", Bind(&C::SetFocusBorderColor, attr::Color)},
          // N, or l,t,r,b of which the left side counts.
          {"bordersize",
           [](C& c, std::string_view v) {
             // For example, "2" and "2,0,0,0" are both accepted and give 2. A list of two or three
             // numbers is reported as malformed.
             auto sides = attr::IntList(v, 4);
             if (!sides || (sides->size() != 1 && sides->size() != 4)) return false;
             c.SetBorderSize(sides->front());
             return true;
           }},
          {"borderround", Bind(&C::SetBorderRound, attr::Size)},
          {"bkimage", [](C& c, std::string_view v) { c.SetBkImage(CDuiString(std::string(v))); }},
          {"visible", Bind(&C::SetVisible, attr::Bool)},
          {"enabled", Bind(&C::SetEnabled, attr::Bool)},
          {"text", [](C& c, std::string_view v) { c.SetText(CDuiString(std::string(v))); }},
          {"tooltip", [](C& c, std::string_view v) { c.SetToolTip(CDuiString(std::string(v))); }},
          {"userdata", [](C& c, std::string_view v) { c.SetUserData(CDuiString(std::string(v))); }},
          {"tag",
           [](C& c, std::string_view v) {
             auto tag = attr::Int(v);
             if (tag) c.SetTag(static_cast<UINT_PTR>(*tag));
             return tag.has_value();
           }},
          {"mouse", Bind(&C::SetMouseEnabled, attr::Bool)},
          {"keyboard", Bind(&C::SetKeyboardEnabled, attr::Bool)},
          {"cursor", [](C& c, std::string_view v) { c.handCursor_ = (v == "hand"); }},
          // Accepted for compatibility; they change nothing here.
          {"virtualwnd", [](C&, std::string_view) {}},
          {"menu", [](C&, std::string_view) {}},
          {"shortcut", [](C&, std::string_view) {}},
      });
  return table;
}

void CControlUI::SetName(const CDuiString& name) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  name_ = name;
  // A new name makes the manager's name index out of date.
  if (manager_) manager_->InvalidateNameIndex();
}

// The base class only records the pointers. Containers pass them on to their children.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool /*init*/) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  manager_ = manager;
  parent_ = parent;
}

// A depth-first search that checks this control before its children. The first match in child
// order wins, even when a later subtree holds the same name.
CControlUI* CControlUI::FindSubControl(const CDuiString& name) {
  if (name_ == name) return this;
  for (int i = 0; i < GetChildCount(); ++i) {
    if (CControlUI* found = GetChildAt(i)->FindSubControl(name)) return found;
  }
  return nullptr;
}

void CControlUI::SetText(const CDuiString& text) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // Setting the same text does not repaint and does not notify accessibility.
  if (text_ == text) return;
  text_ = text;
  Invalidate();
  toolkit::accessibility::TextChanged(this);
}

void CControlUI::SetBkColor(DWORD color) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  bkColor_ = color;
  Invalidate();
}
void CControlUI::SetBkColor2(DWORD color) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  bkColor2_ = color;
  Invalidate();
}
void CControlUI::SetBorderColor(DWORD color) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  borderColor_ = color;
  Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD color) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  focusBorderColor_ = color;
  Invalidate();
}
void CControlUI::SetBorderSize(int size) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // A negative size is stored as 0, which turns the border off.
  borderSize_ = size < 0 ? 0 : size;
  Invalidate();
}
void CControlUI::SetBorderRound(SIZE round) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  borderRound_ = round;
  Invalidate();
}
void CControlUI::SetBkImage(const CDuiString& image) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (bkImage_ == image) return;
  bkImage_ = image;
  Invalidate();
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // An inverted rectangle collapses to zero size at its left or top edge. For example,
  // {50,0,40,10} becomes {50,0,50,10}.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  pos_ = rc;
  if (needInvalidate) Invalidate();
}

void CControlUI::SetPadding(RECT padding) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  padding_ = padding;
  NeedParentUpdate();
}
void CControlUI::SetFixedXY(SIZE xy) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  fixedXY_ = xy;
  NeedParentUpdate();
}
void CControlUI::SetFixedWidth(int width) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  fixedWidth_ = width < 0 ? 0 : width;
  NeedParentUpdate();
}
void CControlUI::SetFixedHeight(int height) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  fixedHeight_ = height < 0 ? 0 : height;
  NeedParentUpdate();
}
void CControlUI::SetMinWidth(int v) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  minWidth_ = v < 0 ? 0 : v;
  NeedParentUpdate();
}
void CControlUI::SetMaxWidth(int v) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  maxWidth_ = v < 0 ? 0 : v;
  NeedParentUpdate();
}
void CControlUI::SetMinHeight(int v) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  minHeight_ = v < 0 ? 0 : v;
  NeedParentUpdate();
}
void CControlUI::SetMaxHeight(int v) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  maxHeight_ = v < 0 ? 0 : v;
  NeedParentUpdate();
}
void CControlUI::SetFloat(bool isFloat) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  float_ = isFloat;
  NeedParentUpdate();
}

// For example, rc {10,20,110,50} gives XY (10,20), width 100 and height 30. A rectangle with no
// width keeps 0, which lets the control fill.
void CControlUI::SetFloatPos(RECT rc) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  fixedXY_ = {rc.left, rc.top};
  fixedWidth_ = rc.Width() > 0 ? rc.Width() : 0;
  fixedHeight_ = rc.Height() > 0 ? rc.Height() : 0;
  NeedParentUpdate();
}

// 0 on either side tells the layouts to stretch this control in that direction.
SIZE CControlUI::EstimateSize(SIZE /*available*/) { return {fixedWidth_, fixedHeight_}; }

void CControlUI::SetVisible(bool visible) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (visible_ == visible) return;
  visible_ = visible;
  // Hiding calls the manager's ReapObjects for this control, the same call the destructor makes.
  // Showing does not.
  if (!visible && manager_) manager_->ReapObjects(this);
  NeedParentUpdate();
  toolkit::accessibility::StateChanged(this);
}

// Walks up to the root. The control counts as hidden if any ancestor is hidden or if a container
// does not show the branch, such as a page of a tab layout that is not current.
bool CControlUI::IsVisibleOnScreen() const {
  const CControlUI* child = this;
  if (!child->IsVisible()) return false;
  for (CControlUI* parent = parent_; parent; child = parent, parent = parent->parent_) {
    if (!parent->IsVisible()) return false;
    auto* container = ControlCast<CContainerUI>(parent);
    // A child missing from its parent's items gets index -1, which no container shows.
    if (container &&
        !container->IsChildShown(container->GetItemIndex(const_cast<CControlUI*>(child))))
      return false;
  }
  return true;
}

void CControlUI::SetEnabled(bool enabled) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
  toolkit::accessibility::StateChanged(this);
}

void CControlUI::SetFocus() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (manager_) manager_->SetFocus(this);
}

AttributeResult CControlUI::ApplyAttribute(std::string_view name, std::string_view value) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // Find is given the table of the most derived class, which chains back to the base tables.
  const PropertyTable::Setter* setter = Properties().Find(name);
  if (!setter) return AttributeResult::kUnknown;
  // kMalformed means the name is known but its setter rejected the value. Setters that return
  // nothing count as applied.
  return (*setter)(*this, value) ? AttributeResult::kApplied : AttributeResult::kMalformed;
}

namespace {

// kApplied prints nothing. The %.*s format is needed because a string_view is not null-terminated.
void WarnAttribute(AttributeResult result, std::string_view name, std::string_view value,
                   std::u16string_view on) {
  const std::string cls = CDuiString::ToUtf8(on);
  if (result == AttributeResult::kUnknown) {
    std::fprintf(stderr, "toolkit: unknown attribute '%.*s' on %s\n",
                 static_cast<int>(name.size()), name.data(), cls.c_str());
  } else if (result == AttributeResult::kMalformed) {
    std::fprintf(stderr, "toolkit: bad value '%.*s' for attribute '%.*s' on %s; ignored\n",
                 static_cast<int>(value.size()), value.data(), static_cast<int>(name.size()),
                 name.data(), cls.c_str());
  }
}

}  // namespace

// Converted to UTF-8 so the names and values match the table keys and the warning text.
void CControlUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
  const std::string n = name.ToUtf8();
  const std::string v = value.ToUtf8();
  WarnAttribute(ApplyAttribute(n, v), n, v, GetClass());
}

void CControlUI::ApplyAttributeList(std::string_view list) {
  // Each pair is applied in list order, so a later duplicate overrides an earlier one.
  for (auto& [name, value] : ParseAttributeList(list))
    WarnAttribute(ApplyAttribute(name, value), name, value, GetClass());
}

void CControlUI::DoEvent(TEventUI& event) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  switch (event.Type) {
    case EventType::kButtonDown:
    case EventType::kButtonUp:
    case EventType::kDoubleClick:
    case EventType::kScrollWheel:
    case EventType::kMouseMove:
      // Press, release, double-click, wheel and move events are passed up to the parent. All other
      // events stop here.
      if (parent_) parent_->DoEvent(event);
      break;
    default:
      break;
  }
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

// A control that does not accept the mouse returns null. A parent container then tries its earlier
// children and finally itself.
CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!IsVisible() || !pos_.Contains(pt)) return nullptr;
  return mouseEnabled_ ? this : nullptr;
}

void CControlUI::DoPaint(PaintContext& ctx) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // The hooks run in this order, so the border is painted last, over any image or text.
  if (!IsVisible() || pos_.IsEmpty()) return;
  PaintBkColor(ctx);
  PaintBkImage(ctx);
  PaintStatusImage(ctx);
  PaintText(ctx);
  PaintBorder(ctx);
}

void CControlUI::Invalidate() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (manager_) manager_->Invalidate();
}

void CControlUI::NeedUpdate() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (manager_) manager_->NeedUpdate();
}

// This asks the whole manager to lay out again, not just the parent.
void CControlUI::NeedParentUpdate() { NeedUpdate(); }

void CControlUI::PaintBkColor(PaintContext& ctx) {
  // A gradient needs both colours to be non-zero. A colour of 0 counts as unset, so 0 alone paints
  // nothing.
  if (bkColor2_ != 0 && bkColor_ != 0) {
    ctx.FillGradient(pos_, bkColor_, bkColor2_, borderRound_);
  } else if (bkColor_ != 0) {
    ctx.FillRect(pos_, bkColor_, borderRound_);
  }
}

void CControlUI::PaintBkImage(PaintContext& ctx) {
  if (!bkImage_.IsEmpty()) DrawImage(ctx, bkImage_);
}

void CControlUI::PaintStatusImage(PaintContext& /*ctx*/) {}
void CControlUI::PaintText(PaintContext& /*ctx*/) {}

void CControlUI::PaintBorder(PaintContext& ctx) {
  if (borderSize_ <= 0) return;
  // The focus colour is used only when the control is focused and that colour is non-zero.
  DWORD color = (focused_ && focusBorderColor_ != 0) ? focusBorderColor_ : borderColor_;
  ctx.StrokeRect(pos_, color, borderSize_, borderRound_);
}

bool CControlUI::DrawImage(PaintContext& ctx, const CDuiString& description) {
  // The description is parsed on every call and drawn into pos_ with the control's corner
  // rounding. The result is whatever PaintContext::DrawImage reports.
  return ctx.DrawImage(pos_, ParseImageDescription(description.ToUtf8()), borderRound_);
}

}  // namespace ui
