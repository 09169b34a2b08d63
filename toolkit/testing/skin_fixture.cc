/*
 * Builds test skin material in memory: zip archives made with libzip from a name-to-content map,
 * and PNG images drawn with cairo and encoded into byte vectors. InstallSkin zips the files and
 * hands the archive to the paint manager as a pointer and length. It keeps every archive in a
 * static list so that the pointer stays valid.
 */
#include "toolkit/testing/skin_fixture.h"

#include <cairo.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "toolkit/paint_manager.h"

namespace toolkit::testing {

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes MakeZip(const std::map<std::string, Bytes>& files) {
  zip_error_t error;
  zip_error_init(&error);
  // The empty, growable buffer source receives the archive. zip_source_keep adds a reference so
  // the source survives zip_close and can be read back afterwards.
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open_from_source");
  for (const auto& [name, bytes] : files) {
    // The content is not copied (freep 0); libzip reads it at zip_close, so `files` must stay
    // alive until then.
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  // After closing, the source holds the finished archive, and its stat size gives the byte count
  // to read back in one call.
  zip_stat_t st;
  zip_source_stat(out, &st);
  Bytes result(static_cast<std::size_t>(st.size));
  zip_source_open(out);
  zip_source_read(out, result.data(), result.size());
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return result;
}

namespace {

// This is cairo's PNG stream callback: it appends each chunk to the Bytes vector passed as the
// closure.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Splits 0xAARRGGBB into channels in the range 0..1; for example, 0x80FF0000 gives red 1.0 at
// alpha 128/255.
void SetArgb(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                        (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// Takes ownership: the surface is destroyed after encoding, so callers must not touch it again.
Bytes Encode(cairo_surface_t* surface) {
  Bytes out;
  cairo_surface_write_to_png_stream(surface, Append, &out);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

Bytes SolidPng(int w, int h, std::uint32_t argb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // SOURCE writes the colour exactly as given, alpha included, instead of compositing it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetArgb(cr, argb);
  cairo_paint(cr);
  cairo_destroy(cr);
  return Encode(s);
}

Bytes NineBlockPng(int block, const std::uint32_t colors[9]) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * block, 3 * block);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (int i = 0; i < 9; ++i) {
    SetArgb(cr, colors[i]);
    // Block i goes to column i%3 and row i/3; for example, i=5 with block 4 fills x 8..11, y 4..7.
    cairo_rectangle(cr, (i % 3) * block, (i / 3) * block, block, block);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return Encode(s);
}

void InstallSkin(const std::map<std::string, Bytes>& files) {
  // Every archive a test installs stays alive to the end of the process: the
  // toolkit does not copy it.
  static std::vector<std::unique_ptr<Bytes>> keep;
  // Each archive sits behind a unique_ptr, so its data address stays fixed even when the vector
  // reallocates. Archives are never released.
  keep.push_back(std::make_unique<Bytes>(MakeZip(files)));
  if (!ui::CPaintManagerUI::SetResourceZip(keep.back()->data(), keep.back()->size()))
    throw std::runtime_error("not a zip");
}

}  // namespace toolkit::testing
