/*
 * Implements a one-line text edit on top of the label. The text lives in text_, the selection is
 * an anchor_ and caret_ pair in UTF-16 units, and input-method text waits in composition_, which
 * is drawn but never stored. DoEvent turns keys, clicks, typed text and compositions into calls to
 * MoveCaret, ReplaceSel or DeleteSelection, and each edit ends in NotifyChanged for repaint,
 * accessibility and the "textchanged" notice. Every replacement of the text passes through
 * TakeText, which wipes the buffer being given up. PaintText rebuilds the shown string, scroll
 * offset and caret rectangle from this state on each paint.
 */
#include "toolkit/edit.h"

#include <cairo.h>

#include <algorithm>

#include "platform/secure_zero.h"
#include "platform/text.h"
#include "toolkit/accessibility.h"
#include "toolkit/clipboard.h"
#include "toolkit/paint_context.h"
#include "toolkit/paint_manager.h"
#include "toolkit/text_lock.h"

namespace ui {

namespace {

using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

}  // namespace

CEditUI::CEditUI() {
  // Four pixels of left and right padding keep the text and caret off the control's edges.
  textPadding_ = {4, 0, 4, 0};
  SetBkColor(0);
}

const PropertyTable& CEditUI::Properties() const {
  using C = CEditUI;
  // Built once and chained to the label's table, so label attributes still apply. "tipvalue" and
  // "tipvaluecolor" are aliases of the prompt settings, and the image states other than
  // "normalimage" are accepted and have no effect.
  static const PropertyTable table(
      &CLabelUI::LabelProperties(),
      {
          {"password", Bind(&C::SetPasswordMode, attr::Bool)},
          {"passwordchar",
           [](CControlUI& c, std::string_view v) {
             std::u16string s = CDuiString::FromUtf8(v);
             // Only the first UTF-16 unit of the value is used; an empty value leaves the current
             // mark as it is.
             if (!s.empty()) static_cast<C&>(c).SetPasswordChar(s[0]);
           }},
          {"maxchar", Bind(&C::SetMaxChar, attr::Int)},
          {"readonly", Bind(&C::SetReadOnly, attr::Bool)},
          {"numberonly", Bind(&C::SetNumberOnly, attr::Bool)},
          {"prompttext",
           [](CControlUI& c, std::string_view v) {
             static_cast<C&>(c).SetPromptText(CDuiString(std::string(v)));
           }},
          {"tipvalue",
           [](CControlUI& c, std::string_view v) {
             static_cast<C&>(c).SetPromptText(CDuiString(std::string(v)));
           }},
          {"prompttextcolor", Bind(&C::SetPromptTextColor, attr::Color)},
          {"tipvaluecolor", Bind(&C::SetPromptTextColor, attr::Color)},
          {"nativebkcolor", Bind(&C::SetNativeEditBkColor, attr::Color)},
          {"normalimage",
           [](CControlUI& c, std::string_view v) { c.SetBkImage(CDuiString(std::string(v))); }},
          {"hotimage", Ignored()},
          {"focusedimage", Ignored()},
          {"disabledimage", Ignored()},
      });
  return table;
}

CEditUI::~CEditUI() { WipeText(); }

// Zeroes the units where they lie, through the string's own buffer; TakeText calls it before
// assigning, so the old buffer is cleared before it is released.
void CEditUI::WipeText() { platform::SecureZero(const_cast<std::u16string&>(text_.str())); }

void CEditUI::TakeText(std::u16string next) {
  WipeText();
  text_ = CDuiString(std::move(next));
}

void CEditUI::SetText(const CDuiString& text) {
  std::u16string_view view = text.view();
  // The text is copied and cut before TakeText wipes the current text, which matters when
  // SetMaxChar passes text_ itself in.
  std::u16string clipped(platform::TruncateUtf16(view, static_cast<std::size_t>(maxChar_)));
  const int length = static_cast<int>(clipped.size());
  TakeText(std::move(clipped));
  // Setting the text leaves no selection and puts the caret at the end. Any composition is dropped
  // because it was placed against the old selection.
  caret_ = anchor_ = length;
  composition_.clear();
  Invalidate();
  toolkit::accessibility::TextChanged(this);
}

void CEditUI::SetMaxChar(int max) {
  // A negative limit is stored as 0, which leaves no room for any later insertion.
  maxChar_ = max < 0 ? 0 : max;
  // Only text longer than the new limit goes through SetText, so shrinking the limit also moves
  // the caret to the end, while raising it leaves caret and selection alone.
  if (text_.GetLength() > maxChar_) SetText(text_);
}

void CEditUI::SetPasswordMode(bool on) {
  password_ = on;
  // Turning masking on drops any composition, which is drawn from the raw typed units and would
  // show them unmasked.
  if (on) composition_.clear();
  Invalidate();
  toolkit::accessibility::TextChanged(this);
}
void CEditUI::SetPasswordChar(char16_t ch) {
  passwordChar_ = ch;
  Invalidate();
}
void CEditUI::SetReadOnly(bool on) {
  readOnly_ = on;
  // A read-only edit takes no input-method text, so a pending one is dropped.
  if (on) composition_.clear();
  Invalidate();
}
void CEditUI::SetPromptText(const CDuiString& text) {
  prompt_ = text;
  Invalidate();
}
void CEditUI::SetPromptTextColor(DWORD color) {
  promptColor_ = color;
  Invalidate();
}
void CEditUI::SetNativeEditBkColor(DWORD color) {
  nativeBkColor_ = color;
  Invalidate();
}

void CEditUI::SetSel(int start, int end) {
  int len = text_.GetLength();
  // An end below 0 or past the text means the end. The anchor takes start and the caret takes end,
  // so start may lie after end; GetSelStart and GetSelEnd put them in order. For example,
  // SetSel(5, -1) on a 3-unit text gives anchor 3 and caret 3.
  if (end < 0 || end > len) end = len;
  start = std::clamp(start, 0, len);
  anchor_ = start;
  caret_ = end;
  Invalidate();
}

void CEditUI::SetSelNone() {
  anchor_ = caret_;
  Invalidate();
}

void CEditUI::SetComposition(std::u16string_view text, int cursor) {
  std::u16string clean;
  // In password or read-only mode clean stays empty, so any call there clears the composition.
  if (!password_ && !readOnly_) {
    for (char16_t c : text)
      if (c >= 0x20 && c != 0x7F) clean += c;
  }
  // For example, cursor 9 with 4 kept units becomes 4.
  cursor = std::clamp(cursor, 0, static_cast<int>(clean.size()));
  // An unchanged composition returns early and triggers no repaint.
  if (clean == composition_ && cursor == compositionCursor_) return;
  composition_ = std::move(clean);
  compositionCursor_ = cursor;
  Invalidate();
}

bool CEditUI::GetCaretRect(RECT& rc) const {
  // caretRect_ is set only when PaintText drew a caret, so this is false before the first paint
  // and while unfocused or read-only.
  if (!IsFocused() || caretRect_.IsEmpty()) return false;
  rc = caretRect_;
  return true;
}

int CEditUI::GetSelStart() const { return std::min(anchor_, caret_); }
int CEditUI::GetSelEnd() const { return std::max(anchor_, caret_); }

void CEditUI::NotifyChanged() {
  Invalidate();
  toolkit::accessibility::TextChanged(this);
  if (manager_) manager_->SendNotify(this, kNotifyTextChanged);
}

void CEditUI::DeleteSelection() {
  // Works on a copy that is handed to TakeText, so the old buffer is wiped rather than edited in
  // place. The caret collapses to where the selection began.
  std::u16string text = text_.str();
  int start = GetSelStart(), end = GetSelEnd();
  text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  TakeText(std::move(text));
  caret_ = anchor_ = start;
}

void CEditUI::ReplaceSel(std::u16string_view input) {
  // Every buffer here is sized once and wiped when done: the text may be a
  // password, and a buffer that grows leaves its old copy in freed memory.
  std::u16string clean;
  clean.reserve(input.size());
  for (char16_t c : input) {
    if (c < 0x20 || c == 0x7F) continue;  // line breaks and control characters
    // In number-only mode only ASCII digits survive, so pasting "1a2" inserts "12".
    if (numberOnly_ && (c < u'0' || c > u'9')) continue;
    clean += c;
  }
  int selected = GetSelEnd() - GetSelStart();
  // The room is the limit minus what stays once the selection is gone. For example, with maxChar_
  // 10, text of 8 units and 3 selected, 10 - 5 = 5 units may go in. The max with 0 covers text
  // already over the limit.
  std::size_t room =
      static_cast<std::size_t>(std::max(0, maxChar_ - (text_.GetLength() - selected)));
  clean.resize(platform::TruncateUtf16(clean, room).size());
  // With nothing to insert and nothing selected the text is unchanged and no notice is sent. An
  // empty insertion over a selection still deletes it and notifies.
  if (clean.empty() && selected == 0) {
    platform::SecureZero(clean);
    return;
  }
  // Deleting first moves caret_ to the selection start, which is where the cleaned input is
  // inserted.
  DeleteSelection();
  std::u16string text;
  // Reserving the final size lets the append and the insert work in one buffer.
  text.reserve(static_cast<std::size_t>(text_.GetLength()) + clean.size());
  text.append(text_.view());
  text.insert(static_cast<std::size_t>(caret_), clean);
  TakeText(std::move(text));
  caret_ += static_cast<int>(clean.size());
  anchor_ = caret_;
  platform::SecureZero(clean);
  NotifyChanged();
}

int CEditUI::PrevBoundary(int pos) const {
  if (pos <= 0) return 0;
  --pos;
  // Stepping back over a low surrogate that follows a high surrogate skips the whole pair. For
  // example, with a pair at units 1 and 2, PrevBoundary(3) goes to 2 and then to 1.
  if (pos > 0 && IsLowSurrogate(text_.GetAt(pos)) && IsHighSurrogate(text_.GetAt(pos - 1))) --pos;
  return pos;
}

int CEditUI::NextBoundary(int pos) const {
  int len = text_.GetLength();
  if (pos >= len) return len;
  ++pos;
  // Symmetrically, with a pair at units 1 and 2, NextBoundary(1) goes to 2 and then to 3.
  if (pos < len && IsLowSurrogate(text_.GetAt(pos)) && IsHighSurrogate(text_.GetAt(pos - 1))) ++pos;
  return pos;
}

void CEditUI::MoveCaret(int to, bool extend) {
  const int before = caret_;
  caret_ = std::clamp(to, 0, text_.GetLength());
  // When extending, the anchor stays put, which is how shift-moves grow the selection.
  if (!extend) anchor_ = caret_;
  Invalidate();
  if (caret_ != before) toolkit::accessibility::CaretMoved(this);
}

std::u16string CEditUI::DisplayText() const {
  if (!password_) return text_.str();
  // One passwordChar_ per code point, so a surrogate pair shows as a single mark.
  return std::u16string(platform::CodePointCount(text_.view()), passwordChar_);
}

int CEditUI::CaretFromPoint(PaintContext* ctx, POINT pt) const {
  std::u16string shown = DisplayText();
  int x = pt.x - (pos_.left + textPadding_.left);
  int index = ctx->TextIndexAtX(shown, font_, x);
  if (!password_) return index;
  // Masked text has one mark per code point: map back to UTF-16 units.
  int units = 0;
  // For example, index 2 over a text that starts with a surrogate pair maps to unit 3.
  for (int cp = 0; cp < index && units < text_.GetLength(); ++cp) units = NextBoundary(units);
  return units;
}

void CEditUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::kSetFocus:
    case EventType::kKillFocus:
      if (event.Type == EventType::kKillFocus) {
        // Losing focus collapses the selection onto the caret and drops the composition.
        anchor_ = caret_;
        composition_.clear();
      }
      Invalidate();
      return;
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      if (!IsEnabled()) return;
      if (manager_) {
        // The text engine lock is held while measuring. The 1x1 surface only provides a cairo
        // context for measurement and is destroyed before the caret moves.
        std::lock_guard textLock(toolkit::TextEngineMutex());
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(s);
        PaintContext ctx(cr, *manager_);
        int at = CaretFromPoint(&ctx, event.ptMouse);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        // A shift-click extends from the anchor; a double click then selects everything.
        MoveCaret(at, (event.modifiers & kModShift) != 0);
        if (event.Type == EventType::kDoubleClick) SetSelAll();
      }
      return;
    case EventType::kButtonUp:
    case EventType::kMouseMove:
      return;
    case EventType::kTextInput:
      // Committed text takes the place of what was being composed.
      if (!composition_.empty()) {
        composition_.clear();
        Invalidate();
      }
      if (!readOnly_ && IsEnabled()) ReplaceSel(event.text);
      return;
    case EventType::kComposition:
      // wParam carries the cursor offset inside the composition.
      if (IsEnabled()) SetComposition(event.text, static_cast<int>(event.wParam));
      return;
    case EventType::kKeyDown:
      // Key presses continue to the key switch below.
      break;
    default:
      CLabelUI::DoEvent(event);
      return;
  }
  bool shift = (event.modifiers & kModShift) != 0;
  bool ctrl = (event.modifiers & kModCtrl) != 0;
  switch (event.wParam) {
    case VK_LEFT:
      // Without shift, Left collapses an existing selection to its start instead of moving.
      if (!shift && GetSelStart() != GetSelEnd())
        MoveCaret(GetSelStart(), false);
      else
        MoveCaret(PrevBoundary(caret_), shift);
      break;
    case VK_RIGHT:
      if (!shift && GetSelStart() != GetSelEnd())
        MoveCaret(GetSelEnd(), false);
      else
        MoveCaret(NextBoundary(caret_), shift);
      break;
    case VK_HOME:
      MoveCaret(0, shift);
      break;
    case VK_END:
      MoveCaret(text_.GetLength(), shift);
      break;
    case platform::VK_BACK:
    case VK_DELETE:
      if (readOnly_) break;
      // Without a selection the key takes the character before or after the caret.
      if (GetSelStart() == GetSelEnd())
        anchor_ = event.wParam == VK_DELETE ? NextBoundary(caret_) : PrevBoundary(caret_);
      if (GetSelStart() != GetSelEnd()) {
        DeleteSelection();
        NotifyChanged();
      }
      break;
    case platform::VK_RETURN:
      // Return only notifies; ReplaceSel would drop a line break anyway.
      if (manager_) manager_->SendNotify(this, kNotifyReturn);
      break;
    case 'A':
      if (ctrl) SetSelAll();
      break;
    case 'C':
    case 'X':
      // Copy and cut are refused in password mode; in a read-only edit, cut copies without
      // deleting.
      if (ctrl && !password_ && GetSelStart() != GetSelEnd()) {
        toolkit::SetClipboardText(CDuiString::ToUtf8(
            text_.view().substr(static_cast<std::size_t>(GetSelStart()),
                                static_cast<std::size_t>(GetSelEnd() - GetSelStart()))));
        if (event.wParam == 'X' && !readOnly_) {
          DeleteSelection();
          NotifyChanged();
        }
      }
      break;
    case 'V':
      // Pasting goes through ReplaceSel, so control characters, number-only filtering and the
      // length limit all apply.
      if (ctrl && !readOnly_) ReplaceSel(CDuiString::FromUtf8(toolkit::GetClipboardText()));
      break;
    default:
      break;
  }
}

void CEditUI::PaintBkColor(PaintContext& ctx) {
  CLabelUI::PaintBkColor(ctx);
  // A value of 0 means no extra fill; otherwise the colour is filled one pixel inside the
  // control's edges, over the label's background.
  if (nativeBkColor_ != 0) {
    RECT inner{pos_.left + 1, pos_.top + 1, pos_.right - 1, pos_.bottom - 1};
    ctx.FillRect(inner, nativeBkColor_, GetBorderRound());
  }
}

int CEditUI::CharactersBefore(int units) const {
  const std::u16string_view text = text_.view();
  // For example, with a pair at units 1 and 2, CharactersBefore(3) is 2.
  return static_cast<int>(platform::CodePointCount(text.substr(
      0, static_cast<std::size_t>(std::clamp(units, 0, static_cast<int>(text.size()))))));
}

int CEditUI::UnitsBefore(int characters) const {
  const int length = text_.GetLength();
  int units = 0;
  // The loop stops at the end of the text, so asking for more characters than exist gives the full
  // length.
  for (int c = 0; c < characters && units < length; ++c) units = NextBoundary(units);
  return units;
}

int CEditUI::ShownUnits(int units) const {
  if (!password_) return units;
  return static_cast<int>(
      platform::CodePointCount(text_.view().substr(0, static_cast<std::size_t>(units))));
}

void CEditUI::PaintText(PaintContext& ctx) {
  // Cleared first, so an early return leaves GetCaretRect reporting false.
  caretRect_ = {};
  RECT rc{pos_.left + textPadding_.left, pos_.top + textPadding_.top,
          pos_.right - textPadding_.right, pos_.bottom - textPadding_.bottom};
  if (rc.IsEmpty()) return;
  std::u16string shown = DisplayText();
  int caretUnits = ShownUnits(caret_);
  // A composition shows in place of the selection (what committing it will
  // do), the caret inside it. Password edits never have one.
  const bool composing = !composition_.empty();
  int composedFrom = 0, composedTo = 0;
  if (composing) {
    std::u16string_view text = text_.view();
    composedFrom = GetSelStart();
    // composedTo is where the composition ends in the shown string, used for the underline.
    composedTo = composedFrom + static_cast<int>(composition_.size());
    shown = std::u16string(text.substr(0, static_cast<std::size_t>(composedFrom))) + composition_ +
            std::u16string(text.substr(static_cast<std::size_t>(GetSelEnd())));
    caretUnits = composedFrom + compositionCursor_;
  }
  // Keep the caret in view: shift the text left when it is longer than the box.
  int caretX = ctx.TextXAt(shown, font_, caretUnits);
  // For example, a box 100 wide with caretX 130 gives a shift of 32, and the caret is drawn at
  // rc.left + 98.
  int shift = std::max(0, caretX - rc.Width() + 2);
  int lineHeight = ctx.FontHeight(font_);
  // Centres the single line vertically in the padded box.
  int lineTop = rc.top + (rc.Height() - lineHeight) / 2;
  TextStyle style;
  style.font = font_;
  style.valign = valign_;
  // The prompt shows only when there is neither text nor composition.
  if (shown.empty()) {
    if (!prompt_.IsEmpty()) {
      style.color = promptColor_;
      style.align = align_;
      ctx.DrawText(rc, prompt_.view(), style);
    }
  } else {
    RECT textRc{rc.left - shift, rc.top, rc.right, rc.bottom};
    // No highlight while composing, because the composition already stands where the selection is.
    if (!composing && IsFocused() && GetSelStart() != GetSelEnd()) {
      int x1 = ctx.TextXAt(shown, font_, ShownUnits(GetSelStart())) + textRc.left;
      int x2 = ctx.TextXAt(shown, font_, ShownUnits(GetSelEnd())) + textRc.left;
      ctx.PushClip(rc);
      ctx.FillRect({x1, lineTop, x2, lineTop + lineHeight}, 0x663399FF);
      ctx.PopClip();
    }
    style.color = CurrentTextColor();
    style.align = TextAlign::kLeft;
    ctx.PushClip(rc);
    // The right edge is widened past the caret so the layout box is wide enough for the shifted
    // text; the clip pushed above keeps drawing inside rc.
    ctx.DrawText({textRc.left, textRc.top,
                  std::max(textRc.right, textRc.left + caretX + 4 + rc.Width()), textRc.bottom},
                 shown, style);
    if (composing) {
      // The composition is underlined along the line's bottom.
      int x1 = ctx.TextXAt(shown, font_, composedFrom) + textRc.left;
      int x2 = ctx.TextXAt(shown, font_, composedTo) + textRc.left;
      int y = lineTop + lineHeight - 1;
      ctx.FillRect({x1, y, x2, y + 1}, CurrentTextColor());
    }
    ctx.PopClip();
  }
  if (IsFocused() && !readOnly_) {
    // A one-pixel-wide caret, moved by the same shift as the text, and drawn only for a focused,
    // editable edit.
    int x = rc.left + caretX - shift;
    caretRect_ = {x, lineTop, x + 1, lineTop + lineHeight};
    ctx.FillRect(caretRect_, CurrentTextColor());
  }
}

// ---- RichEdit ----

const PropertyTable& CRichEditUI::Properties() const {
  // Chains to the edit's table. An unparsable "limittext" leaves the limit unchanged and the
  // handler returns false; the other rich-edit attributes are accepted and ignored.
  static const PropertyTable table(&CEditUI::Properties(),
                                   {
                                       {"limittext",
                                        [](CControlUI& c, std::string_view v) {
                                          auto limit = attr::Int(v);
                                          if (limit)
                                            static_cast<CRichEditUI&>(c).SetMaxChar(*limit);
                                          return limit.has_value();
                                        }},
                                       {"rich", Ignored()},
                                       {"wantreturn", Ignored()},
                                       {"wantctrlreturn", Ignored()},
                                       {"transparent", Ignored()},
                                       {"autovscroll", Ignored()},
                                       {"autohscroll", Ignored()},
                                   });
  return table;
}

}  // namespace ui
