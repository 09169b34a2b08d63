/*
 * Implements PaintContext's drawing on a cairo context: rectangles with elliptic corners,
 * nine-slice images from the resource store, and text through pango. Each text call builds a new
 * PangoLayout from the manager's font table while holding the process-wide recursive text-engine
 * mutex, and releases the layout before it returns. Callers pass text positions as UTF-16 indices,
 * while pango works in UTF-8 byte offsets, so positions are converted in both directions. PushClip
 * and PopClip wrap cairo save and restore, so they must be called in balanced pairs; DrawImage
 * uses them around its slices when it is given a rounding.
 */
#include "toolkit/paint_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "toolkit/dui_string.h"
#include "toolkit/paint_manager.h"
#include "toolkit/resources.h"
#include "toolkit/text_lock.h"

namespace ui {

namespace {

// Colors are packed ARGB with alpha in the top byte, and each channel is scaled to 0..1. For
// example, 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha 128/255.
void SetColor(cairo_t* cr, DWORD argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

// `round` holds full corner diameters, so each radius is half of it, capped at half the side. For
// example, round {10,6} on an 8-wide rectangle gives rx = min(5, 4) = 4. If either radius is zero
// or less, a plain rectangle is used instead.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, SIZE round) {
  double rx = std::min<double>(round.cx / 2.0, w / 2.0);
  double ry = std::min<double>(round.cy / 2.0, h / 2.0);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Elliptic corners: scale a unit arc.
  auto corner = [&](double cx, double cy, double from) {
    // The transform is saved and restored around each arc, so the scale only shapes that arc. The
    // path stays in user space and the line width used by later strokes is not affected.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  // Starting a new sub-path keeps a stroke from joining the first arc to whatever point was
  // current before.
  cairo_new_sub_path(cr);
  // The corners go clockwise from the top-right. cairo_arc draws the straight edges between
  // consecutive arcs, and close_path adds the last edge.
  corner(x + w - rx, y + ry, -M_PI / 2);
  corner(x + w - rx, y + h - ry, 0);
  corner(x + rx, y + h - ry, M_PI / 2);
  corner(x + rx, y + ry, M_PI);
  cairo_close_path(cr);
}

// Draws the part `src` of `surface` stretched over `dst`.
void DrawPiece(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh,
               double dx, double dy, double dw, double dh, double alpha) {
  // Empty pieces are skipped, which also keeps the scale below from dividing by zero.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  cairo_surface_t* sub = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  // After translating to the destination, this scale maps the source piece onto the destination
  // size.
  cairo_scale(cr, dw / sw, dh / sh);
  cairo_set_source_surface(cr, sub, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // PAD repeats the piece's edge pixels outward, so filtering at a piece border does not blend in
  // transparency from outside the piece.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // A piece drawn at its own size, within 0.01 px, uses nearest-neighbour sampling to stay
  // pixel-exact. Stretched pieces are smoothed.
  bool unscaled = std::abs(dw - sw) < 0.01 && std::abs(dh - sh) < 0.01;
  cairo_pattern_set_filter(pattern, unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  if (alpha >= 1.0) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  cairo_surface_destroy(sub);
}

// Returns a new layout that the caller must g_object_unref. The font id goes through
// manager.GetFont, which falls back to the default font. An empty family becomes "Sans", and the
// size is set in absolute pixels.
PangoLayout* MakeLayout(cairo_t* cr, const CPaintManagerUI& manager, int font,
                        std::u16string_view text) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  const FontSpec& fontSpec = manager.GetFont(font);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, fontSpec.family.empty() ? "Sans" : fontSpec.family.c_str());
  pango_font_description_set_absolute_size(desc, fontSpec.size * PANGO_SCALE);
  pango_font_description_set_weight(desc, fontSpec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, fontSpec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  std::string utf8 = CDuiString::ToUtf8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  if (fontSpec.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // The layout holds its own reference to the attribute list, so releasing the local reference
    // next is fine.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

// Clamps the index to [0, size] and returns the UTF-8 byte length of the prefix before it. For
// example, u"éa" with index 1 gives 2.
int Utf8OffsetOf(std::u16string_view text, int utf16Index) {
  utf16Index = std::clamp(utf16Index, 0, static_cast<int>(text.size()));
  return static_cast<int>(CDuiString::ToUtf8(text.substr(0, utf16Index)).size());
}

}  // namespace

}  // namespace ui

namespace toolkit {
// A function-local static, created on first use. It is recursive because Render holds it while
// controls paint and call DrawText or MeasureText, which lock it again on the same thread.
std::recursive_mutex& TextEngineMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
}  // namespace toolkit

namespace ui {

void PaintContext::FillRect(RECT rc, DWORD color, SIZE round) {
  // Nothing is drawn for an empty rectangle or a color whose alpha byte is zero.
  if (rc.IsEmpty() || (color >> 24) == 0) return;
  RoundedPath(cr_, rc.left, rc.top, rc.Width(), rc.Height(), round);
  SetColor(cr_, color);
  cairo_fill(cr_);
}

void PaintContext::FillGradient(RECT rc, DWORD top, DWORD bottom, SIZE round) {
  if (rc.IsEmpty()) return;
  // A vertical gradient running from rc.top to rc.bottom in user coordinates. Unlike FillRect, it
  // draws even fully transparent colors.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, rc.top, 0, rc.bottom);
  auto stop = [&](double at, DWORD c) {
    cairo_pattern_add_color_stop_rgba(pattern, at, ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
  };
  stop(0, top);
  stop(1, bottom);
  RoundedPath(cr_, rc.left, rc.top, rc.Width(), rc.Height(), round);
  cairo_set_source(cr_, pattern);
  cairo_fill(cr_);
  cairo_pattern_destroy(pattern);
}

void PaintContext::StrokeRect(RECT rc, DWORD color, int width, SIZE round) {
  if (rc.IsEmpty() || width <= 0 || (color >> 24) == 0) return;
  double half = width / 2.0;
  // cairo strokes centred on the path, so the path is inset by half the width to keep the whole
  // stroke inside rc. For example, with rc 0..100 and width 2, the path runs 1..99 and the ink
  // covers 0..100.
  RoundedPath(cr_, rc.left + half, rc.top + half, rc.Width() - width, rc.Height() - width, round);
  SetColor(cr_, color);
  cairo_set_line_width(cr_, width);
  cairo_stroke(cr_);
}

bool PaintContext::DrawImage(RECT control, const ImageDescription& desc, SIZE round) {
  // An empty file name counts as success with nothing drawn; only a file missing from the store
  // returns false.
  if (desc.file.empty()) return true;
  const Image* image = ResourceStore::Get().GetImage(desc.file);
  if (!image) return false;
  RECT src = desc.hasSource ? desc.source : RECT{0, 0, image->width, image->height};
  // The source is cut to the image bounds, and the destination is offset from the control's
  // top-left and cut to the control.
  src = src.Intersect({0, 0, image->width, image->height});
  if (src.IsEmpty()) return true;
  RECT dst = control;
  if (desc.hasDest) {
    dst = desc.dest.Offset(control.left, control.top).Intersect(control);
  }
  if (dst.IsEmpty()) return true;
  // `fade` runs 0..255 and becomes an alpha of 0..1.
  double alpha = desc.fade / 255.0;
  bool clip = round.cx > 0 && round.cy > 0;
  if (clip) PushClip(control, round);

  // Nine slices: corners keep their size, edges stretch along one axis, the middle both.
  RECT c = desc.corner;
  // `right` is clamped to what `left` leaves, so left + right never exceeds the source width and
  // the middle slice is never negative; the same holds vertically.
  c.left = std::clamp(c.left, 0, src.Width());
  c.right = std::clamp(c.right, 0, src.Width() - c.left);
  c.top = std::clamp(c.top, 0, src.Height());
  c.bottom = std::clamp(c.bottom, 0, src.Height() - c.top);
  // When the destination is smaller than the corners, shrink them in proportion.
  double kx = (c.left + c.right) > dst.Width() && (c.left + c.right) > 0
                  ? static_cast<double>(dst.Width()) / (c.left + c.right)
                  : 1.0;
  // For example, corners of 10 + 10 drawn into a destination 15 wide give kx = 0.75, so each
  // corner becomes 7.5 px and the middle shrinks to nothing.
  double ky = (c.top + c.bottom) > dst.Height() && (c.top + c.bottom) > 0
                  ? static_cast<double>(dst.Height()) / (c.top + c.bottom)
                  : 1.0;
  // These are the four cut positions per axis. With source 0..30, corners 10/10 and destination
  // 0..100, the x cuts are 0,10,20,30 in the source and 0,10,90,100 in the destination.
  double sxs[4] = {static_cast<double>(src.left), static_cast<double>(src.left + c.left),
                   static_cast<double>(src.right - c.right), static_cast<double>(src.right)};
  double sys[4] = {static_cast<double>(src.top), static_cast<double>(src.top + c.top),
                   static_cast<double>(src.bottom - c.bottom), static_cast<double>(src.bottom)};
  double dxs[4] = {static_cast<double>(dst.left), dst.left + c.left * kx, dst.right - c.right * kx,
                   static_cast<double>(dst.right)};
  double dys[4] = {static_cast<double>(dst.top), dst.top + c.top * ky, dst.bottom - c.bottom * ky,
                   static_cast<double>(dst.bottom)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // `hole` leaves out the centre slice, so only the frame is drawn. Slices of zero size are
      // dropped by DrawPiece.
      if (desc.hole && row == 1 && col == 1) continue;
      DrawPiece(cr_, image->surface, sxs[col], sys[row], sxs[col + 1] - sxs[col],
                sys[row + 1] - sys[row], dxs[col], dys[row], dxs[col + 1] - dxs[col],
                dys[row + 1] - dys[row], alpha);
    }
  }
  if (clip) PopClip();
  return true;
}

namespace {

// `text` laid out in `rc` with `style`: what DrawText draws and MeasureText
// measures. The caller holds the text engine's lock.
PangoLayout* LayOutText(cairo_t* cr, const CPaintManagerUI& manager, RECT rc,
                        std::u16string_view text, const TextStyle& style) {
  PangoLayout* layout = MakeLayout(cr, manager, style.font, text);
  // The layout width is the rectangle's width, so text longer than that wraps or ellipsizes
  // instead of running past it.
  pango_layout_set_width(layout, rc.Width() * PANGO_SCALE);
  if (style.wrap) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (style.endEllipsis) {
      // A height limit is set only together with ellipsizing, so pango ends the last line that
      // fits with an ellipsis.
      pango_layout_set_height(layout, rc.Height() * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  } else {
    // Single-paragraph mode keeps line breaks in the text from starting new lines.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_ellipsize(layout,
                               style.endEllipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  }
  pango_layout_set_alignment(layout, style.align == TextAlign::kCenter  ? PANGO_ALIGN_CENTER
                                     : style.align == TextAlign::kRight ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
  return layout;
}

}  // namespace

void PaintContext::DrawText(RECT rc, std::u16string_view text, const TextStyle& style) {
  if (text.empty() || rc.IsEmpty() || (style.color >> 24) == 0) return;
  std::lock_guard lock(toolkit::TextEngineMutex());
  // MeasureText builds the same layout, so the sizes it reports match what is drawn here.
  PangoLayout* layout = LayOutText(cr_, manager_, rc, text, style);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  double y = rc.top;
  // For example, rc 0..40 with a 20-px layout gives y = 10 when centred, or y = 20 when aligned to
  // the bottom. Top alignment keeps rc.top.
  if (style.valign == TextVAlign::kCenter) y = rc.top + (rc.Height() - height) / 2.0;
  if (style.valign == TextVAlign::kBottom) y = rc.bottom - height;
  cairo_save(cr_);
  cairo_rectangle(cr_, rc.left, rc.top, rc.Width(), rc.Height());
  // Whatever overflows rc, such as wrapped lines beyond its height, is clipped away.
  cairo_clip(cr_);
  SetColor(cr_, style.color);
  cairo_move_to(cr_, rc.left, std::floor(y));
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

PaintContext::TextExtent PaintContext::MeasureText(RECT rc, std::u16string_view text,
                                                   const TextStyle& style) {
  // Empty text gives a zero size that is not ellipsized, without touching pango.
  if (text.empty()) return {};
  std::lock_guard lock(toolkit::TextEngineMutex());
  PangoLayout* layout = LayOutText(cr_, manager_, rc, text, style);
  TextExtent extent;
  pango_layout_get_pixel_size(layout, &extent.size.cx, &extent.size.cy);
  extent.ellipsized = pango_layout_is_ellipsized(layout);
  g_object_unref(layout);
  return extent;
}

int PaintContext::TextWidth(std::u16string_view text, int font) {
  std::lock_guard lock(toolkit::TextEngineMutex());
  // No width is set, so the text is measured as one unwrapped run.
  PangoLayout* layout = MakeLayout(cr_, manager_, font, text);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return width;
}

int PaintContext::TextXAt(std::u16string_view text, int font, int utf16Index) {
  std::lock_guard lock(toolkit::TextEngineMutex());
  PangoLayout* layout = MakeLayout(cr_, manager_, font, text);
  PangoRectangle pos;
  pango_layout_index_to_pos(layout, Utf8OffsetOf(text, utf16Index), &pos);
  g_object_unref(layout);
  // PANGO_PIXELS rounds pango units to whole pixels.
  return PANGO_PIXELS(pos.x);
}

int PaintContext::TextIndexAtX(std::u16string_view text, int font, int x) {
  std::lock_guard lock(toolkit::TextEngineMutex());
  PangoLayout* layout = MakeLayout(cr_, manager_, font, text);
  int index = 0, trailing = 0;
  // pango returns the byte index of the grapheme under x plus `trailing`, the number of characters
  // to skip when x lies in its trailing half.
  pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
  g_object_unref(layout);
  // Back from a UTF-8 byte offset to UTF-16 units.
  std::string utf8 = CDuiString::ToUtf8(text);
  index = std::clamp(index, 0, static_cast<int>(utf8.size()));
  const char* p = utf8.c_str() + index;
  // For example, in "aé" with x in the right half of é: index 1 and trailing 1 move p to byte 3,
  // and the UTF-8 prefix "aé" converts to a UTF-16 length of 2.
  for (int i = 0; i < trailing && *p; ++i) p = g_utf8_next_char(p);
  std::u16string head = CDuiString::FromUtf8(std::string_view(utf8.c_str(), p - utf8.c_str()));
  return static_cast<int>(head.size());
}

int PaintContext::FontHeight(int font) {
  std::lock_guard lock(toolkit::TextEngineMutex());
  // "Ag" has both an ascender and a descender, so the measured height covers the font's full line.
  PangoLayout* layout = MakeLayout(cr_, manager_, font, u"Ag");
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return height;
}

void PaintContext::PushClip(RECT rc, SIZE round) {
  // The save is undone by PopClip. Nested clips intersect with the enclosing ones.
  cairo_save(cr_);
  RoundedPath(cr_, rc.left, rc.top, rc.Width(), rc.Height(), round);
  cairo_clip(cr_);
}

void PaintContext::PopClip() { cairo_restore(cr_); }

}  // namespace ui
