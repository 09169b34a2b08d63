/*
 * Progress bar and slider controls. CProgressUI keeps a value clamped into [min_, max_], turns it
 * into a filled rectangle that grows from the left (horizontal) or from the bottom, and paints
 * that part with a colour and/or a clipped fore image; its text can show a percentage. CSliderUI
 * adds a thumb placed by the same fraction, plus mouse dragging that maps a point back to a value
 * and sends kNotifyValueChanged when the value moves. Each value setter repaints and reports to
 * accessibility.
 */
#include "toolkit/progress.h"

#include <algorithm>
#include <string>

#include "toolkit/accessibility.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"

namespace ui {

// Built once, as a function-local static, on top of the label's table; "hor" and "horizontal" both
// reach SetHorizontal, and "isstretchfore" is accepted but has no effect.
const PropertyTable& CProgressUI::Properties() const {
  using C = CProgressUI;
  static const PropertyTable table(
      &CLabelUI::LabelProperties(),
      {
          {"min", Bind(&C::SetMinValue, attr::Int)},
          {"max", Bind(&C::SetMaxValue, attr::Int)},
          {"value", Bind(&C::SetValue, attr::Int)},
          {"hor", Bind(&C::SetHorizontal, attr::Bool)},
          {"horizontal", Bind(&C::SetHorizontal, attr::Bool)},
          {"foreimage",
           [](CControlUI& c, std::string_view v) {
             static_cast<C&>(c).SetForeImage(CDuiString(std::string(v)));
           }},
          {"forecolor", Bind(&C::SetForeColor, attr::Color)},
          {"showtext", Bind(&C::SetShowText, attr::Bool)},
          {"isstretchfore", Ignored()},
      });
  return table;
}

void CProgressUI::SetMinValue(int v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  value_ = std::clamp(value_, min_, max_);
  Invalidate();
  toolkit::accessibility::ValueChanged(this);
}

// Mirror of SetMinValue: lowering max below min pulls min down to it before the value is clamped.
void CProgressUI::SetMaxValue(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  value_ = std::clamp(value_, min_, max_);
  Invalidate();
  toolkit::accessibility::ValueChanged(this);
}

// Clamps before comparing, so an out-of-range value that clamps to the current one causes no
// repaint or accessibility event.
void CProgressUI::SetValue(int v) {
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  toolkit::accessibility::ValueChanged(this);
}

void CProgressUI::SetHorizontal(bool on) {
  horizontal_ = on;
  Invalidate();
}
void CProgressUI::SetForeImage(const CDuiString& image) {
  foreImage_ = image;
  Invalidate();
}
void CProgressUI::SetForeColor(DWORD color) {
  foreColor_ = color;
  Invalidate();
}
void CProgressUI::SetShowText(bool on) {
  showText_ = on;
  Invalidate();
}

// Example: width 200, range 0..100, value 25 gives fraction 0.25 and right = left + 50. An empty
// range yields a zero-width rectangle, which PaintStatusImage skips.
RECT CProgressUI::FillRect() const {
  RECT rc = pos_;
  if (max_ <= min_) return {rc.left, rc.top, rc.left, rc.bottom};
  double fraction = static_cast<double>(value_ - min_) / (max_ - min_);
  if (horizontal_) {
    rc.right = rc.left + static_cast<int>(rc.Width() * fraction + 0.5);
  } else {
    rc.top = rc.bottom - static_cast<int>(rc.Height() * fraction + 0.5);
  }
  return rc;
}

void CProgressUI::PaintStatusImage(PaintContext& ctx) {
  RECT fill = FillRect();
  if (fill.IsEmpty()) return;
  // A fore colour of 0 means no colour fill.
  if (foreColor_ != 0) ctx.FillRect(fill, foreColor_, GetBorderRound());
  if (!foreImage_.IsEmpty()) {
    // The fore image covers the whole bar; only the filled part shows.
    ctx.PushClip(fill);
    DrawImage(ctx, foreImage_);
    ctx.PopClip();
  }
}

std::u16string CProgressUI::DisplayText() const {
  if (!showText_) return text_.str();
  // Integer division truncates: range 0..3 with value 2 shows "66%".
  int percent = max_ > min_ ? (value_ - min_) * 100 / (max_ - min_) : 0;
  return CDuiString(std::to_string(percent) + "%").str();
}

// ---- Slider ----

const PropertyTable& CSliderUI::Properties() const {
  using C = CSliderUI;
  // Adapts a setter that takes a CDuiString to the table's string_view setter signature.
  auto image = [](void (C::*setter)(const CDuiString&)) -> PropertyTable::Setter {
    return [setter](CControlUI& c, std::string_view v) {
      (static_cast<C&>(c).*setter)(CDuiString(std::string(v)));
    };
  };
  static const PropertyTable table(&CProgressUI::Properties(),
                                   {
                                       {"thumbimage", image(&C::SetThumbImage)},
                                       {"thumbhotimage", image(&C::SetThumbHotImage)},
                                       {"thumbpushedimage", image(&C::SetThumbPushedImage)},
                                       {"thumbsize", Bind(&C::SetThumbSize, attr::Size)},
                                       {"step", Ignored()},
                                       {"sendmove", Ignored()},
                                   });
  return table;
}

void CSliderUI::SetThumbImage(const CDuiString& image) {
  thumbImage_ = image;
  Invalidate();
}
void CSliderUI::SetThumbHotImage(const CDuiString& image) {
  thumbHotImage_ = image;
  Invalidate();
}
void CSliderUI::SetThumbPushedImage(const CDuiString& image) {
  thumbPushedImage_ = image;
  Invalidate();
}
void CSliderUI::SetThumbSize(SIZE size) {
  thumbSize_ = size;
  Invalidate();
}

// The thumb travels over the length minus its own size, so it stays inside pos_. Example: width
// 200, thumb 20, fraction 0.5 gives x = left + 90; vertically, the minimum value puts the thumb at
// the bottom.
RECT CSliderUI::GetThumbRect() const {
  double fraction = max_ > min_ ? static_cast<double>(value_ - min_) / (max_ - min_) : 0;
  if (horizontal_) {
    int x = pos_.left + static_cast<int>((pos_.Width() - thumbSize_.cx) * fraction + 0.5);
    int y = pos_.top + (pos_.Height() - thumbSize_.cy) / 2;
    return {x, y, x + thumbSize_.cx, y + thumbSize_.cy};
  }
  int y = pos_.bottom - thumbSize_.cy -
          static_cast<int>((pos_.Height() - thumbSize_.cy) * fraction + 0.5);
  int x = pos_.left + (pos_.Width() - thumbSize_.cx) / 2;
  return {x, y, x + thumbSize_.cx, y + thumbSize_.cy};
}

// Inverse of GetThumbRect: the point is taken as the thumb's centre. Example: left 0, width 220,
// thumb 20, pt.x 110 gives (110 - 10) / 200 = 0.5, so 50 in a 0..100 range. span is at least 1 to
// avoid dividing by zero.
void CSliderUI::SetValueFromPoint(POINT pt) {
  double fraction;
  if (horizontal_) {
    int span = std::max(1, pos_.Width() - thumbSize_.cx);
    fraction = static_cast<double>(pt.x - pos_.left - thumbSize_.cx / 2) / span;
  } else {
    int span = std::max(1, pos_.Height() - thumbSize_.cy);
    fraction = static_cast<double>(pos_.bottom - pt.y - thumbSize_.cy / 2) / span;
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  int old = value_;
  SetValue(min_ + static_cast<int>((max_ - min_) * fraction + 0.5));
  // Notifies only when the value really changed.
  if (value_ != old && manager_) manager_->SendNotify(this, kNotifyValueChanged);
}

// A press starts a drag only on an enabled slider and jumps the thumb to the point; moves follow
// only while dragging.
void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      if (IsEnabled()) {
        dragging_ = true;
        SetValueFromPoint(event.ptMouse);
      }
      return;
    case EventType::kMouseMove:
      if (dragging_) SetValueFromPoint(event.ptMouse);
      return;
    case EventType::kButtonUp:
      dragging_ = false;
      Invalidate();
      return;
    case EventType::kMouseEnter:
    case EventType::kMouseLeave:
      hot_ = event.Type == EventType::kMouseEnter;
      Invalidate();
      return;
    default:
      CProgressUI::DoEvent(event);
  }
}

void CSliderUI::PaintStatusImage(PaintContext& ctx) {
  CProgressUI::PaintStatusImage(ctx);
  // The pushed image wins during a drag, then the hot image, then the plain thumb image.
  const CDuiString* image = &thumbImage_;
  if (dragging_ && !thumbPushedImage_.IsEmpty())
    image = &thumbPushedImage_;
  else if (hot_ && !thumbHotImage_.IsEmpty())
    image = &thumbHotImage_;
  if (image->IsEmpty()) return;
  RECT thumb = GetThumbRect();
  ctx.DrawImage(thumb, ParseImageDescription(image->ToUtf8()));
}

}  // namespace ui
