/*
 * Test helpers that compare two images pixel by pixel and save one as a PNG through cairo.
 * Differences counts pixels whose red, green or blue byte is more than 2 apart and records the
 * first such pixel as text. WriteImage copies the pixels row by row into a cairo RGB24 surface and
 * writes it to a file.
 */
#include "toolkit/testing/image_compare.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace toolkit::testing {

int Differences(const Image& a, const Image& b, std::string& where, bool opaqueOfBOnly) {
  if (a.width != b.width || a.height != b.height) {
    where = "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
            std::to_string(b.width) + "x" + std::to_string(b.height);
    // One more than a's pixel count is above any count two same-sized images can give; for
    // example, 2x2 against 3x3 returns 5.
    return a.width * a.height + 1;
  }
  int count = 0;
  // Both pixel vectors are expected to hold width*height entries, because b is indexed with a's
  // size.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (opaqueOfBOnly && b.pixels[i] >> 24 != 0xFF) continue;
    bool differs = false;
    // Only the low three bytes are compared, so the top (alpha) byte never counts. For example,
    // 0x80 against 0x82 matches, but 0x80 against 0x83 differs.
    for (int shift : {0, 8, 16}) {
      const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
      const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      differs = differs || std::abs(ca - cb) > 2;
    }
    // Post-increment means only the first differing pixel, while count goes from 0 to 1, writes
    // `where`. Its column and row come from the flat index: index 13 at width 5 is (3,2).
    if (differs && count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "(%zu,%zu): %06X and %06X",
                    i % static_cast<std::size_t>(a.width), i / static_cast<std::size_t>(a.width),
                    a.pixels[i] & 0xFFFFFFu, b.pixels[i] & 0xFFFFFFu);
      where = text;
    }
  }
  return count;
}

bool WriteImage(const Image& image, const std::string& path) {
  // Non-positive sizes return false before any surface is created.
  if (image.width <= 0 || image.height <= 0) return false;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are copied one at a time because the cairo stride may be wider than width*4. Each pixel
  // goes in as a native 32-bit word, which is how RGB24 stores it, with the top byte unused.
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + y * image.width, image.width,
                reinterpret_cast<std::uint32_t*>(data + y * stride));
  }
  // Cairo must be told the data was written directly before it encodes the surface.
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace toolkit::testing
