/*
 * Turns skin archive bytes into cairo ARGB32 surfaces and caches them per file name for the whole
 * process. The declared dimensions in a file's header are checked against a 64 MiB budget before
 * any decoder runs, and only PNG and GIF pass; PNG goes through cairo's stream reader, GIF through
 * a GdkPixbuf loader whose frames are converted pixel by pixel. ResourceStore keeps image and
 * animation maps plus one shared set of failed names behind one mutex; SetArchive and Clear
 * destroy every cached surface, so pointers handed out earlier are valid only until then.
 */
#include "toolkit/resources.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "toolkit/skin_archive.h"

namespace ui {

namespace {

struct PngReader {
  const std::vector<unsigned char>* bytes;
  std::size_t offset = 0;
};

cairo_status_t ReadPngChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // cairo asks for exact lengths, so a truncated file fails here rather than reading past the
  // buffer.
  if (reader->offset + length > reader->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes->data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// A pixbuf (RGB(A), not premultiplied) as a premultiplied ARGB32 surface.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int w = gdk_pixbuf_get_width(pixbuf);
  int h = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Flushing before writing raw bytes and marking dirty after is what cairo requires for direct
  // access to image data.
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
    for (int x = 0; x < w; ++x, s += channels) {
      // Without alpha s[3] is never read and every pixel is opaque.
      unsigned a = alpha ? s[3] : 255;
      // Premultiplies with truncation: red 200 at alpha 128 becomes 200*128/255 = 100.
      unsigned r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

GdkPixbufAnimation* LoadAnimation(const std::vector<unsigned char>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  if (error) g_error_free(error);
  GdkPixbufAnimation* anim = nullptr;
  if (ok) {
    // The loader owns the animation it returns, so it takes a reference before the loader is
    // released.
    anim = gdk_pixbuf_loader_get_animation(loader);
    if (anim) g_object_ref(anim);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return anim;
}

// The most memory the frames of one animation, or one decoded image, may take.
constexpr std::uint64_t kMaxAnimationBytes = std::uint64_t{64} << 20;

// The number of images in a GIF file (0 when it is not one); `largest`
// receives the most pixels the canvas or any one image claims.
int CountGifFrames(const std::vector<unsigned char>& b, std::uint64_t* largest = nullptr) {
  if (b.size() < 13 || std::memcmp(b.data(), "GIF8", 4) != 0) return 0;
  auto area = [&](std::size_t at) {
    const auto little16 = [&](std::size_t i) {
      return static_cast<std::uint64_t>(b[i] | (b[i + 1] << 8));
    };
    return little16(at) * little16(at + 2);
  };
  if (largest) *largest = area(6);
  std::size_t i = 13;
  // A set top bit means a colour table follows, 3*2^(n+1) bytes for low bits n: n = 7 skips 768
  // bytes.
  if (b[10] & 0x80) i += 3u * (1u << ((b[10] & 7) + 1));
  auto skipSubBlocks = [&] {
    while (i < b.size() && b[i] != 0) i += b[i] + 1u;
    ++i;
  };
  int frames = 0;
  while (i < b.size()) {
    unsigned char kind = b[i++];
    // This kind ends the scan; an unknown kind also ends it, keeping the frames counted so far.
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      ++i;  // label
      skipSubBlocks();
    } else if (kind == 0x2C) {
      // An image needs nine descriptor bytes: its size at 4..7 and the packed byte at 8.
      if (i + 9 > b.size()) break;
      unsigned char packed = b[i + 8];
      if (largest) *largest = std::max(*largest, area(i + 4));
      i += 9;
      if (packed & 0x80) i += 3u * (1u << ((packed & 7) + 1));
      ++i;  // LZW minimum code size
      skipSubBlocks();
      ++frames;
    } else {
      break;
    }
  }
  return frames;
}

// True for a PNG or GIF file whose declared size fits the memory budget. The
// decoders allocate what the header claims before they read the pixels, so a
// file of a hundred bytes could otherwise ask for gigabytes.
bool DeclaredSizeFits(const std::vector<unsigned char>& b) {
  static const unsigned char kPngHeader[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 24 && std::memcmp(b.data(), kPngHeader, 8) == 0 &&
      std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    auto big32 = [&](std::size_t at) {
      return std::uint64_t{b[at]} << 24 | std::uint64_t{b[at + 1]} << 16 |
             std::uint64_t{b[at + 2]} << 8 | b[at + 3];
    };
    // Width and height are big-endian; at four bytes a pixel, 8192 by 2048 is exactly 64 MiB and
    // fits, one more row does not.
    return big32(16) * big32(20) * 4 <= kMaxAnimationBytes;
  }
  std::uint64_t largest = 0;
  // Anything neither PNG nor GIF fails here, so the pixbuf path below only ever sees GIF bytes.
  if (b.size() < 13 || std::memcmp(b.data(), "GIF8", 4) != 0) return false;
  CountGifFrames(b, &largest);
  return largest * 4 <= kMaxAnimationBytes;
}

}  // namespace

cairo_surface_t* DecodeImage(const std::vector<unsigned char>& bytes) {
  if (!DeclaredSizeFits(bytes)) return nullptr;
  static const unsigned char kPngMagic[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPngMagic, 4) == 0) {
    PngReader reader{&bytes};
    // cairo returns an error surface rather than null, so the status decides and the failed
    // surface is still destroyed.
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPngChunk, &reader);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_destroy(surface);
    return nullptr;
  }
  GdkPixbufAnimation* anim = LoadAnimation(bytes);
  if (!anim) return nullptr;
  cairo_surface_t* surface = nullptr;
  if (GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(anim)) {
    surface = SurfaceFromPixbuf(still);
  }
  g_object_unref(anim);
  return surface;
}

std::unique_ptr<Animation> DecodeAnimation(const std::vector<unsigned char>& bytes) {
  if (!DeclaredSizeFits(bytes)) return nullptr;
  GdkPixbufAnimation* anim = LoadAnimation(bytes);
  if (!anim) return nullptr;
  auto out = std::make_unique<Animation>();
  if (gdk_pixbuf_animation_is_static_image(anim)) {
    if (cairo_surface_t* s = SurfaceFromPixbuf(gdk_pixbuf_animation_get_static_image(anim))) {
      out->frames.push_back(
          {s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
      out->delaysMs.push_back(-1);
    }
    g_object_unref(anim);
    return out;
  }
  // Step through the frames on a simulated clock. The decoder may composite
  // every frame into one reused pixbuf, so the frame count comes from the file.
  int count = CountGifFrames(bytes);
  if (count <= 0) count = 1;
  // Every frame becomes a surface of the whole canvas: a few kilobytes of
  // tiny frames on a large canvas would otherwise take gigabytes.
  const std::uint64_t frameBytes = 4ull *
                                   static_cast<std::uint64_t>(gdk_pixbuf_animation_get_width(anim)) *
                                   static_cast<std::uint64_t>(gdk_pixbuf_animation_get_height(anim));
  // A 1000 by 1000 canvas takes 4,000,000 bytes a frame, so 16 frames fit the 67,108,864-byte
  // budget and 17 are refused.
  if (frameBytes * static_cast<std::uint64_t>(count) > kMaxAnimationBytes) {
    g_object_unref(anim);
    return nullptr;
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal t{0, 0};
  // The simulated clock starts at zero; each step adds the current frame's delay, converted to
  // microseconds, and advances the iterator to that time.
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(anim, &t);
  for (int i = 0; i < count; ++i) {
    int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
    // A frame that fails to convert is dropped with its delay, so frames and delaysMs stay the
    // same length.
    if (cairo_surface_t* s = SurfaceFromPixbuf(gdk_pixbuf_animation_iter_get_pixbuf(iter))) {
      out->frames.push_back(
          {s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
      out->delaysMs.push_back(delay);
    }
    // A negative delay means this frame stays for good, so the loop stops after keeping it.
    if (delay < 0) break;
    g_time_val_add(&t, static_cast<glong>(delay) * 1000);
    gdk_pixbuf_animation_iter_advance(iter, &t);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(iter);
  g_object_unref(anim);
  return out;
}

struct ResourceStore::Impl {
  std::mutex mutex;
  std::unique_ptr<SkinArchive> archive;
  // std::less<> lets find take a string_view directly; map nodes never move, so returned pointers
  // survive later inserts.
  std::map<std::string, Image, std::less<>> images;
  std::map<std::string, std::unique_ptr<Animation>, std::less<>> animations;
  // Shared by both getters: a file that failed as an image also answers null as an animation, with
  // no retry.
  std::set<std::string, std::less<>> missing;

  ~Impl() { ClearImages(); }
  void ClearImages() {
    for (auto& [name, image] : images) cairo_surface_destroy(image.surface);
    images.clear();
    for (auto& [name, anim] : animations)
      for (auto& f : anim->frames) cairo_surface_destroy(f.surface);
    animations.clear();
    missing.clear();
  }
  void WarnMissing(std::string_view file) {
    // Only a new name is inserted, so each file warns once until the next clear.
    if (missing.emplace(file).second)
      std::fprintf(stderr, "toolkit: image '%.*s' is not in the skin archive\n",
                   static_cast<int>(file.size()), file.data());
  }
};

ResourceStore& ResourceStore::Get() {
  static ResourceStore store;
  return store;
}

ResourceStore::Impl& ResourceStore::impl() {
  static std::once_flag once;
  // impl_ is made on first use; call_once keeps two threads from making it twice.
  std::call_once(once, [this] { impl_ = std::make_shared<Impl>(); });
  return *impl_;
}

void ResourceStore::SetArchive(std::unique_ptr<SkinArchive> archive) {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  // Clearing first means nothing decoded from the old archive answers for the new one, and failed
  // names get tried again.
  d.ClearImages();
  d.archive = std::move(archive);
}

SkinArchive* ResourceStore::GetArchive() {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  return d.archive.get();
}

const Image* ResourceStore::GetImage(std::string_view file) {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  if (auto it = d.images.find(file); it != d.images.end()) return &it->second;
  // Known failures return at once, skipping the archive read and the warning.
  if (d.missing.count(file)) return nullptr;
  std::optional<std::vector<unsigned char>> bytes;
  if (d.archive) bytes = d.archive->Read(file);
  cairo_surface_t* surface = bytes ? DecodeImage(*bytes) : nullptr;
  if (!surface) {
    d.WarnMissing(file);
    return nullptr;
  }
  Image image{surface, cairo_image_surface_get_width(surface),
              cairo_image_surface_get_height(surface)};
  return &d.images.emplace(std::string(file), image).first->second;
}

const Animation* ResourceStore::GetAnimation(std::string_view file) {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  if (auto it = d.animations.find(file); it != d.animations.end()) return it->second.get();
  if (d.missing.count(file)) return nullptr;
  std::optional<std::vector<unsigned char>> bytes;
  if (d.archive) bytes = d.archive->Read(file);
  std::unique_ptr<Animation> anim = bytes ? DecodeAnimation(*bytes) : nullptr;
  // An empty animation counts as missing, so a non-null result always has frames[0].
  if (!anim || anim->frames.empty()) {
    d.WarnMissing(file);
    return nullptr;
  }
  // Images and animations are cached apart, so a GIF fetched both ways is decoded twice.
  return d.animations.emplace(std::string(file), std::move(anim)).first->second.get();
}

const Animation* ResourceStore::DecodedAnimation(std::string_view file) {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  auto it = d.animations.find(file);
  // Only looks in the cache; it neither reads the archive nor records a failure.
  return it == d.animations.end() ? nullptr : it->second.get();
}

void ResourceStore::Clear() {
  Impl& d = impl();
  std::lock_guard lock(d.mutex);
  // Unlike SetArchive this leaves no archive, so every later lookup misses, warns once and is
  // recorded as missing.
  d.ClearImages();
  d.archive.reset();
}

}  // namespace ui
