/*
 * Containers own their children through unique_ptr, hand their manager and themselves as parent
 * down to each child, and lay the children out whenever SetPos runs. A plain container places each
 * child in the inset area at its estimated size, so children can overlap. Vertical and horizontal
 * layouts share ArrangeInLine, which uses an Axis to share fixed and stretchy lengths along one
 * direction. A tab layout positions every page but, through IsChildShown, paints and hit-tests
 * only the current one. Adding or removing a child asks the manager for a layout, refreshes the
 * manager's name index and reports the change to accessibility.
 */
#include "toolkit/containers.h"

#include <algorithm>

#include "toolkit/accessibility.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"
#include "toolkit/tree_dump.h"

namespace ui {

namespace {

// When lo is greater than hi, lo wins. For example, Clamp(5, 10, 3) gives 10.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // Children go first, while this object is still a whole container.
  items_.clear();
}

const PropertyTable& CContainerUI::Properties() const {
  using C = CContainerUI;
  static const PropertyTable table(&CControlUI::ControlProperties(),
                                   {
                                       {"inset", Bind(&C::SetInset, attr::Rect)},
                                       {"childpadding", Bind(&C::SetChildPadding, attr::Int)},
                                       {"vscrollbar", Bind(&C::SetVScrollBar, attr::Bool)},
                                       {"hscrollbar", Ignored()},
                                       {"mousechild", Ignored()},
                                       {"childalign", Ignored()},
                                       {"childvalign", Ignored()},
                                   });
  return table;
}

// Adds at the end, because an index equal to the count is allowed.
bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control || index < 0 || index > GetCount()) return false;
  items_.insert(items_.begin() + index, std::unique_ptr<CControlUI>(control));
  // Passes this container as parent. A child container then passes the manager on to its own
  // subtree.
  control->SetManager(manager_, this, true);
  // Names in the new subtree were not in the manager's index, so the index has to be rebuilt.
  if (manager_) manager_->InvalidateNameIndex();
  NeedUpdate();
  toolkit::accessibility::ChildrenChanged(this);
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  return index >= 0 && RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // The child is moved out before erase so it survives the removal. Without a manager it is freed
  // when this function returns.
  std::unique_ptr<CControlUI> removed = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  NeedUpdate();
  toolkit::accessibility::ChildrenChanged(this);
  if (manager_) {
    manager_->ReapControl(std::move(removed));  // also drops the name index
  }
  return true;
}

// Removes one child at a time from the back, so each removal sends its own layout request and
// accessibility event.
void CContainerUI::RemoveAll() {
  while (!items_.empty()) RemoveAt(GetCount() - 1);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

// A linear search by pointer. It returns -1 for null or for a control that is not a child here.
int CContainerUI::GetItemIndex(CControlUI* control) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == control) return static_cast<int>(i);
  return -1;
}

void CContainerUI::SetInset(RECT inset) {
  inset_ = inset;
  NeedUpdate();
}
void CContainerUI::SetChildPadding(int padding) {
  childPadding_ = padding;
  NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CControlUI::SetManager(manager, parent, init);
  for (auto& item : items_) item->SetManager(manager, this, init);
}

// A plain container shows every child that exists.
bool CContainerUI::IsChildShown(int index) const { return index >= 0 && index < GetCount(); }

// Pos shrunk by the inset. For example, pos {0,0,200,100} with inset {10,5,10,5} gives
// {10,5,190,95}.
RECT CContainerUI::InnerRect() const {
  return {pos_.left + inset_.left, pos_.top + inset_.top, pos_.right - inset_.right,
          pos_.bottom - inset_.bottom};
}

// Positions are relative to the container's pos_, not its inner area. With pos {0,0,200,100},
// fixed XY (20,10) and an estimate of 0x0, the child gets {20,10,200,100}: it fills to the far
// edges.
void CContainerUI::PlaceFloat(CControlUI* child) {
  SIZE xy = child->GetFixedXY();
  SIZE size = child->EstimateSize({pos_.Width(), pos_.Height()});
  int w = size.cx > 0 ? size.cx : std::max(0, pos_.Width() - xy.cx);
  int h = size.cy > 0 ? size.cy : std::max(0, pos_.Height() - xy.cy);
  RECT rc{pos_.left + xy.cx, pos_.top + xy.cy, 0, 0};
  rc.right = rc.left + w;
  rc.bottom = rc.top + h;
  child->SetPos(rc, false);
}

void CContainerUI::SetFloatPositions() {
  for (auto& item : items_)
    if (item->IsFloat() && item->IsVisible()) PlaceFloat(item.get());
}

// CControlUI::SetPos stores the container's own rectangle first, and InnerRect uses that
// rectangle.
void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  RECT inner = InnerRect();
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    RECT p = item->GetPadding();
    // Each non-floating child starts from the whole inner area less its own padding, anchored at
    // the top-left. Children are not stacked, so they lie on top of one another.
    RECT box{inner.left + p.left, inner.top + p.top, inner.right - p.right,
             inner.bottom - p.bottom};
    SIZE size = item->EstimateSize({box.Width(), box.Height()});
    // A positive estimate sets the width. If the padded box has no width left, the child gets zero
    // width instead.
    if (size.cx > 0) box.right = box.left + std::min(size.cx, box.Width() > 0 ? size.cx : 0);
    if (size.cy > 0) box.bottom = box.top + size.cy;
    item->SetPos(box, false);
  }
}

void CContainerUI::DoPaint(PaintContext& ctx) {
  // The container's own background, images, text and border are painted before the children, so
  // the children appear over them.
  if (!IsVisible() || pos_.IsEmpty()) return;
  CControlUI::DoPaint(ctx);
  ctx.PushClip(pos_);
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!IsChildShown(i) || !item->IsVisible()) continue;
    RECT visible = item->GetPos().Intersect(pos_);
    // Children entirely outside the container are skipped, except floating ones. Every child is
    // drawn through the container's clip.
    if (visible.IsEmpty() && !item->IsFloat()) continue;
    item->DoPaint(ctx);
  }
  ctx.PopClip();
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!IsVisible() || !pos_.Contains(pt)) return nullptr;
  // Searches from the last child to the first, so the child painted on top wins the hit. A child's
  // own FindControlAt rejects hidden children.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (!IsChildShown(i)) continue;
    if (CControlUI* hit = GetItemAt(i)->FindControlAt(pt)) return hit;
  }
  // Falls back to the container itself only if it accepts the mouse.
  return IsMouseEnabled() ? this : nullptr;
}

// Mouse events that reach a container are passed on to its parent, so they travel up to the root.
void CContainerUI::DoEvent(TEventUI& event) { CControlUI::DoEvent(event); }

// Both linear layouts share one routine; an Axis names which side of a box is
// the line's direction ("main") and which is across it ("cross").
namespace {

// Main is the direction the line runs in: height when vertical, width otherwise. Cross is the
// other direction.
struct Axis {
  bool vertical;

  int Main(SIZE s) const { return vertical ? s.cy : s.cx; }
  int Cross(SIZE s) const { return vertical ? s.cx : s.cy; }
  void SetMain(SIZE& s, int v) const { (vertical ? s.cy : s.cx) = v; }
  int Start(const RECT& r) const { return vertical ? r.top : r.left; }
  int CrossStart(const RECT& r) const { return vertical ? r.left : r.top; }
  int Length(const RECT& r) const { return vertical ? r.Height() : r.Width(); }
  int CrossLength(const RECT& r) const { return vertical ? r.Width() : r.Height(); }
  int Lead(const RECT& p) const { return vertical ? p.top : p.left; }
  int Trail(const RECT& p) const { return vertical ? p.bottom : p.right; }
  int CrossLead(const RECT& p) const { return vertical ? p.left : p.top; }
  int CrossTrail(const RECT& p) const { return vertical ? p.right : p.bottom; }
  int MainMin(const CControlUI& c) const { return vertical ? c.GetMinHeight() : c.GetMinWidth(); }
  int MainMax(const CControlUI& c) const { return vertical ? c.GetMaxHeight() : c.GetMaxWidth(); }
  int CrossMin(const CControlUI& c) const { return vertical ? c.GetMinWidth() : c.GetMinHeight(); }
  int CrossMax(const CControlUI& c) const { return vertical ? c.GetMaxWidth() : c.GetMaxHeight(); }
  // Converts a main/cross placement into a RECT. For example, vertical with main 10, cross 5,
  // mainLength 30 and crossLength 100 gives {5,10,105,40}.
  RECT Box(int main, int cross, int mainLength, int crossLength) const {
    return vertical ? RECT{cross, main, cross + crossLength, main + mainLength}
                    : RECT{main, cross, main + mainLength, cross + crossLength};
  }
};

}  // namespace

// Fixed sizes first, then the rest shared evenly among the children that
// stretch; floating children are placed by their own position.
void CContainerUI::ArrangeInLine(RECT inner, bool vertical) {
  const Axis axis{vertical};
  SIZE available{inner.Width(), inner.Height()};
  struct Slot {
    CControlUI* control;
    SIZE size;
  };
  // The first pass measures each child. The second places them in order.
  std::vector<Slot> slots;
  int fixed = 0;
  int stretch = 0;
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    // Every child is estimated against the whole inner size. A positive main size is fixed; 0
    // means the child stretches.
    SIZE size = item->EstimateSize(available);
    RECT p = item->GetPadding();
    if (axis.Main(size) > 0) {
      // A fixed length is bounded by the child's min and max for that direction before it is
      // counted.
      axis.SetMain(size, Clamp(axis.Main(size), axis.MainMin(*item), axis.MainMax(*item)));
      fixed += axis.Main(size);
    } else {
      ++stretch;
    }
    // Padding on both ends along the line counts for every child, fixed or stretching.
    fixed += axis.Lead(p) + axis.Trail(p);
    slots.push_back({item.get(), size});
  }
  // There are n-1 gaps between n children.
  if (!slots.empty()) fixed += childPadding_ * static_cast<int>(slots.size() - 1);
  // For example, a height of 300, padding 10 and children of 50, stretch and stretch gives fixed
  // 70 and remaining 230. The first stretching child gets 230/2=115 and the second gets 115/1=115.
  // If nothing remains, stretching children get 0 and the fixed ones run past the end.
  int remaining = std::max(0, axis.Length(inner) - fixed);
  int cursor = axis.Start(inner);
  int stretchLeft = stretch;
  for (auto& slot : slots) {
    const CControlUI& control = *slot.control;
    RECT p = control.GetPadding();
    int length = axis.Main(slot.size);
    if (length <= 0) {
      // Dividing what remains by the number of stretching children left gives any remainder to the
      // later ones. For example, 231 splits into 115 and 116.
      length = stretchLeft > 0 ? remaining / stretchLeft : 0;
      length = Clamp(length, axis.MainMin(control), axis.MainMax(control));
      remaining -= length;
      --stretchLeft;
    }
    // Without an estimated cross size, the child fills the inner cross size less its cross
    // padding.
    int across = axis.Cross(slot.size) > 0
                     ? axis.Cross(slot.size)
                     : axis.CrossLength(inner) - axis.CrossLead(p) - axis.CrossTrail(p);
    across = Clamp(across, axis.CrossMin(control), axis.CrossMax(control));
    cursor += axis.Lead(p);
    slot.control->SetPos(
        axis.Box(cursor, axis.CrossStart(inner) + axis.CrossLead(p), length, across), false);
    // Advances past this child's trailing padding and one child gap.
    cursor += length + axis.Trail(p) + childPadding_;
  }
}

// ---- VerticalLayout ----

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
  // CControlUI::SetPos is called instead of CContainerUI::SetPos, so the children are not first
  // placed the plain-container way.
  CControlUI::SetPos(rc, needInvalidate);
  RECT inner = InnerRect();
  // Moving the top up by scrollY_ shifts every child up by that amount. It also lengthens the line
  // by the same amount.
  inner.top -= scrollY_;
  ArrangeInLine(inner, /*vertical=*/true);
}

// ---- HorizontalLayout ----

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  ArrangeInLine(InnerRect(), /*vertical=*/false);
}

// ---- TabLayout ----

const PropertyTable& CTabLayoutUI::Properties() const {
  // "selectedid" sets current_ directly. It does no range check and sends no notification, unlike
  // SelectItem. A value that is not an integer is reported as malformed.
  static const PropertyTable table(&CContainerUI::Properties(),
                                   {
                                       {"selectedid",
                                        [](CControlUI& c, std::string_view v) {
                                          auto& tab = static_cast<CTabLayoutUI&>(c);
                                          auto index = attr::Int(v);
                                          if (!index) return false;
                                          tab.current_ = *index;
                                          tab.NeedUpdate();
                                          return true;
                                        }},
                                   });
  return table;
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // The first page added becomes the current page when none was selected.
  if (current_ < 0) current_ = 0;
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  bool ok = CContainerUI::RemoveAt(index);
  // When the current page was the last one, the selection moves to the new last page. When no
  // pages remain, it becomes -1.
  if (current_ >= GetCount()) current_ = GetCount() - 1;
  return ok;
}

void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  // -1 means no page: IsChildShown is then false for every index.
  current_ = -1;
}

// Only the current page is painted and hit-tested. Hidden pages still get positions from SetPos.
bool CTabLayoutUI::IsChildShown(int index) const { return index == current_; }

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Selecting the current page again succeeds, with no notification.
  if (index == current_) return true;
  int old = current_;
  // The manager drops the input state it holds for the page that is being hidden.
  if (manager_ && old >= 0 && old < GetCount()) manager_->DropInputState(GetItemAt(old));
  current_ = index;
  NeedUpdate();
  toolkit::accessibility::ChildrenChanged(this);
  if (manager_) {
    // wParam carries the new index and lParam the old one, which can be -1.
    manager_->SendNotify(this, kNotifyTabSelect, static_cast<WPARAM>(index),
                         static_cast<LPARAM>(old));
    toolkit::WriteTreeDumpIfRequested();
  }
  // Accessibility hears of the page change even when there is no manager.
  toolkit::accessibility::PageChanged(this);
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

// Like the plain container, except that the width is not reduced to zero when the padded box has
// no room.
void CTabLayoutUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  RECT inner = InnerRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item);
      continue;
    }
    // Every page is laid out, so the tree of hidden pages has real rectangles too.
    RECT p = item->GetPadding();
    RECT box{inner.left + p.left, inner.top + p.top, inner.right - p.right,
             inner.bottom - p.bottom};
    SIZE size = item->EstimateSize({box.Width(), box.Height()});
    if (size.cx > 0) box.right = box.left + size.cx;
    if (size.cy > 0) box.bottom = box.top + size.cy;
    item->SetPos(box, false);
  }
}

}  // namespace ui
