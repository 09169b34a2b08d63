/*
 * Turns an image attribute string into an ImageDescription. A text with no '=' is taken whole as a
 * file name, with leading and trailing blanks and tabs trimmed. Any other text is parsed as an
 * attribute list, and each known name fills one field, later entries overwriting earlier ones.
 * Unknown names, and values that fail to parse, leave the current value in place.
 */
#include "toolkit/image_description.h"

#include "toolkit/property_table.h"

namespace ui {

ImageDescription ParseImageDescription(std::string_view text) {
  ImageDescription desc;
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return desc;
  text.remove_prefix(first);
  if (text.find('=') == std::string_view::npos) {
    // A bare file name.
    std::size_t last = text.find_last_not_of(" \t");
    desc.file = std::string(text.substr(0, last + 1));
    return desc;
  }
  for (auto& [name, value] : ParseAttributeList(text)) {
    if (name == "file" || name == "res") {
      desc.file = value;
    } else if (name == "source") {
      if (auto rc = attr::Rect(value)) {
        desc.source = *rc;
        desc.hasSource = true;
      }
    } else if (name == "corner") {
      desc.corner = attr::Rect(value).value_or(desc.corner);
    } else if (name == "dest") {
      if (auto rc = attr::Rect(value)) {
        desc.dest = *rc;
        desc.hasDest = true;
      }
    } else if (name == "fade") {
      int fade = attr::Int(value).value_or(desc.fade);
      // Clamped into 0..255, so "fade=300" stores 255 and "fade=-5" stores 0; an unparsable value
      // keeps the previous fade.
      desc.fade = fade < 0 ? 0 : (fade > 255 ? 255 : fade);
    } else if (name == "hole") {
      desc.hole = attr::Bool(value).value_or(desc.hole);
    } else if (name == "xtiled") {
      desc.xtiled = attr::Bool(value).value_or(desc.xtiled);
    } else if (name == "ytiled") {
      desc.ytiled = attr::Bool(value).value_or(desc.ytiled);
    }
  }
  return desc;
}

}  // namespace ui
