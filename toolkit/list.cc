/*
 * Implements the list and its rows. Selection lives in two places that SelectItem keeps in step:
 * the list's current_ index and each row's selected_ flag, which CListUI sets directly as a
 * friend. A row sends selection requests to its owner list when it has one, paints its background
 * from the list's item colours, and turns a click or Enter/Space into "itemclick". The list
 * measures its content in SetPos to clamp the scroll offset, and adjusts the selected index when
 * rows are removed.
 */
#include "toolkit/list.h"

#include <algorithm>

#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"

namespace ui {

// ---- ListContainerElement ----

const PropertyTable& CListContainerElementUI::Properties() const {
  static const PropertyTable table(&CContainerUI::Properties(),
                                   {
                                       {"selected",
                                        [](CControlUI& c, std::string_view v) {
                                          // The lambda returns false when the value does not
                                          // parse, leaving the flag as it was; setting selected_
                                          // here does not change the owner's current_.
                                          auto selected = attr::Bool(v);
                                          if (selected)
                                            static_cast<CListContainerElementUI&>(c).selected_ =
                                                *selected;
                                          return selected.has_value();
                                        }},
                                   });
  return table;
}

CListUI* CListContainerElementUI::GetOwner() const {
  return ControlCast<CListUI>(parent_);
}

int CListContainerElementUI::GetIndex() const {
  CListUI* owner = GetOwner();
  return owner ? owner->GetItemIndex(const_cast<CListContainerElementUI*>(this)) : -1;
}

bool CListContainerElementUI::Select(bool select) {
  CListUI* owner = GetOwner();
  // With an owner, selecting goes through SelectItem, which clears the old row and sends
  // "itemselect"; deselecting does so only when this row is the current one. In every other case
  // only the local flag changes.
  if (owner) {
    if (select) return owner->SelectItem(GetIndex());
    if (owner->GetCurSel() == GetIndex()) return owner->SelectItem(-1);
  }
  selected_ = select;
  Invalidate();
  return true;
}

bool CListContainerElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (manager_) manager_->SendNotify(this, kNotifyItemClick);
  return true;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::kMouseEnter:
    case EventType::kMouseLeave:
      // Enter and leave only toggle hot tracking; they are not passed to the base layout.
      hot_ = event.Type == EventType::kMouseEnter;
      Invalidate();
      return;
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      // Selection happens on press, activation on release only if the pointer is still inside, so
      // dragging off a row cancels the click.
      if (IsEnabled()) Select(true);
      return;
    case EventType::kButtonUp:
      if (IsEnabled() && pos_.Contains(event.ptMouse)) Activate();
      return;
    case EventType::kKeyDown:
      if (event.wParam == platform::VK_RETURN || event.wParam == VK_SPACE) {
        Activate();
        return;
      }
      break;
    default:
      break;
  }
  CHorizontalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::PaintBkColor(PaintContext& ctx) {
  CListUI* owner = GetOwner();
  DWORD color = 0;
  if (owner) {
    // Selected beats hot, which beats the plain item colour; the plain colour applies only when
    // the row has no background of its own. Zero means unset, and with nothing chosen the row
    // paints its own background.
    if (selected_ && owner->GetItemSelectedBkColor() != 0)
      color = owner->GetItemSelectedBkColor();
    else if (hot_ && owner->GetItemHotBkColor() != 0)
      color = owner->GetItemHotBkColor();
    else if (owner->GetItemBkColor() != 0 && GetBkColor() == 0)
      color = owner->GetItemBkColor();
  }
  if (color != 0) {
    ctx.FillRect(pos_, color, GetBorderRound());
    return;
  }
  CHorizontalLayoutUI::PaintBkColor(ctx);
}

// ---- List ----

const PropertyTable& CListUI::Properties() const {
  using C = CListUI;
  static const PropertyTable table(
      &CContainerUI::Properties(),
      {
          {"itembkcolor", Bind(&C::SetItemBkColor, attr::Color)},
          {"itemhotbkcolor", Bind(&C::SetItemHotBkColor, attr::Color)},
          {"itemselectedbkcolor", Bind(&C::SetItemSelectedBkColor, attr::Color)},
          {"itemtextcolor", Ignored()},
          {"itemselectedtextcolor", Ignored()},
          {"itemhottextcolor", Ignored()},
          {"itemfont", Ignored()},
          {"itemalign", Ignored()},
          {"itemshowhtml", Ignored()},
          {"itemlinecolor", Ignored()},
          {"header", Ignored()},
          {"multiexpanding", Ignored()},
      });
  return table;
}

bool CListUI::SelectItem(int index, bool takeFocus) {
  // Indexes past the end fail; any negative index is stored as -1, clearing the selection.
  // Reselecting the current index returns true without notifying.
  if (index >= GetCount()) return false;
  if (index == current_) return true;
  if (auto* old = ControlCast<CListContainerElementUI>(current_ >= 0 ? GetItemAt(current_)
                                                                   : nullptr)) {
    old->selected_ = false;
    old->Invalidate();
  }
  current_ = index < 0 ? -1 : index;
  if (current_ >= 0) {
    auto* row = ControlCast<CListContainerElementUI>(GetItemAt(current_));
    if (row) {
      row->selected_ = true;
      if (takeFocus) row->SetFocus();
    }
  }
  Invalidate();
  // The new index travels in WPARAM, -1 when cleared; it is sent even if the item there is not a
  // row and so could not be marked.
  if (manager_) manager_->SendNotify(this, kNotifyItemSelect, static_cast<WPARAM>(current_));
  return true;
}

bool CListUI::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Keeps current_ on the same row: removing it clears the selection, and removing an earlier row
  // shifts it down, so current 5 with row 2 removed becomes 4.
  if (index == current_)
    current_ = -1;
  else if (index < current_)
    --current_;
  return CContainerUI::RemoveAt(index);
}

void CListUI::RemoveAll() {
  // The scroll offset is reset along with the selection.
  current_ = -1;
  scrollY_ = 0;
  CContainerUI::RemoveAll();
}

void CListUI::SetPos(RECT rc, bool needInvalidate) {
  // Rows are expected to have a height; one without counts as 30 for scrolling.
  contentHeight_ = 0;
  // Three visible rows of heights 30, unset (30) and 40, with child padding 5 and no row padding,
  // give 30 + 35 + 45 = 110; a view of 100 then clamps scrollY_ to 0..10.
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible() || item->IsFloat()) continue;
    int h = item->GetFixedHeight() > 0 ? item->GetFixedHeight() : 30;
    RECT p = item->GetPadding();
    contentHeight_ += h + p.top + p.bottom + (i > 0 ? childPadding_ : 0);
  }
  int view = rc.Height() - inset_.top - inset_.bottom;
  // Clamping happens here, not in Scroll, so the offset can overshoot until NeedUpdate brings the
  // next layout pass.
  scrollY_ = std::clamp(scrollY_, 0, std::max(0, contentHeight_ - view));
  CVerticalLayoutUI::SetPos(rc, needInvalidate);
}

void CListUI::Scroll(int dy) {
  scrollY_ += dy;
  NeedUpdate();
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == EventType::kScrollWheel) {
    // A positive wheel delta scrolls up 40 pixels and any other delta scrolls down 40; the event
    // is not passed on.
    Scroll(static_cast<int>(static_cast<std::intptr_t>(event.wParam)) > 0 ? -40 : 40);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::DoPaint(PaintContext& ctx) { CVerticalLayoutUI::DoPaint(ctx); }

CControlUI* CListUI::FindControlAt(POINT pt) { return CVerticalLayoutUI::FindControlAt(pt); }

}  // namespace ui
