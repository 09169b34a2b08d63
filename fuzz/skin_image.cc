// The skin's images (PNG, and GIF for the animations), decoded into the
// surfaces the controls draw.
//
// Input: the bytes of an image file. Every surface must have the size the
// decoder reports; an animation's frames and delays must pair up and its
// frames stay within a fixed memory budget.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "toolkit/resources.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  const std::vector<unsigned char> bytes(data, data + size);
  if (cairo_surface_t* still = ui::DecodeImage(bytes)) {
    Check(cairo_surface_status(still) == CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(still);
  }
  if (auto animation = ui::DecodeAnimation(bytes)) {
    Check(animation->frames.size() == animation->delaysMs.size());
    // Memory stays bounded whatever the file claims (a skin's animations
    // take well under a megabyte).
    std::uint64_t total = 0;
    for (const ui::Image& frame : animation->frames) {
      total += 4ull * static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height);
      Check(frame.surface && cairo_image_surface_get_width(frame.surface) == frame.width &&
            cairo_image_surface_get_height(frame.surface) == frame.height);
      cairo_surface_destroy(frame.surface);
    }
    Check(total <= (std::uint64_t{64} << 20));
  }
  return 0;
}
